// The workbench's session on the Oracle layer: one session whose statements each take effect as
// they run (committed at once), except those of a written change, which share one transaction.
// Oracle keeps a cursor open across commits, so results are read over the same session.

#include "foundation/ZelException.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "query/SqlSessionKinds.h"

namespace ferrolin {

namespace {

// Sorts an Oracle type code into the value class. NUMBER columns become Numeric, not an integer
// class, as they may hold fractions and more digits than a double keeps. Row ids are Other, which
// SqlValue passes on as text.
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
    default:
        return TDbValueClass::Text;
    }
}

// Walks a query that has already been executed, and owns it. The columns are described once, at
// construction, in the order of the query's fields.
class TOracleCursor : public TSqlCursor
{
public:
    explicit TOracleCursor(std::unique_ptr<TOracleQuery> Query)
        : FQuery(std::move(Query))
    {
        for (int i = 0; i < FQuery->FieldCount(); ++i) {
            TSqlColumn column;
            column.Name = FQuery->FieldName(i);
            column.Class = OracleValueClass(FQuery->FieldDBType(i));
            FColumns.push_back(column);
        }
    }

    bool Next() override
    {
        // The first rows come with the execution: the first call stays on the first row.
        if (FStarted)
            FQuery->Next();
        // With two rows the calls go: the first stays on row one, the second moves to row two, the
        // third moves past the end and gives false. An empty result is at its end already on the
        // first call.
        FStarted = true;
        return !FQuery->Eof();
    }
    bool IsNull(int Column) const override { return FQuery->FieldIsNull(Column); }
    QString Text(int Column) const override { return FQuery->FieldAsString(Column); }

private:
    std::unique_ptr<TOracleQuery> FQuery;
    bool FStarted = false;
};

// The values a RETURNING ... INTO clause gave, as one row.
class TReturnedCursor : public TSqlCursor
{
public:
    explicit TReturnedCursor(const TOracleQuery &Query)
    {
        // The values are copied out of the query, so this cursor does not depend on it afterwards.
        // Variables that only carried input are passed over.
        for (int i = 0; i < Query.VariableCount(); ++i) {
            if (!Query.VariableReturned(i))
                continue;
            TSqlColumn column;
            column.Name = Query.VariableName(i);
            FColumns.push_back(column);
            FValues.push_back(Query.GetVariable(i));
        }
    }

    bool Next() override
    {
        // True just once, and not even then when no variable returned a value.
        const bool first = !FRead;
        FRead = true;
        return first && !FValues.empty();
    }
    bool IsNull(int Column) const override { return FValues[size_t(Column)].isNull(); }
    QString Text(int Column) const override { return FValues[size_t(Column)].toString(); }

private:
    std::vector<QVariant> FValues;
    bool FRead = false;
};

// "?" markers as the variables :P1, :P2, ...
QString OracleMarkers(const QString &Sql)
{
    // Only a "?" that the scanner reports as a symbol is replaced, so one inside a string literal
    // stays: "set A = ? where B = '?' and C = ?" becomes "set A = :P1 where B = '?' and C = :P2".
    // The text is put together from the tokens alone, so it relies on ScanSql to report blanks and
    // comments too.
    QString text;
    int n = 0;
    for (const TSqlToken &token : ScanSql(Sql, TSqlSyntax::Oracle)) {
        const QString part = Sql.mid(token.Start, token.Length);
        if (token.Kind == TSqlTokenKind::Symbol && part == QLatin1String("?"))
            text += QStringLiteral(":P") + QString::number(++n);
        else
            text += part;
    }
    return text;
}

// Makes a statement with "?" markers fit Oracle's named variables. Running it issues no commit of
// its own; the session's Commit or Rollback settles the change.
class TOracleCommand : public TSqlCommand
{
public:
    TOracleCommand(TOracleSession &Session, const QString &Sql)
        : FQuery(std::make_unique<TOracleQuery>(Session))
    {
        FQuery->SetSQL(OracleMarkers(Sql));
        // The markers are numbered without gaps, so the first missing number ends the loop: two
        // markers declare P1 and P2, and the search for ":P3" stops it. Variables are declared in
        // marker order, which is what lets the bind methods address them by an Index counted from
        // 0.
        for (int n = 1; FQuery->SQL().contains(QStringLiteral(":P") + QString::number(n)); ++n)
            FQuery->DeclareVariable(QStringLiteral("P") + QString::number(n), otString);
    }

    void BindText(int Index, const QString &Value, const TSqlColumn *) override
    {
        FQuery->SetVariable(Index, Value);
    }
    void BindNull(int Index, const TSqlColumn *) override { FQuery->SetVariable(Index, QVariant()); }
    qint64 Execute() override
    {
        FQuery->Execute();
        // The layer does not count the rows a statement changed.
        return -1;
    }
    std::unique_ptr<TSqlCursor> Open() override
    {
        FQuery->Execute();
        // No fields means that the statement was not a query, so its rows can only be the values
        // of a returning clause. Those are copied and the command keeps its query. In the other
        // case the query moves into the cursor, and the command must not be used again.
        if (FQuery->FieldCount() == 0)
            return std::make_unique<TReturnedCursor>(*FQuery);
        return std::make_unique<TOracleCursor>(std::move(FQuery));
    }

private:
    std::unique_ptr<TOracleQuery> FQuery;
};

class TOracleSqlSession : public TSqlSession
{
public:
    explicit TOracleSqlSession(const TReaderConnection &C)
        : TSqlSession(C)
    {}

    ~TOracleSqlSession() override { Disconnect(); }

    void Connect() override
    {
        // Makes repeated calls harmless, as the methods that need the server call Connect first.
        if (FSession.Connected())
            return;
        // The logon details have to be in place before LogOn, which receives no arguments.
        FSession.ConnectAs = FConnection.Driver.OraConnectAs;
        FSession.LogonUsername = FConnection.Logon.UserName;
        FSession.LogonPassword = FConnection.Logon.Password;
        FSession.LogonDatabase = FConnection.Logon.Server;
        FSession.FixedTextFormats = true;
        FSession.LogOn();
    }
    void Disconnect() override { FSession.LogOff(); }
    bool Connected() const override { return FSession.Connected(); }

    std::unique_ptr<TSqlCursor> Run(const QString &Sql, bool AsQuery) override
    {
        Connect();
        auto query = std::make_unique<TOracleQuery>(FSession);
        query->ReadBuffer = 100;
        query->SetSQL(Sql);
        // The last point at which a stop request prevents the statement from running; after this
        // it takes Cancel to break it off.
        CheckStopRequested();
        query->Execute();
        if (AsQuery && query->FieldCount() > 0)
            return std::make_unique<TOracleCursor>(std::move(query));
        // Reached when no result is handed out, either because none was asked for or because the
        // statement has no fields. Outside a transaction the change is committed at once; inside
        // one it waits for Commit or Rollback.
        if (!FInTransaction)
            FSession.Commit();
        return nullptr;
    }

    void StartTransaction() override
    {
        Connect();
        // Oracle begins a transaction by itself with the first change, so no call is needed. The
        // flag merely stops Run from committing after each statement.
        FInTransaction = true;
    }
    void Commit() override
    {
        // Cleared before the server is asked, so that even after a failed commit Run goes back to
        // committing each statement.
        FInTransaction = false;
        FSession.Commit();
    }
    void Rollback() override
    {
        FInTransaction = false;
        if (FSession.Connected())
            FSession.Rollback();
    }

    // "insert ... returning ROWID into ?": the marker becomes a variable that receives the value.
    bool Returning() const override { return true; }
    QString ReturningClause(const QStringList &Keys) const override
    {
        // One marker is made for each key: the keys A and B give " returning A, B into ?, ?". The
        // leading blank lets the clause be appended directly to an insert. OracleMarkers numbers
        // these markers after those of the values, so behind two values the first returned key is
        // :P3.
        QStringList markers;
        for (qsizetype i = 0; i < Keys.size(); ++i)
            markers << QStringLiteral("?");
        return QStringLiteral(" returning ") + Keys.join(QStringLiteral(", ")) + QStringLiteral(" into ") +
               markers.join(QStringLiteral(", "));
    }

    std::unique_ptr<TSqlCommand> Prepare(const QString &Sql) override
    {
        Connect();
        return std::make_unique<TOracleCommand>(FSession, Sql);
    }

    std::vector<TSqlTableColumn> TableColumns(const QString &Table) override
    {
        Connect();
        const QList<TTableNamePart> parts = TableNameParts(FConnection, Table);
        const QString name = parts.isEmpty() ? QString() : parts.constLast().Stored;
        // A name without an owner is looked up under the logon user, in upper case because Oracle
        // stores unquoted names that way. For "HR.EMP" the owner is the part before the last.
        const QString owner =
            parts.size() > 1 ? parts.at(parts.size() - 2).Stored : FConnection.Logon.UserName.toUpper();
        TOracleQuery q(FSession);
        // The inner count says in how many primary key constraints of the table the column takes
        // part, so anything above 0 marks a key column. Ordering by column_id gives the columns in
        // table order.
        q.SetSQL(QStringLiteral(
            "select c.column_name, (select count(*) from all_constraints k join all_cons_columns cc on "
            "cc.owner = k.owner and cc.constraint_name = k.constraint_name where k.constraint_type = 'P' and "
            "k.owner = c.owner and k.table_name = c.table_name and cc.column_name = c.column_name) from "
            "all_tab_columns c where c.owner = :OWNER and c.table_name = :NAME order by c.column_id"));
        q.DeclareVariable(QStringLiteral("OWNER"), otString);
        q.DeclareVariable(QStringLiteral("NAME"), otString);
        q.SetVariable(QStringLiteral("OWNER"), owner);
        q.SetVariable(QStringLiteral("NAME"), name);
        q.Execute();
        std::vector<TSqlTableColumn> columns;
        // The first row is current right after Execute, so the loop tests for the end before it
        // moves on.
        for (; !q.Eof(); q.Next())
            columns.push_back({q.FieldAsString(0), q.FieldAsInteger(1) > 0, false});
        return columns;
    }

    // The running call fails with ORA-01013.
    void Cancel() override { FSession.Break(); }

private:
    TOracleSession FSession;
    bool FInTransaction = false;
};

} // namespace

std::unique_ptr<TSqlSession> CreateOracleSession(const TReaderConnection &C)
{
    return std::make_unique<TOracleSqlSession>(C);
}

} // namespace ferrolin
