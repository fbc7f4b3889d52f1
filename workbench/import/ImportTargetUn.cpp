/*
 * Posts rows into one table through parameterised INSERT statements, in two variants behind the
 * TImportTarget interface. Each variant reads the table's columns in its constructor and throws if
 * there are none; the indices given to InsertRow point into that list. The first works on a
 * TDbConnection, binds values by type and keeps its prepared statement from row to row, while the
 * second works on a TSqlConnection, binds text and prepares each row anew. The caller starts the
 * transaction, inserts rows, then commits or rolls back. Both set a savepoint around each insert,
 * undo a refused row to it and pass the error on.
 */
#include "workbench/import/ImportTargetUn.h"

#include "foundation/ZelException.h"
#include "query/SqlNames.h"

namespace ferrolin {

// Defined out of line, although it does nothing, so that the class has a virtual function with a
// body in one source file.
TImportTarget::~TImportTarget() = default;

namespace {

// Leaves the transaction state to the connection, so InTransaction also reports a transaction that
// was started elsewhere on it.
class TTableImportTarget : public TImportTarget
{
public:
    // The connection is kept by reference and must outlive the target. Table goes into the INSERT
    // text unquoted, so it must already have the form a statement takes, while column names are
    // quoted later.
    TTableImportTarget(TDbConnection &Connection, const QString &Table)
        : FDb(Connection)
        , FTable(Table)
    {
        // The order here fixes the numbering that InsertRow uses: the first column is 0.
        for (const TDbColumn &c : FDb.TableColumns(Table))
            FColumns.push_back(TImportColumn{c.Name, c.Class});
        if (FColumns.empty())
            throw EZelError(QStringLiteral("The table ") + Table +
                            QStringLiteral(" has no columns to import into"));
    }

    const std::vector<TImportColumn> &Columns() const override { return FColumns; }
    void StartTransaction() override { FDb.StartTransaction(); }
    void Commit() override { FDb.Commit(); }
    void Rollback() override
    {
        // Without an open transaction the call does nothing, so a cleanup path may call it after a
        // commit.
        if (FDb.InTransaction())
            FDb.Rollback();
    }
    bool InTransaction() const override { return FDb.InTransaction(); }

    // Columns and Values run in parallel and must have the same length: Values[i] belongs to the
    // column with index Columns[i]. The indices are not range-checked here.
    void InsertRow(const std::vector<int> &Columns, const std::vector<QVariant> &Values) override
    {
        // The statement text depends only on the column list, so it is prepared again only when
        // that list changes. With columns id, name and price, the list {0, 2} makes an INSERT of
        // id and price with VALUES (?, ?); a following row with {0, 2} just binds new values, and
        // one with {0, 1} prepares afresh.
        if (Columns != FPreparedColumns) {
            QStringList names;
            QStringList markers;
            for (const int c : Columns) {
                names << FDb.QuoteName(FColumns[size_t(c)].Name);
                markers << QStringLiteral("?");
            }
            FStatement = FDb.Prepare(QStringLiteral("INSERT INTO ") + FTable + QStringLiteral(" (") +
                                     names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                     markers.join(QStringLiteral(", ")) + u')');
            // Stored after Prepare has returned: if Prepare throws, the old list still describes
            // the old statement and the next call tries again.
            FPreparedColumns = Columns;
        }
        // Parameters are numbered by their place in the list, not by the column's index: with {0,
        // 2} the price column is parameter 1. Binding comes before the savepoint, so an error here
        // leaves none behind.
        for (size_t i = 0; i < Columns.size(); ++i)
            Bind(int(i), FColumns[size_t(Columns[i])].Class, Values[i]);
        // A refused row must not end the transaction (PostgreSQL aborts it otherwise).
        FDb.ExecDirect(QStringLiteral("SAVEPOINT import_row"));
        try {
            FStatement->Execute();
        } catch (const EZelError &) {
            // Undoes the failed insert alone, then the server's error goes on to the caller with
            // the earlier rows still in the transaction.
            FDb.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT import_row"));
            throw;
        }
        // Released after each good row, so that a long import does not pile up one savepoint per
        // row.
        FDb.ExecDirect(QStringLiteral("RELEASE SAVEPOINT import_row"));
    }

private:
    // A value of the column's kind: numbers as numbers, dates and times as the server's text for
    // them, the rest as text.
    void Bind(int Index, TDbValueClass Class, const QVariant &Value)
    {
        // Handled before the class is looked at, so NULL goes the same way for each kind of
        // column. A variant holding an empty string is not null and goes on as text.
        if (Value.isNull()) {
            FStatement->BindNull(Index);
            return;
        }
        // Just these two types count as numbers. A variant of another numeric type, such as a
        // plain int, falls through to the text form at the end.
        const bool isNumber = Value.typeId() == QMetaType::Double || Value.typeId() == QMetaType::LongLong;
        const bool isDate = Value.typeId() == QMetaType::QDateTime;
        switch (Class) {
        case TDbValueClass::Integer:
        case TDbValueClass::LargeInt:
            // A whole number is bound as an integer: 12.0 goes as 12. For 12.5 the cast gives 12,
            // which differs, so the value goes as the text "12.5" and the server decides, rather
            // than being cut silently.
            if (isNumber && Value.toDouble() == double(qint64(Value.toDouble()))) {
                FStatement->BindInt64(Index, qint64(Value.toDouble()));
                return;
            }
            break;
        case TDbValueClass::Float:
            if (isNumber) {
                FStatement->BindDouble(Index, Value.toDouble());
                return;
            }
            break;
        case TDbValueClass::Numeric:
            if (isNumber) {
                // Sent as text with 15 significant digits, which hides binary rounding: the double
                // 0.1 + 0.2 goes as "0.3" and not as 0.30000000000000004.
                FStatement->BindText(Index, QString::number(Value.toDouble(), 'g', 15));
                return;
            }
            break;
        case TDbValueClass::Boolean:
            if (Value.typeId() == QMetaType::Bool || isNumber) {
                // A nonzero number counts as true, so -3 gives "1". A bool converts to 1 or 0
                // first and takes the same path.
                FStatement->BindText(Index,
                                     Value.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0"));
                return;
            }
            break;
        case TDbValueClass::Date:
            if (isDate) {
                // The time of day is dropped: 2024-03-05 14:30 goes as "2024-03-05".
                FStatement->BindText(Index, Value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
                return;
            }
            break;
        case TDbValueClass::Time:
            if (isDate) {
                // The date and the milliseconds are dropped: 2024-03-05 14:30:05.250 goes as
                // "14:30:05".
                FStatement->BindText(Index, Value.toDateTime().time().toString(QStringLiteral("HH:mm:ss")));
                return;
            }
            break;
        case TDbValueClass::DateTime:
            if (isDate) {
                // The one path that keeps milliseconds: 14:30:05.250 gives Second 5 and Fraction
                // 250. The text forms end at the seconds.
                const QDateTime d = Value.toDateTime();
                TSQLTimeStamp t;
                t.Year = quint16(d.date().year());
                t.Month = quint16(d.date().month());
                t.Day = quint16(d.date().day());
                t.Hour = quint16(d.time().hour());
                t.Minute = quint16(d.time().minute());
                t.Second = quint16(d.time().second());
                t.Fraction = quint32(d.time().msec());
                FStatement->BindTimeStamp(Index, t);
                return;
            }
            break;
        default:
            break;
        }
        // What the column's kind does not take as it is goes as text, for the server to convert.
        if (isDate)
            FStatement->BindText(Index, Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else if (Value.typeId() == QMetaType::Double)
            FStatement->BindText(Index, QString::number(Value.toDouble(), 'g', 15));
        else if (Value.typeId() == QMetaType::Bool)
            FStatement->BindText(Index, Value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            FStatement->BindText(Index, Value.toString());
    }

    TDbConnection &FDb;
    QString FTable;
    std::vector<TImportColumn> FColumns;
    // FStatement is the INSERT for exactly the columns in FPreparedColumns, so the two must change
    // together.
    std::unique_ptr<TDbStatement> FStatement;
    std::vector<int> FPreparedColumns;
};

// A value as the text a column of its kind takes: dates and times year first, numbers in full.
QString ImportValueText(TDbValueClass Class, const QVariant &Value)
{
    // Counterpart of TTableImportTarget::Bind for a target that binds nothing but text. Null has
    // no form here and must be dealt with by the caller.
    const bool isNumber = Value.typeId() == QMetaType::Double || Value.typeId() == QMetaType::LongLong;
    if (Value.typeId() == QMetaType::QDateTime) {
        const QDateTime d = Value.toDateTime();
        if (Class == TDbValueClass::Date)
            return d.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (Class == TDbValueClass::Time)
            return d.time().toString(QStringLiteral("HH:mm:ss"));
        // Any other class gets both parts, so a date put into a text column keeps its time.
        return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A bool becomes "1" or "0" whatever the column's class, but a number does so only for a
    // Boolean column: 5 gives "1" there and "5" in an Integer column.
    if (Value.typeId() == QMetaType::Bool || (isNumber && Class == TDbValueClass::Boolean))
        return Value.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber) {
        const double number = Value.toDouble();
        // Whole numbers are written through an integer because the 'g' format turns to exponents:
        // 1e15 gives "1000000000000000" here and would give "1e+15" below.
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    return Value.toString();
}

class TStatementImportTarget : public TImportTarget
{
public:
    TStatementImportTarget(TSqlConnection &Session, const QString &Table)
        : FSession(Session)
        , FTable(Table)
    {
        // The kinds of the columns come from an empty result of the table.
        std::vector<TDbColumn> described;
        // The condition 1=0 is never true, so no rows are fetched, yet the result still describes
        // its columns. The probe lives only as long as the if, so it is gone before TableKeys uses
        // the session.
        if (const std::unique_ptr<TDbQuery> probe =
                FSession.Run(QStringLiteral("select * from ") + Table + QStringLiteral(" where 1=0"), true))
            described = probe->Columns();
        for (const TDbColumn &c : FSession.TableKeys(Table)) {
            TDbColumn column;
            column.Name = c.Name;
            // The two sources may spell a name in different case, hence the loose comparison. A
            // column without a match keeps the defaults of TDbColumn.
            for (const TDbColumn &d : described)
                if (d.Name.compare(c.Name, Qt::CaseInsensitive) == 0)
                    column = d;
            // Copying d also took its spelling of the name; the one from TableKeys is put back,
            // since the INSERT quotes it.
            column.Name = c.Name;
            FSqlColumns.push_back(column);
            FColumns.push_back(TImportColumn{c.Name, column.Class});
        }
        if (FColumns.empty())
            throw EZelError(QStringLiteral("The table ") + Table +
                            QStringLiteral(" has no columns to import into"));
    }

    const std::vector<TImportColumn> &Columns() const override { return FColumns; }
    void StartTransaction() override
    {
        FSession.Connect();
        FSession.Db().StartTransaction();
        // Set after StartTransaction has returned, so a failed start does not count as an open
        // transaction.
        FInTransaction = true;
    }
    void Commit() override
    {
        // Cleared before the call, so even if Commit throws, InTransaction reports false and a
        // later Rollback does nothing.
        FInTransaction = false;
        FSession.Db().Commit();
    }
    void Rollback() override
    {
        if (!FInTransaction)
            return;
        FInTransaction = false;
        FSession.Db().Rollback();
    }
    bool InTransaction() const override { return FInTransaction; }

    void InsertRow(const std::vector<int> &Columns, const std::vector<QVariant> &Values) override
    {
        QStringList names;
        QStringList markers;
        for (const int c : Columns) {
            names << QuoteName(FSession.Quotes(), FColumns[size_t(c)].Name);
            markers << QStringLiteral("?");
        }
        // Prepared for each row and freed at the end of the call, so no statement is kept between
        // rows and the column list may differ freely.
        const std::unique_ptr<TDbStatement> insert =
            FSession.Db().Prepare(QStringLiteral("insert into ") + FTable + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                                  markers.join(QStringLiteral(", ")) + u')');
        for (size_t i = 0; i < Columns.size(); ++i) {
            const TDbColumn &column = FSqlColumns[size_t(Columns[i])];
            insert->SetParamColumn(int(i), column);
            // An invalid QVariant given to ImportValueText would come back as an empty string,
            // which is not NULL.
            if (Values[i].isNull())
                insert->BindNull(int(i));
            else
                insert->BindText(int(i), ImportValueText(column.Class, Values[i]));
        }
        // A refused row must not end the transaction (PostgreSQL aborts it otherwise).
        const bool savepoint = Savepoint(SavepointStatement());
        try {
            insert->Execute();
        } catch (const EZelError &) {
            // Savepoint catches its own errors, so what is rethrown is the insert's message even
            // when the rollback is refused. Without a savepoint there is nothing to return to and
            // the error just goes on.
            if (savepoint)
                Savepoint(RollbackStatement());
            throw;
        }
        if (savepoint)
            Savepoint(ReleaseStatement());
    }

private:
    QString SavepointStatement() const
    {
        return FSession.Syntax() == TSqlSyntax::SqlServer ? QStringLiteral("save transaction import_row")
                                                          : QStringLiteral("savepoint import_row");
    }
    QString RollbackStatement() const
    {
        return FSession.Syntax() == TSqlSyntax::SqlServer
                   ? QStringLiteral("rollback transaction import_row")
                   : QStringLiteral("rollback to savepoint import_row");
    }
    // SQL Server and Oracle release their savepoints with the transaction.
    QString ReleaseStatement() const
    {
        const TSqlSyntax syntax = FSession.Syntax();
        // An empty statement makes Savepoint return without running anything. The fixed name can
        // be used again for each row there, as a rollback goes to the latest savepoint of that
        // name.
        return syntax == TSqlSyntax::SqlServer || syntax == TSqlSyntax::Oracle
                   ? QString()
                   : QStringLiteral("release savepoint import_row");
    }
    // A database without savepoints (a driver that refuses the first one) imports without them.
    bool Savepoint(const QString &Sql)
    {
        // The result tells whether savepoints are in use, not whether Sql ran. Once one statement
        // has been refused, none is tried again for the life of the target.
        if (!FSavepoints || Sql.isEmpty())
            return FSavepoints;
        try {
            FSession.Run(Sql, false);
        } catch (const EZelError &) {
            FSavepoints = false;
        }
        return FSavepoints;
    }

    TSqlConnection &FSession;
    QString FTable;
    std::vector<TImportColumn> FColumns;
    // Runs parallel to FColumns, index for index, and holds the full description that
    // SetParamColumn needs.
    std::vector<TDbColumn> FSqlColumns;
    bool FInTransaction = false;
    bool FSavepoints = true;
};

} // namespace

std::unique_ptr<TImportTarget> CreateTableImportTarget(TDbConnection &Connection, const QString &Table)
{
    // The class is hidden in the unnamed namespace, so callers see only the interface. A
    // constructor that throws passes its error through, so the result is not null.
    return std::make_unique<TTableImportTarget>(Connection, Table);
}

std::unique_ptr<TImportTarget> CreateStatementImportTarget(TSqlConnection &Session, const QString &Table)
{
    return std::make_unique<TStatementImportTarget>(Session, Table);
}

} // namespace ferrolin
