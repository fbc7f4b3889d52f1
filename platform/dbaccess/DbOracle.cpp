/*
 * Serves the general database interface on top of an Oracle session and its query objects. The
 * connection owns the session; prepared statements and row sets refer to it and must be gone
 * before it logs off. Values are bound as variables by position, and opening a statement gives
 * either its result rows or, when it has no result columns, the values its RETURNING clause
 * delivered. The server opens transactions by itself, so starting one here just sets a flag that
 * holds back the commits otherwise made after direct statements.
 */
#include "platform/dbaccess/DbOracle.h"

#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

namespace ferrolin {

namespace {

TDbValueClass OracleValueClass(int Type)
{
    switch (Type) {
    case oci::SQLT_NUM:
    case oci::SQLT_INT:
        return TDbValueClass::Numeric;
    case oci::SQLT_FLT:
    case oci::SQLT_IBFLOAT:
    case oci::SQLT_IBDOUBLE:
        return TDbValueClass::Float;
    case oci::SQLT_DAT:
    case oci::SQLT_TIMESTAMP:
    case oci::SQLT_TIMESTAMP_TZ:
    case oci::SQLT_TIMESTAMP_LTZ:
        return TDbValueClass::DateTime;
    case oci::SQLT_CLOB:
    case oci::SQLT_LNG:
    case -112:
        return TDbValueClass::Memo;
    case oci::SQLT_BLOB:
    case oci::SQLT_BIN:
    case oci::SQLT_LBI:
    case oci::SQLT_BFILE:
        return TDbValueClass::Blob;
    case oci::SQLT_RID:
    case oci::SQLT_RDD:
        return TDbValueClass::Other;
    // Types not listed are shown as text.
    default:
        return TDbValueClass::Text;
    }
}

// The rows of an executed query, which they take over.
class TOracleRows : public TDbQuery
{
public:
    explicit TOracleRows(std::unique_ptr<TOracleQuery> Query)
        : FQuery(std::move(Query))
    {
        // Columns are added in field order, as Next reads the fields by the same index.
        std::vector<TDbColumn> columns;
        for (int i = 0; i < FQuery->FieldCount(); ++i) {
            TDbColumn column;
            column.Name = FQuery->FieldName(i);
            column.Class = OracleValueClass(FQuery->FieldDBType(i));
            columns.push_back(column);
        }
        SetColumns(std::move(columns));
    }

    bool Next() override
    {
        if (ColumnCount() == 0)
            return false;
        // The first rows come with the execution: the first call stays on the first row.
        if (FStarted)
            FQuery->Next();
        FStarted = true;
        // Eof is tested after the step, so an empty result ends at the first call and later calls
        // end after the last row.
        if (FQuery->Eof())
            return false;
        for (int c = 0; c < ColumnCount(); ++c) {
            FNulls[size_t(c)] = FQuery->FieldIsNull(c);
            // A NULL leaves an empty text; the flag in FNulls is what tells it apart.
            FValues[size_t(c)] = FNulls[size_t(c)] ? QString() : FQuery->FieldAsString(c);
        }
        return true;
    }

private:
    std::unique_ptr<TOracleQuery> FQuery;
    bool FStarted = false;
};

// The values a RETURNING ... INTO clause gave, as one row.
class TOracleReturned : public TDbQuery
{
public:
    // Copies the returned values out at once, so the query stays with its statement and can run
    // again while this row is still being read. Variables that only pass values in are skipped.
    explicit TOracleReturned(const TOracleQuery &Query)
    {
        std::vector<TDbColumn> columns;
        for (int i = 0; i < Query.VariableCount(); ++i) {
            if (!Query.VariableReturned(i))
                continue;
            TDbColumn column;
            column.Name = Query.VariableName(i);
            columns.push_back(column);
            FReturned.push_back(Query.GetVariable(i));
        }
        SetColumns(std::move(columns));
    }

    bool Next() override
    {
        // Gives true once at most; without returned variables there is not even that one row.
        const bool first = !FRead;
        FRead = true;
        if (!first || FReturned.empty())
            return false;
        for (size_t c = 0; c < FReturned.size(); ++c) {
            FNulls[c] = FReturned[c].isNull();
            FValues[c] = FReturned[c].toString();
        }
        return true;
    }

private:
    std::vector<QVariant> FReturned;
    bool FRead = false;
};

// A statement with "?" markers, each one the variable :P1, :P2, ... of its number.
class TOraclePrepared : public TDbStatement
{
public:
    TOraclePrepared(TOracleSession &Session, const QString &Sql)
        : FSession(Session)
    {
        TParsedStatement parsed = ParseStatementParameters(Sql, TMarkerStyle::Question, TSqlSyntax::Oracle);
        FText = parsed.Text;
        // Works from the last marker back, so the offsets still to come stay right. In "a=? and
        // b=?" the markers are at 2 and 10; replacing the first one first would move the second to
        // 12. The number comes from the parameter, not the marker, so markers of the same
        // parameter get the same variable.
        for (qsizetype m = qsizetype(parsed.MarkerOffsets.size()) - 1; m >= 0; --m)
            FText.replace(parsed.MarkerOffsets[size_t(m)], 1,
                          QStringLiteral(":P") + QString::number(parsed.MarkerParams[size_t(m)] + 1));
        SetParameters(Sql, std::move(parsed.Names));
        // Comes after SetParameters, because NewQuery declares as many variables as ParamCount()
        // reports.
        NewQuery();
    }

    void BindNull(int Index) override
    {
        CheckIndex(Index);
        FQuery->SetVariable(Index, QVariant());
        RememberText(Index, QStringView());
    }
    // Numbers travel as text because NewQuery declares every variable as a string. QString::number
    // writes them without regional separators, and 17 digits in BindDouble keep a double exact.
    void BindInt64(int Index, qint64 Value) override { BindText(Index, QString::number(Value)); }
    void BindDouble(int Index, double Value) override { BindText(Index, QString::number(Value, 'g', 17)); }
    void BindText(int Index, QStringView Value) override
    {
        CheckIndex(Index);
        FQuery->SetVariable(Index, Value.toString());
        RememberText(Index, Value);
    }
    void BindTimeStamp(int Index, const TSQLTimeStamp &Value) override
    {
        BindText(Index, TimeStampText(Value));
    }
    void BindBlob(int Index, const QByteArray &Value) override
    {
        CheckIndex(Index);
        FQuery->SetVariable(Index, Value);
        RememberBound(Index);
    }

    qint64 Execute() override
    {
        FQuery->Execute();
        // The layer does not count the rows a statement changed.
        return -1;
    }
    // Rows of a query take it over: the statement makes its query anew, its values bound again.
    std::unique_ptr<TDbQuery> Open() override
    {
        FQuery->Execute();
        // No result columns means a statement such as an insert with a RETURNING clause. Its query
        // stays here, whereas rows take the query with them and a new one must replace it before
        // the next bind.
        if (FQuery->FieldCount() == 0)
            return std::make_unique<TOracleReturned>(*FQuery);
        auto rows = std::make_unique<TOracleRows>(std::move(FQuery));
        NewQuery();
        return rows;
    }

private:
    // Variables are declared in the order P1, P2, ..., so the zero-based index the Bind methods
    // pass to SetVariable meets the right one: index 0 is P1. The new query has no values yet.
    void NewQuery()
    {
        FQuery = std::make_unique<TOracleQuery>(FSession);
        FQuery->SetSQL(FText);
        for (int i = 0; i < ParamCount(); ++i)
            FQuery->DeclareVariable(QStringLiteral("P") + QString::number(i + 1), otString);
    }

    TOracleSession &FSession;
    QString FText;
    std::unique_ptr<TOracleQuery> FQuery;
};

class TOracleDbConnection : public TDbConnection
{
public:
    explicit TOracleDbConnection(const TReaderConnection &C)
        : FUserName(C.Logon.UserName)
    {
        FSession.ConnectAs = C.Driver.OraConnectAs;
        FSession.LogonUsername = C.Logon.UserName;
        FSession.LogonPassword = C.Logon.Password;
        FSession.LogonDatabase = C.Logon.Server;
        // All session settings are made before LogOn, which is the last step.
        FSession.FixedTextFormats = true;
        FSession.LogOn();
    }
    ~TOracleDbConnection() override { FSession.LogOff(); }

    TDbKind Kind() const override { return TDbKind::Oracle; }

    void ExecDirect(const QString &Sql) override
    {
        TOracleQuery query(FSession);
        query.SetSQL(Sql);
        query.Execute();
        // Oracle does not commit a change by itself. Outside a transaction started by the caller
        // it is committed here; inside one it waits for Commit or Rollback.
        if (!FInTransaction)
            FSession.Commit();
    }

    std::unique_ptr<TDbStatement> Prepare(const QString &Sql) override
    {
        return std::make_unique<TOraclePrepared>(FSession, Sql);
    }

    std::unique_ptr<TDbQuery> Query(const QString &Sql, const QStringList &Params) override
    {
        TOraclePrepared statement(FSession, Sql);
        // Values beyond the markers are ignored. The statement is local, and the rows outlive it
        // because they own their query or hold copies of the values.
        for (int i = 0; i < Params.size() && i < statement.ParamCount(); ++i)
            statement.BindText(i, Params.at(i));
        return statement.Open();
    }

    std::unique_ptr<TDbQuery> QueryText(const QString &Sql) override
    {
        auto query = std::make_unique<TOracleQuery>(FSession);
        query->ReadBuffer = 100;
        query->SetSQL(Sql);
        query->Execute();
        // A statement with result columns is returned without a commit. Anything else is treated
        // as in ExecDirect and gives a row set without columns, whose Next is false at once.
        if (query->FieldCount() > 0)
            return std::make_unique<TOracleRows>(std::move(query));
        if (!FInTransaction)
            FSession.Commit();
        return std::make_unique<TOracleRows>(std::move(query));
    }

    void StartTransaction() override { FInTransaction = true; }
    void Commit() override
    {
        FInTransaction = false;
        FSession.Commit();
    }
    void Rollback() override
    {
        FInTransaction = false;
        // A session that is no longer connected has nothing left to roll back here, so the call is
        // skipped; the flag is cleared either way.
        if (FSession.Connected())
            FSession.Rollback();
    }
    bool InTransaction() const override { return FInTransaction; }

    std::vector<TDbColumn> TableColumns(const QString &Table) override
    {
        TDbTableName name;
        name.Written = Table;
        name.Parts = SplitQualifiedName(Table);
        // Uses the same query as TableKeys, so the columns have names and key flags but no type.
        return TableKeys(name);
    }

    std::vector<TDbColumn> TableKeys(const TDbTableName &Table) override
    {
        // Oracle stores unquoted names in upper case, so the logon name is raised to match the
        // owner in the catalogue. A schema or table name that is given is compared as it stands
        // and must already have the stored case.
        const QString owner = Table.Schema().isEmpty() ? FUserName.toUpper() : Table.Schema();
        TOracleQuery q(FSession);
        // Lists the table's columns in their order, each with the number of primary key entries
        // that name it: 0 for an ordinary column, above 0 for one that belongs to the key.
        q.SetSQL(QStringLiteral(
            "select c.column_name, (select count(*) from all_constraints k join all_cons_columns cc on "
            "cc.owner = k.owner and cc.constraint_name = k.constraint_name where k.constraint_type = 'P' and "
            "k.owner = c.owner and k.table_name = c.table_name and cc.column_name = c.column_name) from "
            "all_tab_columns c where c.owner = :OWNER and c.table_name = :NAME order by c.column_id"));
        q.DeclareVariable(QStringLiteral("OWNER"), otString);
        q.DeclareVariable(QStringLiteral("NAME"), otString);
        q.SetVariable(QStringLiteral("OWNER"), owner);
        q.SetVariable(QStringLiteral("NAME"), Table.Name());
        q.Execute();
        std::vector<TDbColumn> columns;
        for (; !q.Eof(); q.Next()) {
            TDbColumn column;
            column.Name = q.FieldAsString(0);
            column.Key = q.FieldAsInteger(1) > 0;
            columns.push_back(column);
        }
        return columns;
    }

    std::unique_ptr<TDbLoader> CreateLoader(const QString &, const QStringList &,
                                            const TDbLoaderOptions &) override
    {
        throw EDbError(QStringLiteral("An Oracle target is loaded through its writer"));
    }

    void SetCommandTimeout(int) override {}

    // "insert ... returning ROWID into ?": the marker becomes a variable that receives the value.
    QString ReturningClause(const QStringList &Keys) const override
    {
        QStringList markers;
        for (qsizetype i = 0; i < Keys.size(); ++i)
            markers << QStringLiteral("?");
        return QStringLiteral(" returning ") + Keys.join(QStringLiteral(", ")) + QStringLiteral(" into ") +
               markers.join(QStringLiteral(", "));
    }

    // The running call fails with ORA-01013.
    void Cancel() override { FSession.Break(); }

private:
    QString FUserName;
    TOracleSession FSession;
    bool FInTransaction = false;
};

} // namespace

std::unique_ptr<TDbConnection> OpenOracleConnection(const TReaderConnection &C)
{
    return std::make_unique<TOracleDbConnection>(C);
}

} // namespace ferrolin
