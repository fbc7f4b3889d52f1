#include "platform/dbf/DbfSqlTables.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/dbf/DbfFile.h"

#include <sqlite3.h>

namespace ferrolin {

namespace {

const char ModuleName[] = "dbf";

// The declared type of each dBASE type; its first word names the dBASE type again (a memo's
// "TEXT" gives the column text affinity, so that it compares as text).
QString Declaration(const TDbfField &Field)
{
    switch (Field.Type) {
    case 'N':
        return QStringLiteral("NUMERIC(%1,%2)").arg(Field.Length).arg(Field.Decimals);
    case 'F':
        return QStringLiteral("FLOAT(%1,%2)").arg(Field.Length).arg(Field.Decimals);
    case 'D':
        return QStringLiteral("DATE");
    case 'L':
        return QStringLiteral("LOGICAL");
    case 'M':
        return QStringLiteral("MEMO TEXT");
    default:
        return QStringLiteral("CHAR(%1)").arg(Field.Length);
    }
}

QString QuotedName(const QString &Name)
{
    return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

struct TDbfVTab
{
    sqlite3_vtab Base;
    TDbfFile File;
};

struct TDbfCursor
{
    sqlite3_vtab_cursor Base;
    quint32 Record = 0;
    QByteArray Memo;
};

TDbfVTab &TableOf(sqlite3_vtab_cursor *Cursor)
{
    return *reinterpret_cast<TDbfVTab *>(Cursor->pVtab);
}

TDbfCursor &CursorOf(sqlite3_vtab_cursor *Cursor)
{
    return *reinterpret_cast<TDbfCursor *>(Cursor);
}

// The file path of "CREATE VIRTUAL TABLE t USING dbf('PATH')", its quotes removed.
QString PathArgument(const char *Argument)
{
    QString path = QString::fromUtf8(Argument).trimmed();
    if (path.size() >= 2 && path.front() == u'\'' && path.back() == u'\'')
        path = path.mid(1, path.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return path;
}

int Connect(sqlite3 *Db, void *, int Argc, const char *const *Argv, sqlite3_vtab **Table, char **Error)
{
    if (Argc != 4) {
        *Error = sqlite3_mprintf("a dBASE table names its file");
        return SQLITE_ERROR;
    }
    auto table = std::make_unique<TDbfVTab>();
    table->Base = sqlite3_vtab{};
    QString error;
    if (!table->File.Open(PathArgument(Argv[3]), error)) {
        *Error = sqlite3_mprintf("%s", error.toUtf8().constData());
        return SQLITE_ERROR;
    }
    QStringList columns;
    for (const TDbfField &field : table->File.Fields())
        columns << QuotedName(field.Name) + QLatin1Char(' ') + Declaration(field);
    const QByteArray schema =
        (QStringLiteral("CREATE TABLE x(") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')).toUtf8();
    const int declared = sqlite3_declare_vtab(Db, schema.constData());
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
    delete reinterpret_cast<TDbfVTab *>(Table);
    return SQLITE_OK;
}

int BestIndex(sqlite3_vtab *Table, sqlite3_index_info *Info)
{
    // Every plan is a scan of the file: its cost is its length.
    const double records = reinterpret_cast<TDbfVTab *>(Table)->File.RecordCount();
    Info->estimatedCost = records + 1;
    Info->estimatedRows = sqlite3_int64(records) + 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **Cursor)
{
    auto *cursor = new (std::nothrow) TDbfCursor;
    if (!cursor)
        return SQLITE_NOMEM;
    cursor->Base = sqlite3_vtab_cursor{};
    *Cursor = &cursor->Base;
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *Cursor)
{
    delete &CursorOf(Cursor);
    return SQLITE_OK;
}

void SkipDeleted(sqlite3_vtab_cursor *Cursor)
{
    const TDbfFile &file = TableOf(Cursor).File;
    TDbfCursor &cursor = CursorOf(Cursor);
    while (cursor.Record < file.RecordCount() && !file.IsLive(cursor.Record))
        ++cursor.Record;
}

int Filter(sqlite3_vtab_cursor *Cursor, int, const char *, int, sqlite3_value **)
{
    CursorOf(Cursor).Record = 0;
    SkipDeleted(Cursor);
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *Cursor)
{
    ++CursorOf(Cursor).Record;
    SkipDeleted(Cursor);
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor *Cursor)
{
    return CursorOf(Cursor).Record >= TableOf(Cursor).File.RecordCount();
}

int Rowid(sqlite3_vtab_cursor *Cursor, sqlite3_int64 *Id)
{
    *Id = sqlite3_int64(CursorOf(Cursor).Record) + 1;
    return SQLITE_OK;
}

void ResultText(sqlite3_context *Context, const QString &Text)
{
    sqlite3_result_text16(Context, Text.utf16(), int(Text.size() * 2), SQLITE_TRANSIENT);
}

bool AllDigits(QByteArrayView Bytes)
{
    for (char c : Bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int Column(sqlite3_vtab_cursor *Cursor, sqlite3_context *Context, int Index)
{
    const TDbfFile &file = TableOf(Cursor).File;
    TDbfCursor &cursor = CursorOf(Cursor);
    const QByteArrayView bytes = file.FieldBytes(cursor.Record, Index);
    switch (file.Fields()[size_t(Index)].Type) {
    case 'C': {
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
            --end;
        ResultText(Context, AnsiToString(bytes.first(end).toByteArray()));
        return SQLITE_OK;
    }
    case 'M':
        try {
            if (file.ReadMemo(bytes, cursor.Memo))
                ResultText(Context, AnsiToString(cursor.Memo));
        } catch (const EZelError &error) {
            const QByteArray text = error.message().toUtf8();
            sqlite3_result_error(Context, text.constData(), int(text.size()));
        }
        return SQLITE_OK;
    case 'D':
        if (AllDigits(bytes) && bytes.size() == 8 && bytes != QByteArrayView("00000000")) {
            const QByteArray d = bytes.toByteArray();
            ResultText(Context, QString::fromLatin1(d.left(4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2)));
            return SQLITE_OK;
        }
        break;
    case 'L':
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
    default: {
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
    }
    // A date that is no date: the text it holds; a blank one is NULL.
    const QByteArray text = bytes.toByteArray().trimmed();
    if (!text.isEmpty() && text != "00000000")
        ResultText(Context, QString::fromLatin1(text));
    return SQLITE_OK;
}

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

bool AddDbfTable(sqlite3 *Db, const QString &Name, const QString &Path, QString &Error)
{
    const QByteArray statement =
        (QStringLiteral("CREATE VIRTUAL TABLE temp.") + QuotedName(Name) + QStringLiteral(" USING ") +
         QLatin1String(ModuleName) + QStringLiteral("('") +
         QString(Path).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("')"))
            .toUtf8();
    char *message = nullptr;
    if (sqlite3_exec(Db, statement.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    Error = QString::fromUtf8(message ? message : sqlite3_errmsg(Db));
    sqlite3_free(message);
    return false;
}

char DbfTypeOfDeclaration(const char *Declared)
{
    if (!Declared)
        return 0;
    const QByteArray word = QString::fromLatin1(Declared)
                                .section(QLatin1Char('('), 0, 0)
                                .section(QLatin1Char(' '), 0, 0)
                                .toUpper()
                                .toLatin1();
    static const struct
    {
        const char *Word;
        char Type;
    } words[] = {{"CHAR", 'C'}, {"NUMERIC", 'N'}, {"FLOAT", 'F'},
                 {"DATE", 'D'}, {"LOGICAL", 'L'}, {"MEMO", 'M'}};
    for (const auto &w : words) {
        if (word == w.Word)
            return w.Type;
    }
    return 0;
}

} // namespace ferrolin
