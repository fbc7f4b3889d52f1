/*
 * Holds the rows of one query result for a Qt grid and writes the user's changes back to the table
 * they came from. Prepare reads the first page and finds the edit target, Show takes that over,
 * and fetchMore appends further pages while a cursor is left. An edit changes the row in memory
 * and marks its columns; Post or DeleteRows then turns the marks into bound statements and runs
 * them in a transaction on the job runner. The cursor, the session and the rows are shared between
 * both paths, so work handed to the runner fills its own buffers and the model takes them in
 * afterwards. A generation number, raised by Close and the destructor, tells a page's completion
 * whether its result is still the one shown.
 */
#include "query/SqlResultModel.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelException.h"
#include "foundation/ZelItemRoles.h"
#include "query/SqlValue.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <algorithm>

namespace ferrolin {

namespace {

using TRow = TSqlResultModel::TRow;

// Reads up to Count rows of Cursor into Rows (the rows read before a failure stay there).
void ReadPage(TDbQuery &Cursor, int Count, std::vector<TRow> &Rows, bool &AtEnd)
{
    // A Count of 0 or less reads to the end. A full page does not set AtEnd: with 1000 rows and a
    // Count of 1000 the loop stops before a further Next, so the following page comes back empty
    // and reports the end.
    const int columns = Cursor.ColumnCount();
    for (int n = 0; Count <= 0 || n < Count; ++n) {
        if (!Cursor.Next()) {
            AtEnd = true;
            return;
        }
        TRow row;
        row.Texts.reserve(size_t(columns));
        row.Nulls.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            // Keeps the rule that a null cell has an empty text; the flag, not the text, tells
            // null from an empty string.
            row.Nulls.push_back(Cursor.IsNull(c));
            row.Texts.push_back(row.Nulls.back() ? QString() : Cursor.Text(c));
        }
        row.Changed.assign(size_t(columns), false);
        // The row joins the page once all its cells are read, so a failure in the middle of a row
        // leaves no half-filled row behind.
        Rows.push_back(std::move(row));
    }
}

bool IsNumberClass(TDbValueClass Class)
{
    return Class == TDbValueClass::Integer || Class == TDbValueClass::LargeInt ||
           Class == TDbValueClass::Float || Class == TDbValueClass::Numeric;
}

// The classes in which an empty string is a value of its own. setData turns an emptied cell of any
// other class into null.
bool IsTextClass(TDbValueClass Class)
{
    return Class == TDbValueClass::Text || Class == TDbValueClass::Memo || Class == TDbValueClass::Other;
}

// One value bound to a statement.
struct TBound
{
    // Not used when Null is set: Bind then sends a null.
    QString Text;
    bool Null = true;
    // Index into the result's columns, whose description Bind passes along with the value; -1
    // passes none.
    int Column = -1;
};

// A statement of a write with its values.
struct TWriteStatement
{
    // Holds one "?" for each entry of Values, in the same order, because Bind numbers the
    // parameters by their position in Values.
    QString Sql;
    std::vector<TBound> Values;
};

// What one post writes, built on the user-interface thread and run on the worker.
struct TRowWrite
{
    TWriteStatement Change;
    // Rows the change must find: 1 for an update or delete, 0 (not checked) for an insert.
    bool CheckOneRow = true;
    // The insert reads back the key the database gave (RETURNING).
    bool ReturnsKey = false;
    // Reads the written row back by its key; the key values come from the change when it returns
    // them.
    TWriteStatement ReadBack;
    // Post may clear this on the worker, when an insert that should return its key returns no row.
    bool HasReadBack = false;
};

// Builds the SQL of one row's write without running it. It keeps references to the model's target
// and columns, so it must not outlive them; the table name goes in as the target gives it, while
// column names are quoted here.
class TStatementBuilder
{
public:
    TStatementBuilder(TSqlConnection &Session, const TSqlEditTarget &Target,
                      const std::vector<TDbColumn> &Columns)
        : FSession(Session)
        , FTarget(Target)
        , FColumns(Columns)
    {}

    QString Name(int Column) const
    {
        // The row id has its own fixed name, written without quotes, and is not looked up in
        // TableColumn.
        if (Column == FTarget.RowIdColumn)
            return QStringLiteral("ROWID");
        return QuoteName(FSession.Quotes(), FTarget.TableColumn[size_t(Column)]);
    }

    // " where k1 = ? and k2 = ?" with the key values of Texts and Nulls.
    QString KeyCondition(const std::vector<QString> &Texts, const std::vector<bool> &Nulls,
                         std::vector<TBound> &Values) const
    {
        // Appends to Values rather than filling it, so the caller must have added the values of
        // all earlier markers first. Key columns 0 and 2 give two terms and push the values of
        // cells 0 and 2.
        QStringList terms;
        for (int k : FTarget.KeyColumns) {
            // In SQL a comparison with null is not true, so "k = ?" bound to null would match no
            // row. The missing key is reported by its column name instead.
            if (Nulls[size_t(k)])
                throw EZelError(QStringLiteral("The row has no value in its key column %1")
                                    .arg(FColumns[size_t(k)].Name));
            terms << Name(k) + QStringLiteral(" = ?");
            Values.push_back({Texts[size_t(k)], false, k});
        }
        return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    }

    TWriteStatement ReadBack(const std::vector<QString> &Texts, const std::vector<bool> &Nulls) const
    {
        // Selects the columns that belong to the table, plus the row id, in result order. Post
        // walks the columns with the same test to put the fields back, so the two must stay in
        // step: with TableColumn "id", "", "name" and no row id, field 1 belongs to column 2.
        TWriteStatement s;
        QStringList names;
        for (size_t c = 0; c < FTarget.TableColumn.size(); ++c)
            if (!FTarget.TableColumn[c].isEmpty() || int(c) == FTarget.RowIdColumn)
                names << Name(int(c));
        s.Sql = QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                FTarget.Table + KeyCondition(Texts, Nulls, s.Values);
        return s;
    }

    // Needs at least one changed column, or the set list would be empty. setData sees to that by
    // returning a row to rsUnchanged when its last difference goes.
    TRowWrite Update(const TRow &Row) const
    {
        TRowWrite w;
        QStringList sets;
        for (size_t c = 0; c < Row.Changed.size(); ++c) {
            if (!Row.Changed[c])
                continue;
            sets << Name(int(c)) + QStringLiteral(" = ?");
            w.Change.Values.push_back({Row.Texts[c], Row.Nulls[c], int(c)});
        }
        // The row is looked for by the key it was read with, since the edit may have changed the
        // key itself. The set values are already in the list, so the key values follow them as the
        // markers do.
        w.Change.Sql = QStringLiteral("update ") + FTarget.Table + QStringLiteral(" set ") +
                       sets.join(QStringLiteral(", ")) +
                       KeyCondition(Row.OrigTexts, Row.OrigNulls, w.Change.Values);
        w.HasReadBack = true;
        // Reads back by the new key: a row whose id went from 5 to 7 is updated where id is 5 and
        // selected where id is 7. A key edited to null throws here, before anything is run.
        w.ReadBack = ReadBack(Row.Texts, Row.Nulls);
        return w;
    }

    // Names just the columns that were set, so that the database can apply its defaults to the
    // rest. A row added and left untouched names none and takes the dialect's own form for that.
    TRowWrite Insert(const TRow &Row) const
    {
        TRowWrite w;
        w.CheckOneRow = false;
        QStringList names;
        QStringList markers;
        for (size_t c = 0; c < Row.Changed.size(); ++c) {
            if (!Row.Changed[c])
                continue;
            names << Name(int(c));
            markers << QStringLiteral("?");
            w.Change.Values.push_back({Row.Texts[c], Row.Nulls[c], int(c)});
        }
        if (names.isEmpty())
            w.Change.Sql = QStringLiteral("insert into ") + FTarget.Table +
                           QLatin1String(DbDialectOf(FSession.Connection().ConnectionType).InsertNoColumns);
        else
            w.Change.Sql = QStringLiteral("insert into ") + FTarget.Table + QStringLiteral(" (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                           markers.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Every part of the key must have been set to a value. With a key of two columns and one
        // of them left empty, both are asked back from the database.
        bool keyGiven = true;
        for (int k : FTarget.KeyColumns)
            keyGiven = keyGiven && Row.Changed[size_t(k)] && !Row.Nulls[size_t(k)];
        if (!keyGiven) {
            QStringList keys;
            for (int k : FTarget.KeyColumns)
                keys << Name(k);
            // An empty clause means the key cannot be asked back this way. The insert still runs,
            // but without a read back.
            const QString returning = FSession.Db().ReturningClause(keys);
            w.Change.Sql += returning;
            w.ReturnsKey = !returning.isEmpty();
        }
        w.HasReadBack = keyGiven || w.ReturnsKey;
        // When the database supplies the key, the select cannot be written yet; Post builds it
        // once the key has arrived.
        if (w.HasReadBack && keyGiven)
            w.ReadBack = ReadBack(Row.Texts, Row.Nulls);
        return w;
    }

    TWriteStatement Delete(const TRow &Row) const
    {
        TWriteStatement s;
        // An edited row is found by its original key. An unedited one has empty Orig lists, so its
        // current values serve.
        const bool edited = Row.State == TSqlResultModel::rsModified;
        s.Sql =
            QStringLiteral("delete from ") + FTarget.Table +
            KeyCondition(edited ? Row.OrigTexts : Row.Texts, edited ? Row.OrigNulls : Row.Nulls, s.Values);
        return s;
    }

private:
    TSqlConnection &FSession;
    const TSqlEditTarget &FTarget;
    const std::vector<TDbColumn> &FColumns;
};

std::unique_ptr<TDbStatement> Bind(TSqlConnection &Session, const TWriteStatement &S,
                                   const std::vector<TDbColumn> &Columns)
{
    std::unique_ptr<TDbStatement> command = Session.Db().Prepare(S.Sql);
    // Parameters count from 0, in the order of the markers. A value's column description is set
    // before the value itself.
    for (size_t i = 0; i < S.Values.size(); ++i) {
        const TBound &v = S.Values[i];
        if (v.Column >= 0)
            command->SetParamColumn(int(i), Columns[size_t(v.Column)]);
        if (v.Null)
            command->BindNull(int(i));
        else
            command->BindText(int(i), v.Text);
    }
    return command;
}

// Runs a change that must find exactly one row.
void RunKeyed(TSqlConnection &Session, const TWriteStatement &S, const std::vector<TDbColumn> &Columns,
              const QString &Table)
{
    // Finding no row or several throws, and the rollback in InTransaction is what makes "Nothing
    // was written" true. Call it inside such a transaction.
    const qint64 rows = Bind(Session, S, Columns)->Execute();
    if (rows == 0)
        throw EZelError(
            QStringLiteral("The row was not found in %1: it was changed or deleted since it was read. "
                           "Nothing was written.")
                .arg(Table));
    if (rows > 1)
        throw EZelError(QStringLiteral("The key of the row matched %1 rows of %2. Nothing was written.")
                            .arg(rows)
                            .arg(Table));
}

// Runs Work in a transaction of its own, rolled back when it fails.
template<typename Work>
void InTransaction(TSqlConnection &Session, Work &&W)
{
    // Connects first, as the work may come long after the result was read.
    Session.Connect();
    Session.Db().StartTransaction();
    try {
        W();
        // The commit is inside the try, so a failed commit is rolled back as well.
        Session.Db().Commit();
    } catch (...) {
        try {
            Session.Db().Rollback();
        } catch (const EZelError &) {
            // The failure that led here is the one to report.
        }
        throw;
    }
}

} // namespace

TSqlResultModel::TSqlResultModel(TSqlJobRunner &Runner, QObject *Parent)
    : QAbstractTableModel(Parent)
    , FRunner(Runner)
{}

TSqlResultModel::~TSqlResultModel()
{
    // Raised before the wait, so a completion delivered late is seen as out of date. The wait is
    // needed because the worker reads through a plain pointer to the cursor this object owns.
    ++FGeneration;
    if (FFetching)
        FRunner.Wait();
}

TSqlResultModel::TPrepared TSqlResultModel::Prepare(TSqlConnection &Session, const QString &Sql,
                                                    std::unique_ptr<TDbQuery> Cursor, int PageRows)
{
    // Static and free of model state, so it can run on the worker while the model still shows an
    // earlier result. The cursor is moved into the result last, after the page has been read
    // through it.
    TPrepared result;
    result.Columns = Cursor->Columns();
    result.FirstPage = std::make_shared<TPrepared::TRows>();
    ReadPage(*Cursor, PageRows, result.FirstPage->Rows, result.AtEnd);
    result.Target = DescribeEditTarget(Session, Sql, result.Columns);
    result.Cursor = std::move(Cursor);
    return result;
}

void TSqlResultModel::Show(TSqlConnection &Session, TPrepared Result)
{
    // Closing first ends a running read of the old cursor before that cursor is replaced.
    Close();
    beginResetModel();
    FSession = &Session;
    FColumns = std::move(Result.Columns);
    FTarget = std::move(Result.Target);
    FRows = std::move(Result.FirstPage->Rows);
    // A null cursor stands for "all rows read", which AtEnd and canFetchMore rely on. A finished
    // cursor stays in Result and is released with it.
    FCursor = Result.AtEnd ? nullptr : std::move(Result.Cursor);
    // Otherwise the next page would be sorted by a column chosen for the previous result.
    FSortColumn = -1;
    endResetModel();
}

void TSqlResultModel::Close()
{
    ++FGeneration;
    if (FFetching)
        FRunner.Wait();
    // The completion of a dropped page returns before it clears this flag, so it is cleared here;
    // left set, it would block every later fetch.
    FFetching = false;
    beginResetModel();
    FCursor.reset();
    FColumns.clear();
    FRows.clear();
    FTarget = TSqlEditTarget();
    endResetModel();
}

void TSqlResultModel::SetForcedReadOnly(bool Value)
{
    if (FForcedReadOnly == Value)
        return;
    FForcedReadOnly = Value;
    // Whether a cell is editable depends on this switch, so all cells are announced as changed.
    // Without rows there is no valid index range to announce.
    if (!FRows.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int TSqlResultModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FRows.size());
}

int TSqlResultModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : int(FColumns.size());
}

// Row and Column must be in range; the cell is taken without a check, as in Text.
bool TSqlResultModel::IsNull(int Row, int Column) const
{
    return FRows[size_t(Row)].Nulls[size_t(Column)];
}

QString TSqlResultModel::Text(int Row, int Column) const
{
    return FRows[size_t(Row)].Texts[size_t(Column)];
}

QVariant TSqlResultModel::data(const QModelIndex &Index, int Role) const
{
    // The model may be asked with an index from before a reset or a removal, so the bounds are
    // checked again.
    if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= columnCount())
        return QVariant();
    const TRow &row = FRows[size_t(Index.row())];
    const size_t c = size_t(Index.column());
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Null is given as an invalid QVariant, which keeps it apart from an empty string.
        return row.Nulls[c] ? QVariant() : QVariant(row.Texts[c]);
    case ZelValueRole:
        return row.Nulls[c] ? QVariant() : SqlValue(FColumns[c].Class, row.Texts[c]);
    case Qt::TextAlignmentRole:
        return IsNumberClass(FColumns[c].Class) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ToolTipRole:
        return row.Error.isEmpty() ? QVariant() : QVariant(row.Error);
    case Qt::BackgroundRole:
        // A failed write colours the row even though its edit is still pending, so this test comes
        // before the one of the state.
        if (!row.Error.isEmpty())
            return QBrush(QColor(255, 215, 215));
        if (row.State != rsUnchanged)
            return QBrush(QColor(255, 250, 205));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TSqlResultModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    if (Orientation == Qt::Horizontal)
        return Section < columnCount() ? QVariant(FColumns[size_t(Section)].Name) : QVariant();
    if (Section >= rowCount())
        return QVariant();
    const TRow &row = FRows[size_t(Section)];
    // An added row shows "*", a changed one "~" until it is written.
    if (row.State == rsInserted)
        return QStringLiteral("*");
    // Rows are numbered from 1: row 4 shows "5", or "5 ~" while it has unwritten changes.
    return QString::number(Section + 1) + (row.State == rsModified ? QStringLiteral(" ~") : QString());
}

// Besides the read-only switch, three things bar a cell: a row whose key is unknown, a column that
// belongs to no table column, and a binary value.
bool TSqlResultModel::CellEditable(int Row, int Column) const
{
    if (ReadOnly() || Row < 0 || Row >= rowCount() || Column < 0 || Column >= columnCount())
        return false;
    const TRow &row = FRows[size_t(Row)];
    return !row.Unkeyed && !FTarget.TableColumn[size_t(Column)].isEmpty() &&
           FColumns[size_t(Column)].Class != TDbValueClass::Blob;
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (Index.isValid() && CellEditable(Index.row(), Index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TSqlResultModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (Role != Qt::EditRole || !Index.isValid() || !CellEditable(Index.row(), Index.column()))
        return false;
    TRow &row = FRows[size_t(Index.row())];
    const size_t c = size_t(Index.column());
    const QString text = Value.isNull() ? QString() : Value.toString();
    // An emptied cell of a number, date or other typed column is no value at all.
    const bool null = Value.isNull() || (text.isEmpty() && !IsTextClass(FColumns[c].Class));
    if (row.State == rsUnchanged) {
        // Committing an editor without a change must not mark the row. Two nulls are equal
        // whatever their texts.
        if (null == row.Nulls[c] && (null || text == row.Texts[c]))
            return true;
        // Saved at the first edit, before the new value goes in: the update and the delete find
        // the row by these values, and CancelEdits restores them.
        row.OrigTexts = row.Texts;
        row.OrigNulls = row.Nulls;
        row.State = rsModified;
    }
    row.Texts[c] = null ? QString() : text;
    row.Nulls[c] = null;
    if (row.State == rsModified) {
        // Compared with the value as read, not with the last edit: "a" changed to "b" and back to
        // "a" clears the mark, and with no mark left the row counts as unchanged again.
        row.Changed[c] = row.OrigNulls[c] != null || (!null && row.OrigTexts[c] != text);
        if (std::none_of(row.Changed.begin(), row.Changed.end(), [](bool B) { return B; })) {
            row.State = rsUnchanged;
            row.OrigTexts.clear();
            row.OrigNulls.clear();
        }
    } else {
        // An added row has nothing to compare with, so any cell set counts, even one set to null.
        // The insert then names that column with a null instead of leaving it to its default.
        row.Changed[c] = true;
    }
    // The message belonged to the values before this edit.
    row.Error.clear();
    emit dataChanged(index(Index.row(), 0), index(Index.row(), columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, Index.row(), Index.row());
    return true;
}

int TSqlResultModel::AddRow(int Before)
{
    if (ReadOnly() || FColumns.empty())
        return -1;
    // A position below 0 or past the end appends. All cells start null and unmarked, so the insert
    // names no column until one is set.
    const int at = Before < 0 || Before > rowCount() ? rowCount() : Before;
    TRow row;
    row.Texts.assign(FColumns.size(), QString());
    row.Nulls.assign(FColumns.size(), true);
    row.Changed.assign(FColumns.size(), false);
    row.State = rsInserted;
    beginInsertRows(QModelIndex(), at, at);
    FRows.insert(FRows.begin() + at, std::move(row));
    endInsertRows();
    return at;
}

int TSqlResultModel::CloneRow(int Row)
{
    if (ReadOnly() || Row < 0 || Row >= rowCount())
        return -1;
    // A copy, not a reference: AddRow inserts into FRows, which can move the rows in memory.
    const TRow source = FRows[size_t(Row)];
    const int at = AddRow(Row + 1);
    TRow &row = FRows[size_t(at)];
    for (size_t c = 0; c < FColumns.size(); ++c) {
        // Columns the database fills, values of no column and binary values keep their default.
        if (FTarget.TableColumn[c].isEmpty() || FTarget.AutoIncrement[c] ||
            FColumns[c].Class == TDbValueClass::Blob)
            continue;
        // Nulls are copied and marked too, so the clone gets the null of its source rather than
        // the column's default.
        row.Texts[c] = source.Texts[c];
        row.Nulls[c] = source.Nulls[c];
        row.Changed[c] = true;
    }
    emit dataChanged(index(at, 0), index(at, columnCount() - 1));
    return at;
}

void TSqlResultModel::SetRowValues(TRow &Row, const std::vector<QString> &Texts,
                                   const std::vector<bool> &Nulls)
{
    // The values are copied before the Orig lists are cleared. CancelEdits passes the row's own
    // Orig lists, so clearing first would wipe the values being restored.
    Row.Texts = Texts;
    Row.Nulls = Nulls;
    Row.Changed.assign(FColumns.size(), false);
    Row.OrigTexts.clear();
    Row.OrigNulls.clear();
    Row.State = rsUnchanged;
    Row.Error.clear();
}

bool TSqlResultModel::Post(int Row, QString &Error)
{
    // An unchanged row counts as posted, which lets PostAll pass every row through here.
    if (Row < 0 || Row >= rowCount() || FRows[size_t(Row)].State == rsUnchanged)
        return true;
    // Rows may come in while the write runs (a page read before it): the row is looked up by its
    // number, which stays, rather than held.
    const auto fail = [&](const QString &Message) {
        // The message is kept with the row, for its tooltip and colour, as well as handed to the
        // caller. The edit and the row's state stay, so it can be posted again.
        FRows[size_t(Row)].Error = Message;
        Error = Message;
        emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
        return false;
    };
    if (ReadOnly())
        return fail(QStringLiteral("The result is read-only: ") + FTarget.Reason);
    const TRow &row = FRows[size_t(Row)];
    if (row.Unkeyed)
        return fail(
            QStringLiteral("The row was added without a key that could be read back: refresh the result "
                           "to change it"));
    const TStatementBuilder builder(*FSession, FTarget, FColumns);
    const bool inserted = row.State == rsInserted;
    TRowWrite write;
    try {
        write = inserted ? builder.Insert(row) : builder.Update(row);
    } catch (const EZelError &e) {
        return fail(e.message());
    }

    // Read back: the key first (RETURNING), then the row.
    std::vector<QString> texts = row.Texts;
    // These start as the user's values and are overwritten by what the database returns, so
    // columns that are not read back keep what was typed. The worker fills these copies and leaves
    // FRows alone.
    std::vector<bool> nulls = row.Nulls;
    TSqlConnection &session = *FSession;
    const std::vector<TDbColumn> &columns = FColumns;
    const TSqlEditTarget &target = FTarget;
    try {
        FRunner.Run([&] {
            InTransaction(session, [&] {
                if (write.CheckOneRow) {
                    RunKeyed(session, write.Change, columns, target.Table);
                } else if (write.ReturnsKey) {
                    // Opened rather than executed, because the returned key arrives as a row. Its
                    // fields come in the order of KeyColumns, the order in which Insert listed
                    // them.
                    const std::unique_ptr<TDbStatement> insert = Bind(session, write.Change, columns);
                    const std::unique_ptr<TDbQuery> keys = insert->Open();
                    const bool returned = keys->Next();
                    for (size_t k = 0; returned && k < target.KeyColumns.size(); ++k) {
                        const size_t c = size_t(target.KeyColumns[k]);
                        nulls[c] = keys->IsNull(int(k));
                        texts[c] = keys->Text(int(k));
                    }
                    write.HasReadBack = write.HasReadBack && returned;
                    if (write.HasReadBack)
                        write.ReadBack = builder.ReadBack(texts, nulls);
                } else {
                    Bind(session, write.Change, columns)->Execute();
                }
                if (!write.HasReadBack)
                    return;
                const std::unique_ptr<TDbStatement> select = Bind(session, write.ReadBack, columns);
                const std::unique_ptr<TDbQuery> back = select->Open();
                // Finding no row is not treated as an error: the change is still committed and the
                // values known so far are shown.
                if (!back->Next())
                    return;
                int i = 0;
                for (size_t c = 0; c < target.TableColumn.size(); ++c) {
                    // Skips what ReadBack did not select, so that i counts selected fields and c
                    // counts result columns.
                    if (target.TableColumn[c].isEmpty() && int(c) != target.RowIdColumn)
                        continue;
                    nulls[c] = back->IsNull(i);
                    texts[c] = nulls[c] ? QString() : back->Text(i);
                    ++i;
                }
            });
        });
    } catch (const EZelError &e) {
        return fail(e.message());
    }
    TRow &written = FRows[size_t(Row)];
    SetRowValues(written, texts, nulls);
    // An added row whose key the database gave and could not tell can no longer be found.
    written.Unkeyed = inserted && std::any_of(FTarget.KeyColumns.begin(), FTarget.KeyColumns.end(),
                                              [&](int K) { return nulls[size_t(K)]; });
    emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, Row, Row);
    return true;
}

// Each row is a transaction of its own, so rows posted before the first failure stay written. The
// failing row and those after it keep their edits.
bool TSqlResultModel::PostAll(QString &Error)
{
    for (int r = 0; r < rowCount(); ++r)
        if (!Post(r, Error))
            return false;
    return true;
}

bool TSqlResultModel::insertRows(int Row, int Count, const QModelIndex &Parent)
{
    // AddRow makes one row at a time, so a request for more is refused.
    if (Parent.isValid() || Count != 1)
        return false;
    return AddRow(Row) >= 0;
}

bool TSqlResultModel::removeRows(int Row, int Count, const QModelIndex &Parent)
{
    if (Parent.isValid() || Count < 1)
        return false;
    QList<int> rows;
    for (int r = Row; r < Row + Count; ++r)
        rows << r;
    QString error;
    if (DeleteRows(rows, error))
        return true;
    // The item-model interface returns no text, so the reason goes out by signal.
    emit WriteFailed(error);
    return false;
}

bool TSqlResultModel::DeleteRows(QList<int> Rows, QString &Error)
{
    // Rows 5, 2, 2 and 99 of a ten-row result become 2 and 5. Without this, a repeated row would
    // be deleted twice and the second delete would find nothing and fail them all.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    Rows.removeIf([this](int R) { return R < 0 || R >= rowCount(); });
    if (Rows.isEmpty())
        return true;
    if (ReadOnly()) {
        Error = QStringLiteral("The result is read-only: ") + FTarget.Reason;
        return false;
    }
    const TStatementBuilder builder(*FSession, FTarget, FColumns);
    std::vector<TWriteStatement> deletes;
    try {
        // All statements are built before the first one runs, so a row that cannot be keyed
        // refuses the whole request with the database untouched.
        for (int r : Rows) {
            const TRow &row = FRows[size_t(r)];
            // An added row is not in the table yet, so it just leaves the grid. If all rows are
            // such, no transaction is started.
            if (row.State == rsInserted)
                continue;
            if (row.Unkeyed)
                throw EZelError(
                    QStringLiteral("Row %1 was added without a key that could be read back: refresh "
                                   "the result to delete it")
                        .arg(r + 1));
            deletes.push_back(builder.Delete(row));
        }
    } catch (const EZelError &e) {
        Error = e.message();
        return false;
    }
    if (!deletes.empty()) {
        TSqlConnection &session = *FSession;
        const std::vector<TDbColumn> &columns = FColumns;
        const QString table = FTarget.Table;
        try {
            FRunner.Run([&] {
                InTransaction(session, [&] {
                    for (const TWriteStatement &s : deletes)
                        RunKeyed(session, s, columns, table);
                });
            });
        } catch (const EZelError &e) {
            Error = e.message();
            return false;
        }
    }
    // From the last to the first, because each removal shifts the rows behind it. The rows leave
    // the grid after the commit, so a failed delete keeps them all.
    for (auto r = Rows.crbegin(); r != Rows.crend(); ++r) {
        beginRemoveRows(QModelIndex(), *r, *r);
        FRows.erase(FRows.begin() + *r);
        endRemoveRows();
    }
    return true;
}

void TSqlResultModel::CancelEdits(int Row)
{
    if (Row < 0 || Row >= rowCount())
        return;
    TRow &row = FRows[size_t(Row)];
    // There are no earlier values to return to, so the row itself goes.
    if (row.State == rsInserted) {
        beginRemoveRows(QModelIndex(), Row, Row);
        FRows.erase(FRows.begin() + Row);
        endRemoveRows();
        return;
    }
    if (row.State == rsModified)
        SetRowValues(row, row.OrigTexts, row.OrigNulls);
    row.Error.clear();
    emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, Row, Row);
}

void TSqlResultModel::CancelAllEdits()
{
    // Backwards, since cancelling an added row removes it and shifts those behind it.
    for (int r = rowCount() - 1; r >= 0; --r)
        if (FRows[size_t(r)].State != rsUnchanged || !FRows[size_t(r)].Error.isEmpty())
            CancelEdits(r);
}

bool TSqlResultModel::RowPending(int Row) const
{
    return Row >= 0 && Row < rowCount() && FRows[size_t(Row)].State != rsUnchanged;
}

bool TSqlResultModel::HasPendingEdits() const
{
    return std::any_of(FRows.begin(), FRows.end(), [](const TRow &R) { return R.State != rsUnchanged; });
}

QString TSqlResultModel::RowError(int Row) const
{
    return Row >= 0 && Row < rowCount() ? FRows[size_t(Row)].Error : QString();
}

void TSqlResultModel::AppendRows(std::vector<TRow> &&Rows)
{
    if (Rows.empty())
        return;
    const int first = rowCount();
    // The range includes its last row: 500 rows after 1000 are announced as 1000 to 1499.
    beginInsertRows(QModelIndex(), first, first + int(Rows.size()) - 1);
    std::move(Rows.begin(), Rows.end(), std::back_inserter(FRows));
    endInsertRows();
    // The new rows were appended in the cursor's order, so the whole list is sorted again to place
    // them.
    if (FSortColumn >= 0)
        sort(FSortColumn, FSortOrder);
}

void TSqlResultModel::sort(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= columnCount()) {
        FSortColumn = -1;
        return;
    }
    FSortColumn = Column;
    FSortOrder = Order;
    const size_t c = size_t(Column);
    const auto less = [c](const TRow &A, const TRow &B) {
        // A null is less than any value, so nulls come first in ascending order and last in
        // descending order.
        if (A.Nulls[c] != B.Nulls[c])
            return bool(A.Nulls[c]);
        bool numberA = false;
        bool numberB = false;
        const double a = A.Texts[c].toDouble(&numberA);
        const double b = B.Texts[c].toDouble(&numberB);
        // Two texts that both read as numbers compare by value, which puts "9" before "10";
        // otherwise they compare as text without case.
        if (numberA && numberB)
            return a < b;
        return A.Texts[c].compare(B.Texts[c], Qt::CaseInsensitive) < 0;
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken after the signal, since views and proxies may create persistent indexes in answer to
    // it.
    const QModelIndexList before = persistentIndexList();
    // Each row carries its old position so the grid's current row and selection follow it.
    std::vector<size_t> order(FRows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Descending order swaps the operands instead of negating the result: negated, equal rows
    // would each come before the other, which a sort must not be told. Equal rows keep their order
    // in both directions.
    std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) {
        return Order == Qt::AscendingOrder ? less(FRows[A], FRows[B]) : less(FRows[B], FRows[A]);
    });
    std::vector<TRow> sorted;
    sorted.reserve(FRows.size());
    std::vector<int> moved(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Maps an old position to its new one. An order of 2, 0, 1 gives moved 1, 2, 0: the row
        // that was at 0 is now at 1, and an index on it is moved there.
        moved[order[i]] = int(i);
        sorted.push_back(std::move(FRows[order[i]]));
    }
    FRows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex &index : before)
        after.append(index.isValid() ? this->index(moved[size_t(index.row())], index.column()) : index);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TSqlResultModel::canFetchMore(const QModelIndex &Parent) const
{
    // One page at a time, because the worker and a second read would share the same cursor.
    return !Parent.isValid() && FCursor && !FFetching;
}

void TSqlResultModel::fetchMore(const QModelIndex &Parent)
{
    if (!canFetchMore(Parent))
        return;
    FFetching = true;
    TDbQuery *cursor = FCursor.get();
    // With LoadAll a page is at least 10000 rows, so a PageRows of 1000 is raised to that and a
    // long result needs fewer rounds.
    const int count = LoadAll ? qMax(PageRows, 10000) : PageRows;
    const quint64 generation = FGeneration;
    // Shared by the work and its completion, so the buffers live until both are done and the
    // worker writes to them, not to FRows.
    auto page = std::make_shared<TPrepared::TRows>();
    auto atEnd = std::make_shared<bool>(false);
    FRunner.Start(
        this, [cursor, count, page, atEnd] { ReadPage(*cursor, count, page->Rows, *atEnd); },
        [this, generation, page, atEnd](std::exception_ptr Failure) {
            // The result was closed or replaced in the meantime, so neither its rows nor the
            // fetching flag, which may belong to a newer read, are touched.
            if (generation != FGeneration)
                return;
            // Cleared before the rows are added and the signal is sent, because the fetchMore
            // below and any made in answer to them would be refused while it is set.
            FFetching = false;
            // Added even after a failure: the rows read before it are kept.
            AppendRows(std::move(page->Rows));
            const QString error = TSqlJobRunner::ErrorText(Failure);
            // A failed read gives up the cursor too, so the grid does not ask it for another page.
            if (*atEnd || Failure)
                FCursor.reset();
            emit PageLoaded(error);
            if (LoadAll && FCursor)
                fetchMore(QModelIndex());
        });
}

} // namespace ferrolin
