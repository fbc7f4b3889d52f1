/*
 * Writes imported rows into one database table. The target reads the table's columns once, when it
 * is created; InsertRow then takes indexes into that list with the values beside them, binds each
 * value by its column's class and runs a prepared INSERT under a savepoint. The caller opens and
 * ends the transaction around the rows, and a refused row reaches it as an exception while the
 * earlier rows stay in the transaction.
 */
#include "workbench/ImportTargetUn.h"

#include "foundation/ZelException.h"

namespace ferrolin {

TImportTarget::~TImportTarget() = default;

namespace {

class TTableImportTarget : public TImportTarget
{
public:
    // Throws before any row is tried when the connection reports no columns, so a target that was
    // created has at least one.
    TTableImportTarget(TDbConnection &Connection, const QString &Table)
        : FDb(Connection)
        , FTable(Table)
    {
        for (const TDbColumn &c : FDb.TableColumns(Table))
            FColumns.push_back(TImportColumn{c.Name, c.Class});
        if (FColumns.empty())
            throw EZelError(QStringLiteral("The table ") + Table +
                            QStringLiteral(" has no columns to import into"));
    }

    const std::vector<TImportColumn> &Columns() const override { return FColumns; }
    void StartTransaction() override { FDb.StartTransaction(); }
    void Commit() override { FDb.Commit(); }
    // Does nothing without an open transaction, so it may be called after a failure that has
    // already ended it.
    void Rollback() override
    {
        if (FDb.InTransaction())
            FDb.Rollback();
    }
    bool InTransaction() const override { return FDb.InTransaction(); }

    // Values[i] belongs to Columns[i], so there must be a value for each index, and each index
    // must lie within the column list. Columns {2, 0} gives an INSERT that names column 2 and then
    // column 0 with two markers, and Values[0] is bound by the class of column 2.
    void InsertRow(const std::vector<int> &Columns, const std::vector<QVariant> &Values) override
    {
        // The statement is prepared again only when the columns or their order change; rows with
        // the same columns reuse it.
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
            // Noted only after Prepare has returned, so the list still describes the statement
            // held if Prepare throws.
            FPreparedColumns = Columns;
        }
        for (size_t i = 0; i < Columns.size(); ++i)
            Bind(int(i), FColumns[size_t(Columns[i])].Class, Values[i]);
        // A refused row must not end the transaction (PostgreSQL aborts it otherwise).
        FDb.ExecDirect(QStringLiteral("SAVEPOINT import_row"));
        try {
            FStatement->Execute();
        } catch (const EZelError &) {
            // Undoes the refused row alone; the exception goes on so that the caller learns of it.
            FDb.ExecDirect(QStringLiteral("ROLLBACK TO SAVEPOINT import_row"));
            throw;
        }
        // Keeps the row and drops its savepoint, so that savepoints do not pile up over a long
        // import.
        FDb.ExecDirect(QStringLiteral("RELEASE SAVEPOINT import_row"));
    }

private:
    // A value of the column's kind: numbers as numbers, dates and times as the server's text for
    // them, the rest as text.
    void Bind(int Index, TDbValueClass Class, const QVariant &Value)
    {
        if (Value.isNull()) {
            FStatement->BindNull(Index);
            return;
        }
        // Only these two types count as numbers; an int variant, for example, reaches the text at
        // the end through toString.
        const bool isNumber = Value.typeId() == QMetaType::Double || Value.typeId() == QMetaType::LongLong;
        const bool isDate = Value.typeId() == QMetaType::QDateTime;
        switch (Class) {
        case TDbValueClass::Integer:
        case TDbValueClass::LargeInt:
            // 12.0 is bound as the integer 12, while 12.5 differs from its whole part 12 and goes
            // on to the end as the text 12.5.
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
                // Fifteen significant digits hide the rounding of binary fractions: the sum of 0.1
                // and 0.2 goes as 0.3.
                FStatement->BindText(Index, QString::number(Value.toDouble(), 'g', 15));
                return;
            }
            break;
        case TDbValueClass::Boolean:
            if (Value.typeId() == QMetaType::Bool || isNumber) {
                FStatement->BindText(Index,
                                     Value.toDouble() != 0 ? QStringLiteral("1") : QStringLiteral("0"));
                return;
            }
            break;
        case TDbValueClass::Date:
            if (isDate) {
                // Only the date part is sent; the time of day in the value is dropped.
                FStatement->BindText(Index, Value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
                return;
            }
            break;
        case TDbValueClass::Time:
            if (isDate) {
                FStatement->BindText(Index, Value.toDateTime().time().toString(QStringLiteral("HH:mm:ss")));
                return;
            }
            break;
        case TDbValueClass::DateTime:
            if (isDate) {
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

    // Held by reference, so the connection has to outlive the target.
    TDbConnection &FDb;
    QString FTable;
    std::vector<TImportColumn> FColumns;
    std::unique_ptr<TDbStatement> FStatement;
    std::vector<int> FPreparedColumns;
};

} // namespace

std::unique_ptr<TImportTarget> CreateTableImportTarget(TDbConnection &Connection, const QString &Table)
{
    return std::make_unique<TTableImportTarget>(Connection, Table);
}

} // namespace ferrolin
