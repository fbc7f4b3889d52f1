/*
 * Lets SQLite query dBASE files as read-only virtual tables. RegisterDbfModule has to run on a
 * connection before AddDbfTable, whose CREATE VIRTUAL TABLE statement reaches Connect; that opens
 * the file and declares a column for each visible field. A query then scans: Filter and Next bring
 * the cursor to a live record through SkipDeleted, and Column turns the record's bytes into a
 * SQLite value by the field's kind. The declared types carry the kinds onward: Declaration writes
 * them, and DescribeDbfColumn reads the first word back to describe a result column for ODBC.
 */
#include "platform/dbf/DbfSqlTables.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfSqlFunctions.h"

#include <QDate>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstring>

namespace ferrolin {

namespace {

// Used both to register the module and in the CREATE VIRTUAL TABLE statement; the two have to
// agree or SQLite finds no module.
const char ModuleName[] = "dbf";

struct TUnreadable
{
    // The first word of the declared type, which has to have a row in DescribeDbfColumn's table.
    const char *Word;
    // Completes the message Column gives when such a field is read.
    const char *What;
};

// The name a field that cannot be read is declared with, and what it holds.
TUnreadable UnreadableName(const TDbfField &Field)
{
    switch (Field.Type) {
    case 'G':
        return {"GENERAL", "an OLE object"};
    case 'P':
        return {"PICTURE", "a picture"};
    case 'Q':
        return {"VARBINARY", "binary data"};
    case 'W':
        return {"BLOB", "binary data"};
    default:
        return {"BINARY", "a binary object"};
    }
}

// The declared type of each kind of field; its first word names the type again (a memo's "TEXT"
// gives the column text affinity, so that it compares as text; the objects that cannot be read
// are "BLOB").
QString Declaration(const TDbfField &Field)
{
    // Numbers keep their width and decimals: type N, length 10 with 2 decimals gives
    // "NUMERIC(10,2)". A new first word here needs a row in DescribeDbfColumn, or the column is
    // described there as an expression.
    switch (Field.Kind) {
    case TDbfKind::Number:
        return QStringLiteral("%1(%2,%3)")
            .arg(QLatin1String(Field.Type == 'F' ? "FLOAT" : "NUMERIC"))
            .arg(Field.Length)
            .arg(Field.Decimals);
    case TDbfKind::Date:
        return QStringLiteral("DATE");
    case TDbfKind::Logical:
        return QStringLiteral("LOGICAL");
    case TDbfKind::Memo:
        return QStringLiteral("MEMO TEXT");
    case TDbfKind::Integer:
        return QStringLiteral("INTEGER");
    case TDbfKind::Double:
        return QStringLiteral("DOUBLE");
    case TDbfKind::Currency:
        return QStringLiteral("CURRENCY");
    case TDbfKind::DateTime:
        return QStringLiteral("DATETIME");
    case TDbfKind::VarText:
        return QStringLiteral("VARCHAR(%1)").arg(Field.Length);
    case TDbfKind::Unreadable:
        return QLatin1String(UnreadableName(Field).Word) + QStringLiteral(" BLOB");
    case TDbfKind::Text:
        break;
    }
    return QStringLiteral("CHAR(%1)").arg(Field.Length);
}

// An identifier for SQL text: quotes inside the name are doubled, so that a"b becomes "a""b" and
// cannot end the identifier early.
QString QuotedName(const QString &Name)
{
    return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct TDbfVTab
{
    // Has to stay the first member: SQLite holds a pointer to it, which TableOf, BestIndex and
    // Disconnect cast back to the whole object.
    sqlite3_vtab Base;
    TDbfFile File;
    // The field of each column: the system fields of Visual FoxPro are no columns.
    std::vector<qsizetype> Fields;
};

struct TDbfCursor
{
    // First for the same reason as in TDbfVTab; CursorOf casts from it.
    sqlite3_vtab_cursor Base;
    // Counted from 0, deleted records included; at RecordCount the scan is over.
    quint32 Record = 0;
};

TDbfVTab &TableOf(sqlite3_vtab_cursor *Cursor)
{
    // SQLite fills in pVtab itself after Open has returned the cursor.
    return *reinterpret_cast<TDbfVTab *>(Cursor->pVtab);
}

TDbfCursor &CursorOf(sqlite3_vtab_cursor *Cursor)
{
    return *reinterpret_cast<TDbfCursor *>(Cursor);
}

// The file path of "CREATE VIRTUAL TABLE t USING dbf('PATH')", its quotes removed.
QString PathArgument(const char *Argument)
{
    // SQLite hands module arguments over as written in the statement, quotes and doubled quotes
    // included.
    QString path = QString::fromUtf8(Argument).trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (path.size() >= 2 && path.front() == u'\'' && path.back() == u'\'')
        path = path.mid(1, path.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return path;
}

int Connect(sqlite3 *Db, void *, int Argc, const char *const *Argv, sqlite3_vtab **Table, char **Error)
{
    // SQLite passes the module, the database and the table name first, so one argument of the
    // statement's own makes four.
    if (Argc != 4) {
        *Error = sqlite3_mprintf("a dBASE table names its file");
        return SQLITE_ERROR;
    }
    // Owned here until release() at the end, so that each early return closes and frees the
    // half-made table.
    auto table = std::make_unique<TDbfVTab>();
    table->Base = sqlite3_vtab{};
    QString error;
    if (!table->File.Open(PathArgument(Argv[3]), error)) {
        *Error = sqlite3_mprintf("%s", error.toUtf8().constData());
        return SQLITE_ERROR;
    }
    QStringList columns;
    const std::vector<TDbfField> &fields = table->File.Fields();
    for (qsizetype i = 0; i < qsizetype(fields.size()); ++i) {
        const TDbfField &field = fields[size_t(i)];
        if (field.Hidden)
            continue;
        // Maps column to field: if the second of three fields is hidden, Fields is {0, 2} and
        // column 1 reads field 2.
        table->Fields.push_back(i);
        columns << QuotedName(field.Name) + QLatin1Char(' ') + Declaration(field);
    }
    if (columns.isEmpty()) {
        *Error = sqlite3_mprintf("The dBASE file %s has no fields but system fields",
                                 PathArgument(Argv[3]).toUtf8().constData());
        return SQLITE_ERROR;
    }
    // SQLite takes the columns and types from this text and ignores the table name "x".
    const QByteArray schema =
        (QStringLiteral("CREATE TABLE x(") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')).toUtf8();
    const int declared = sqlite3_declare_vtab(Db, schema.constData());
    // Fails, for example, when two fields have the same name.
    if (declared != SQLITE_OK) {
        *Error = sqlite3_mprintf("The dBASE file %s has fields SQLite cannot take: %s",
                                 PathArgument(Argv[3]).toUtf8().constData(), sqlite3_errmsg(Db));
        return declared;
    }
    *Table = &table.release()->Base;
    return SQLITE_OK;
}

// Its own function, so that the module is no eponymous table: a table exists only where the
// reader made one for a file of its folder.
int Create(sqlite3 *Db, void *Aux, int Argc, const char *const *Argv, sqlite3_vtab **Table, char **Error)
{
    return Connect(Db, Aux, Argc, Argv, Table, Error);
}

int Disconnect(sqlite3_vtab *Table)
{
    // Serves as both xDisconnect and xDestroy, since Create makes nothing beyond the object that
    // Connect allocates.
    delete reinterpret_cast<TDbfVTab *>(Table);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab *Table, sqlite3_index_info *Info)
{
    // Every plan is a scan of the file: its cost is its length.
    const double records = reinterpret_cast<TDbfVTab *>(Table)->File.RecordCount();
    // No constraint is claimed in Info, so SQLite tests the WHERE terms itself and Filter gets no
    // arguments to heed. The added 1 keeps both estimates above zero for an empty file.
    Info->estimatedCost = records + 1;
    Info->estimatedRows = sqlite3_int64(records) + 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **Cursor)
{
    auto *cursor = new (std::nothrow) TDbfCursor;
    if (!cursor)
        return SQLITE_NOMEM;
    // Record is 0 here but not yet checked for deletion; Filter does that before the first row is
    // read.
    cursor->Base = sqlite3_vtab_cursor{};
    *Cursor = &cursor->Base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *Cursor)
{
    delete &CursorOf(Cursor);
    return SQLITE_OK;
}

// Moves to the first live record from the current one; a record whose deleted flag is not where
// it belongs ends the statement with the file's fault.
int SkipDeleted(sqlite3_vtab_cursor *Cursor)
{
    TDbfVTab &table = TableOf(Cursor);
    const TDbfFile &file = table.File;
    TDbfCursor &cursor = CursorOf(Cursor);
    // The current record is a candidate too, so a caller that wants the following one steps first.
    // With no live record left the loop ends at RecordCount, which Eof takes as the end.
    for (; cursor.Record < file.RecordCount(); ++cursor.Record) {
        QString error;
        if (!file.CheckRecord(cursor.Record, error)) {
            // SQLite frees zErrMsg with sqlite3_free, so it has to come from sqlite3_mprintf, and
            // an earlier message is released before it is replaced.
            sqlite3_free(table.Base.zErrMsg);
            table.Base.zErrMsg = sqlite3_mprintf("%s", error.toUtf8().constData());
            return SQLITE_ERROR;
        }
        if (file.IsLive(cursor.Record))
            break;
    }
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor *Cursor, int, const char *, int, sqlite3_value **)
{
    // SQLite may call this again on the same cursor, as for the inner table of a join, so each
    // call restarts at the top.
    CursorOf(Cursor).Record = 0;
    return SkipDeleted(Cursor);
}

int Next(sqlite3_vtab_cursor *Cursor)
{
    // Without this step SkipDeleted would stop at the same live record again and the scan would
    // not end.
    ++CursorOf(Cursor).Record;
    return SkipDeleted(Cursor);
}

int Eof(sqlite3_vtab_cursor *Cursor)
{
    return CursorOf(Cursor).Record >= TableOf(Cursor).File.RecordCount();
}

// The rowid is the record's number in the file counted from 1, the same number error messages
// give. Deleted records keep theirs, so rowids can have gaps.
int Rowid(sqlite3_vtab_cursor *Cursor, sqlite3_int64 *Id)
{
    *Id = sqlite3_int64(CursorOf(Cursor).Record) + 1;
    return SQLITE_OK;
}

void ResultText(sqlite3_context *Context, const QString &Text)
{
    // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
    // text, which is often a temporary of the caller.
    sqlite3_result_text16(Context, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
}

void ResultError(sqlite3_context *Context, const QString &Error)
{
    const QByteArray text = Error.toUtf8();
    // SQLite copies the message, so the local bytes may go when this returns.
    sqlite3_result_error(Context, text.constData(), int(text.size()));
}

// True for empty input, as is AllOf.
bool AllDigits(QByteArrayView Bytes)
{
    for (char c : Bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool AllOf(QByteArrayView Bytes, char Byte)
{
    for (char c : Bytes) {
        if (c != Byte)
            return false;
    }
    return true;
}

template<typename T>
T LittleEndian(QByteArrayView Bytes)
{
    FERROLIN_ASSERT(Bytes.size() == qsizetype(sizeof(T)), "a field of its type's width");
    // Built from the last byte down, so the result does not depend on the machine's byte order: 01
    // 02 00 00 gives 0x0201, 513.
    quint64 bits = 0;
    for (qsizetype i = qsizetype(sizeof(T)) - 1; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(Bytes[i]);
    T value;
    // Narrowed first, because copying four bytes straight from the 64-bit value would take the
    // wrong half on a big-endian machine. The copy keeps the bit pattern, sign included.
    if constexpr (sizeof(T) == 4) {
        const auto narrow = quint32(bits);
        std::memcpy(&value, &narrow, sizeof value);
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    return value;
}

// The opening of an error message; callers append what is wrong with the value.
QString FieldOfRecord(const TDbfFile &File, const TDbfField &Field, quint32 Record)
{
    return QStringLiteral("The dBASE file %1 has field %2 of type %3 in record %4")
        .arg(File.Path(), Field.Name, QString::fromLatin1(&Field.Type, 1))
        .arg(Record + 1);
}

// A memo's text, unless it is longer than a value may be.
void ResultMemo(sqlite3_context *Context, const TDbfFile &File, const TDbfField &Field, quint32 Record,
                QByteArrayView Pointer)
{
    // An EZelError becomes the statement's error here instead of unwinding through SQLite's C
    // code.
    try {
        QByteArrayView memo;
        if (!File.ReadMemo(Pointer, memo))
            return;
        // Each 8-bit character takes two bytes of SQLite's UTF-16.
        const qint64 longest = sqlite3_limit(sqlite3_context_db_handle(Context), SQLITE_LIMIT_LENGTH, -1) / 2;
        // Tested before the conversion, so an overlong memo is never turned into a string. A limit
        // of 1000000 bytes allows 500000 characters.
        if (memo.size() > longest) {
            ResultError(Context, FieldOfRecord(File, Field, Record) +
                                     QStringLiteral(" holding a memo of %1 characters, longer than the "
                                                    "longest value (%2 MiB, %3 characters)")
                                         .arg(memo.size())
                                         .arg(kMaxValueLength / (1024 * 1024))
                                         .arg(longest));
            return;
        }
        ResultText(Context, AnsiToString(memo.toByteArray()));
    } catch (const EZelError &error) {
        ResultError(Context, error.message());
    }
}

// Returning without setting a result gives NULL, which the blank cases below rely on. A bad value
// is reported through ResultError, which fails the statement even though SQLITE_OK is returned.
int Column(sqlite3_vtab_cursor *Cursor, sqlite3_context *Context, int Index)
{
    const TDbfVTab &table = TableOf(Cursor);
    const TDbfFile &file = table.File;
    const quint32 record = CursorOf(Cursor).Record;
    const qsizetype fieldIndex = table.Fields[size_t(Index)];
    const TDbfField &field = file.Fields()[size_t(fieldIndex)];
    if (file.IsNull(record, fieldIndex))
        return SQLITE_OK;
    const QByteArrayView bytes = file.FieldBytes(record, fieldIndex);
    switch (field.Kind) {
    case TDbfKind::Text: {
        // Drops the padding at the end only: "AB  " becomes "AB", leading blanks stay, and an
        // all-blank field is an empty text, not NULL.
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
            --end;
        ResultText(Context, AnsiToString(bytes.first(end).toByteArray()));
        return SQLITE_OK;
    }
    case TDbfKind::VarText:
        // Not trimmed, unlike Text: blanks at the end belong to the value.
        ResultText(Context, AnsiToString(bytes.toByteArray()));
        return SQLITE_OK;
    case TDbfKind::Memo:
        ResultMemo(Context, file, field, record, bytes);
        return SQLITE_OK;
    case TDbfKind::Date:
        // "20240315" becomes "2024-03-15", a form whose text order is date order. Eight zeros pass
        // the digit test, so they are excluded here and end as NULL below.
        if (AllDigits(bytes) && bytes != QByteArrayView("00000000")) {
            const QByteArray d = bytes.toByteArray();
            ResultText(Context, QString::fromLatin1(d.left(4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2)));
            return SQLITE_OK;
        }
        // A date that is no date: the text it holds; a blank one is NULL.
        if (const QByteArray text = bytes.toByteArray().trimmed(); !text.isEmpty() && text != "00000000")
            ResultText(Context, QString::fromLatin1(text));
        return SQLITE_OK;
    case TDbfKind::Logical:
        switch (bytes[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            sqlite3_result_int(Context, 1);
            return SQLITE_OK;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            sqlite3_result_int(Context, 0);
            return SQLITE_OK;
        }
        // "?" and blank: not known.
        return SQLITE_OK;
    case TDbfKind::Integer:
        sqlite3_result_int64(Context, LittleEndian<qint32>(bytes));
        return SQLITE_OK;
    case TDbfKind::Double:
        sqlite3_result_double(Context, LittleEndian<double>(bytes));
        return SQLITE_OK;
    case TDbfKind::Currency:
        // The stored integer counts ten-thousandths: 123456 is 12.3456.
        sqlite3_result_double(Context, double(LittleEndian<qint64>(bytes)) / 10000.0);
        return SQLITE_OK;
    case TDbfKind::DateTime: {
        // Blank: NULL.
        if (AllOf(bytes, ' ') || AllOf(bytes, '\0'))
            return SQLITE_OK;
        // The first four bytes are a Julian day number, the last four the milliseconds since
        // midnight: 2451545 and 43200000 are noon on 2000-01-01.
        const qint32 day = LittleEndian<qint32>(bytes.first(4));
        const qint32 ms = LittleEndian<qint32>(bytes.sliced(4));
        const QDate date = QDate::fromJulianDay(day);
        // A day has 86400000 milliseconds, so 86399999 is the last one accepted.
        if (!date.isValid() || ms < 0 || ms >= 86400000) {
            ResultError(
                Context,
                FieldOfRecord(file, field, record) +
                    QStringLiteral(" holding no date and time (day %1, millisecond %2)").arg(day).arg(ms));
            return SQLITE_OK;
        }
        ResultText(Context, DbfDateTimeText(date, ms));
        return SQLITE_OK;
    }
    case TDbfKind::Unreadable:
        // Raised only when the column's value is asked for, so a table with such a field can still
        // be queried for its other columns.
        ResultError(Context, QStringLiteral("The dBASE file %1 has field %2 of type %3 (%4), which cannot be "
                                            "read: leave it out of the statement")
                                 .arg(file.Path(), field.Name, QString::fromLatin1(&field.Type, 1),
                                      QLatin1String(UnreadableName(field).What)));
        return SQLITE_OK;
    case TDbfKind::Number:
        break;
    }
    bool ok = false;
    const QByteArray number = bytes.toByteArray().trimmed();
    const double value = number.toDouble(&ok);
    if (ok)
        sqlite3_result_double(Context, value);
    else if (!number.isEmpty())
        // A number dBASE could not write ("*****" for one too wide): the text it holds.
        ResultText(Context, QString::fromLatin1(number));
    return SQLITE_OK;
}

// The null xUpdate makes the tables read-only. SQLite keeps the pointer to this structure, so it
// has to outlive the connections it is registered with.
const sqlite3_module DbfModule = {
    /* iVersion */ 0,
    /* xCreate */ Create,
    /* xConnect */ Connect,
    /* xBestIndex */ BestIndex,
    /* xDisconnect */ Disconnect,
    /* xDestroy */ Disconnect,
    /* xOpen */ Open,
    /* xClose */ Close,
    /* xFilter */ Filter,
    /* xNext */ Next,
    /* xEof */ Eof,
    /* xColumn */ Column,
    /* xRowid */ Rowid,
    /* xUpdate */ nullptr,
    /* xBegin */ nullptr,
    /* xSync */ nullptr,
    /* xCommit */ nullptr,
    /* xRollback */ nullptr,
    /* xFindFunction */ nullptr,
    /* xRename */ nullptr,
    /* xSavepoint */ nullptr,
    /* xRelease */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

} // namespace

bool RegisterDbfModule(sqlite3 *Db, QString &Error)
{
    if (sqlite3_create_module_v2(Db, ModuleName, &DbfModule, nullptr, nullptr) == SQLITE_OK)
        return true;
    Error = QString::fromUtf8(sqlite3_errmsg(Db));
    return false;
}

// The table goes into the temp schema, so it lasts no longer than the connection and leaves the
// main database unchanged. The statement runs Create at once, so a file that cannot be opened is
// reported here.
bool AddDbfTable(sqlite3 *Db, const QString &Name, const QString &Path, QString &Error)
{
    // Quotes in the path are doubled here and undone by PathArgument: it's.dbf is written as
    // 'it''s.dbf'.
    const QByteArray statement =
        (QStringLiteral("CREATE VIRTUAL TABLE temp.") + QuotedName(Name) + QStringLiteral(" USING ") +
         QLatin1String(ModuleName) + QStringLiteral("('") +
         QString(Path).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("')"))
            .toUtf8();
    char *message = nullptr;
    if (sqlite3_exec(Db, statement.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message belongs to the caller and is copied before it is freed; sqlite3_free accepts
    // null when there was none.
    Error = QString::fromUtf8(message ? message : sqlite3_errmsg(Db));
    sqlite3_free(message);
    return false;
}

// Declared is null for a result column that is an expression, which falls through to the text
// description at the end.
void DescribeDbfColumn(const char *Declared, TODBCFieldDesc &Desc, TDbfKind &Kind)
{
    const QString declared = QString::fromLatin1(Declared ? Declared : "");
    // Cut at the parenthesis, then at the blank: "NUMERIC(10,2)" gives "NUMERIC" and "MEMO TEXT"
    // gives "MEMO".
    const QString word = declared.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), 0, 0).toUpper();
    // The first number in the parentheses ("CHAR(12)": 12).
    const qsizetype open = declared.indexOf(QLatin1Char('('));
    const qint32 length =
        open < 0
            ? 0
            : declared.mid(open + 1).section(QLatin1Char(','), 0, 0).section(QLatin1Char(')'), 0, 0).toInt();
    static const struct
    {
        const char *Word;
        TDbfKind Kind;
        SQLSMALLINT SqlType;
        // -1: the declared length.
        qint32 Length;
        // Here too -1 stands for the declared length, so "CHAR(12)" has length and size 12, while
        // "NUMERIC(10,2)" takes the fixed 15 and 8.
        qint32 Size;
    } columns[] = {
        // Characters as variable-length text, numbers of both kinds as double precision
        // (precision 15, scale 0), logicals as bits, memos as long text.
        {"CHAR", TDbfKind::Text, SQL_VARCHAR, -1, -1},
        {"NUMERIC", TDbfKind::Number, SQL_DOUBLE, 15, 8},
        {"FLOAT", TDbfKind::Number, SQL_DOUBLE, 15, 8},
        {"DATE", TDbfKind::Date, SQL_TYPE_DATE, 10, 10},
        {"LOGICAL", TDbfKind::Logical, SQL_BIT, 1, 1},
        {"MEMO", TDbfKind::Memo, SQL_LONGVARCHAR, 0, 0},
        {"INTEGER", TDbfKind::Integer, SQL_INTEGER, 10, 4},
        {"DOUBLE", TDbfKind::Double, SQL_DOUBLE, 15, 8},
        {"CURRENCY", TDbfKind::Currency, SQL_DOUBLE, 15, 8},
        {"DATETIME", TDbfKind::DateTime, SQL_TYPE_TIMESTAMP, 23, 23},
        {"VARCHAR", TDbfKind::VarText, SQL_VARCHAR, -1, -1},
        {"GENERAL", TDbfKind::Unreadable, SQL_LONGVARBINARY, 0, 0},
        {"PICTURE", TDbfKind::Unreadable, SQL_LONGVARBINARY, 0, 0},
        {"BINARY", TDbfKind::Unreadable, SQL_LONGVARBINARY, 0, 0},
        {"VARBINARY", TDbfKind::Unreadable, SQL_LONGVARBINARY, 0, 0},
        {"BLOB", TDbfKind::Unreadable, SQL_LONGVARBINARY, 0, 0},
    };
    auto set = [&Desc](const QString &Name, SQLSMALLINT SqlType, qint32 Length, qint32 Size) {
        Desc.DataType = Name;
        Desc.ODBCDataType = Desc.ValueType = Desc.ParamType = SqlType;
        Desc.Length = Desc.Precision = Length;
        Desc.Scale = 0;
        Desc.Size = Size;
    };
    for (const auto &c : columns) {
        // Whole words are compared, so "DATE" does not match "DATETIME" and the order of the rows
        // does not matter.
        if (Declared && word == QLatin1String(c.Word)) {
            Kind = c.Kind;
            set(word, c.SqlType, c.Length < 0 ? length : c.Length, c.Size < 0 ? length : c.Size);
            return;
        }
    }
    // An expression.
    Kind = TDbfKind::Text;
    set(QStringLiteral("VARCHAR"), SQL_VARCHAR, 0, 0);
}

} // namespace ferrolin
