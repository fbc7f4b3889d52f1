/*
 * Runs one SQL select over a folder of .dbf files through a private in-memory SQLite database.
 * Prepare has PrepareStatement translate the ODBC escapes and compile the statement again and
 * again, adding the table SQLite reports as missing each time, and then describes the result
 * columns. ReadRecord steps the compiled query and turns each value into text; without a prepared
 * query it reports the end at once. Finish closes the database and is run by Prepare and by the
 * destructor. FieldDescs and FKinds run in parallel, one entry for each result column in SQLite's
 * order.
 */
#include "platform/dbf/DbfReader.h"

#include "foundation/SqlScript.h"
#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/dbf/DbfHeap.h"
#include "platform/dbf/DbfOdbcEscapes.h"
#include "platform/dbf/DbfSqlFunctions.h"
#include "platform/dbf/DbfSqlTables.h"

#include <QDir>
#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace ferrolin {

namespace {

// Inside double quotes a doubled quote stands for one: "my ""big"" orders" gives my "big" orders.
// The length check keeps a lone quote character from counting as both the opening and the closing
// one.
QString Unquoted(const QString &Table)
{
    if (Table.size() >= 2 && Table.front() == u'"' && Table.back() == u'"')
        return Table.mid(1, Table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (Table.size() >= 2 &&
        ((Table.front() == u'[' && Table.back() == u']') || (Table.front() == u'`' && Table.back() == u'`')))
        return Table.mid(1, Table.size() - 2);
    return Table;
}

// "no such table: people.dbf" for "from people.dbf", which SQLite reads as the table dbf of the
// database people: each such name in a FROM clause (after FROM, JOIN or a comma) loses its
// extension, so that it names the table people. False when the statement has none.
bool StripTableExtension(QString &Sql, const QString &Reported)
{
    const QList<TSqlToken> tokens = ScanSql(Sql, TSqlSyntax::Standard);
    // Past the last token this gives an empty text, so the look-ahead to i + 3 below needs no
    // bounds check, and a name at the very end of the statement still passes the tests against "."
    // and "(".
    auto text = [&](qsizetype I) {
        return I < tokens.size() ? Sql.mid(tokens[I].Start, tokens[I].Length) : QString();
    };
    auto isCode = [&](qsizetype I) {
        return tokens[I].Kind != TSqlTokenKind::Blank && tokens[I].Kind != TSqlTokenKind::Comment;
    };
    QString stripped;
    qsizetype copied = 0;
    QString previous;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isCode(i))
            continue;
        const TSqlToken &t = tokens[i];
        const bool name = t.Kind == TSqlTokenKind::Word || t.Kind == TSqlTokenKind::QuotedName;
        const bool fromClause = previous.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0 ||
                                previous.compare(QLatin1String("JOIN"), Qt::CaseInsensitive) == 0 ||
                                previous == QLatin1String(",");
        // For "SELECT * FROM people.dbf p" with people.dbf reported, stripped becomes "SELECT *
        // FROM people", copied lands behind "dbf", and the result reads "SELECT * FROM people p".
        // A further "." or "(" after the extension means a longer name or a call, which stays as
        // it is.
        if (name && fromClause && text(i + 1) == QLatin1String(".") &&
            text(i + 2).compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0 &&
            text(i + 3) != QLatin1String(".") && text(i + 3) != QLatin1String("(") &&
            (Unquoted(text(i)) + QStringLiteral(".dbf")).compare(Reported, Qt::CaseInsensitive) == 0) {
            stripped += Sql.mid(copied, t.Start + t.Length - copied);
            copied = tokens[i + 2].Start + tokens[i + 2].Length;
            i += 2;
            previous = text(i);
            continue;
        }
        previous = text(i);
    }
    if (copied == 0)
        return false;
    Sql = stripped + Sql.mid(copied);
    return true;
}

QString LongestValueError(const QString &Statement)
{
    return QStringLiteral("A value of the dBASE statement would be longer than %1 MiB, the longest value the "
                          "program takes: %2")
        .arg(kMaxValueLength / (1024 * 1024))
        .arg(Statement);
}

QString HeapError(const QString &Statement)
{
    return QStringLiteral("The dBASE statement needs more than %1 MiB of memory, the most it may hold: %2")
        .arg(kDbfHeapBudget / (1024 * 1024))
        .arg(Statement);
}

} // namespace

QString DbfTablePath(const QString &Directory, const QString &Table)
{
    QString name = Unquoted(Table.trimmed());
    if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
        name.chop(4);
    if (name.isEmpty())
        return QString();
    const QDir dir(ExpandPathMacros(Directory));
    // The name is compared with the files found rather than joined to a path. The filter takes
    // .DBF as well as .dbf, and the sorting makes the choice repeatable where two files differ
    // only in letter case.
    for (const QFileInfo &file :
         dir.entryInfoList(QStringList{QStringLiteral("*.dbf")}, QDir::Files, QDir::Name)) {
        if (file.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return file.filePath();
    }
    return QString();
}

QStringList DbfTableNames(const QString &Directory)
{
    QStringList names;
    const QDir dir(ExpandPathMacros(Directory));
    for (const QFileInfo &file :
         dir.entryInfoList(QStringList{QStringLiteral("*.dbf")}, QDir::Files, QDir::Name))
        names << QuoteSpecialName(file.completeBaseName());
    return names;
}

// Returns false in every case, so that Prepare can end with it; without a log handler the text is
// dropped.
bool TDbfReader::Fail(const QString &Error)
{
    if (FWriteToLog) {
        TLogMessage message;
        message.ObjectName = FConnection.Description;
        message.ObjectType = QStringLiteral("Reader");
        message.Status = QStringLiteral("Error");
        message.MessageText = Error;
        FWriteToLog(message);
    }
    return false;
}

// The message of SQLite's last failure: a value past the longest or a statement past its memory
// named as such.
QString TDbfReader::SqliteError() const
{
    // SQLite keeps the error of the latest call on FDb, so this has to run before any other call
    // on it.
    switch (sqlite3_errcode(FDb)) {
    case SQLITE_TOOBIG:
        return LongestValueError(FStatement);
    case SQLITE_NOMEM:
        return HeapError(FStatement);
    default:
        return QString::fromUtf8(sqlite3_errmsg(FDb));
    }
}

// On failure FDb and FQuery may be left open; Prepare clears them with Finish. FStatement is left
// as given, so that messages quote the statement as it was written, while sql takes the
// translation and the stripped table names.
bool TDbfReader::PrepareStatement(QString &Error)
{
    QString sql;
    if (!TranslateOdbcEscapes(FStatement, sql, Error))
        return false;
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Error =
            QStringLiteral("The dBASE reader cannot start SQLite: ") + QString::fromUtf8(sqlite3_errmsg(FDb));
        return false;
    }
    // The statement reaches only the tables of the folder: no other database can be attached.
    sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, 0);
    // No value longer than the longest value, and what sorting and temporary tables hold past the
    // page cache goes to files, within the heap budget.
    sqlite3_limit(FDb, SQLITE_LIMIT_LENGTH, int(kMaxValueLength));
    sqlite3_exec(FDb, "PRAGMA temp_store = FILE", nullptr, nullptr, nullptr);
    // Texts pass in the program's own UTF-16 both ways.
    sqlite3_exec(FDb, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr);
    if (!RegisterDbfModule(FDb, Error) || !RegisterOdbcFunctions(FDb, Error))
        return false;
    // Each table the statement names becomes known when SQLite asks for it, so that only the
    // files the statement reads are opened.
    static const QString missing = QStringLiteral("no such table: ");
    QStringList added;
    const void *tail = nullptr;
    // A compile fails on one missing table at a time. For "FROM people.dbf" the first round
    // reports people.dbf and the extension is stripped, the second reports people and its file is
    // added, the third succeeds. The buffer is fetched anew each round because stripping changes
    // sql.
    while (sqlite3_prepare16_v2(FDb, sql.utf16(), int(sql.size() * 2), &FQuery, &tail) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
        if (!message.startsWith(missing)) {
            Error = (sqlite3_errcode(FDb) == SQLITE_ERROR ? message : SqliteError()) +
                    QStringLiteral(" in: ") + FStatement;
            return false;
        }
        QString name = message.mid(missing.size());
        for (const QLatin1String schema : {QLatin1String("main."), QLatin1String("temp.")}) {
            if (name.startsWith(schema, Qt::CaseInsensitive))
                name = name.mid(schema.size());
        }
        // A name quoted as a whole, "people.dbf", has no separate extension to strip; it goes on
        // to DbfTablePath, which drops the extension itself, and is added under its full name.
        if (name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) && StripTableExtension(sql, name))
            continue;
        const QString path = DbfTablePath(FConnection.Directory, name);
        // A table reported missing although it was added would otherwise keep the loop going for
        // ever.
        if (path.isEmpty() || added.contains(name, Qt::CaseInsensitive)) {
            Error = QStringLiteral("There is no dBASE table ") + name + QStringLiteral(" in the folder ") +
                    FConnection.Directory;
            return false;
        }
        if (!AddDbfTable(FDb, name, path, Error))
            return false;
        added << name;
    }
    // tail points into the buffer of sql, so sql must not change between the compile and this
    // subtraction, which counts UTF-16 units.
    const qsizetype used = static_cast<const ushort *>(tail) - sql.utf16();
    const QString rest = sql.mid(used).trimmed();
    // A statement that changes nothing and gives rows: no CREATE, no ATTACH, no second statement.
    if (!FQuery || !(rest.isEmpty() || rest == QLatin1String(";")) || !sqlite3_stmt_readonly(FQuery) ||
        sqlite3_column_count(FQuery) == 0) {
        // An empty statement, or one of comments alone, compiles without error but leaves FQuery
        // null, and so ends here too.
        Error = QStringLiteral("The dBASE reader runs one select statement, not: ") + FStatement;
        return false;
    }
    return true;
}

bool TDbfReader::Prepare()
{
    Finish();
    const TDbfHeapScope counted;
    QString error;
    if (!PrepareStatement(error)) {
        Finish();
        return Fail(error);
    }
    const int columns = sqlite3_column_count(FQuery);
    for (int i = 0; i < columns; ++i) {
        TODBCFieldDesc desc;
        TDbfKind kind = TDbfKind::Text;
        // For an expression such as COUNT(*) SQLite has no declared type and passes null.
        DescribeDbfColumn(sqlite3_column_decltype(FQuery, i), desc, kind);
        desc.FieldNo = i + 1;
        desc.FieldName = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(FQuery, i)));
        FieldDescs.push_back(desc);
        FKinds.push_back(kind);
    }
    return true;
}

bool TDbfReader::ReadRecord(TTrValues &Data)
{
    if (!FQuery)
        return false;
    const TDbfHeapScope counted;
    const int step = sqlite3_step(FQuery);
    if (step == SQLITE_DONE)
        return false;
    if (step != SQLITE_ROW)
        throw EZelError(SqliteError());
    if (Data.size() < FieldDescs.size())
        Data.resize(FieldDescs.size());
    for (int i = 0; i < int(FieldDescs.size()); ++i) {
        TTrValue &value = Data[size_t(i)];
        value.ValueIsNull = false;
        // The type is asked for before the value is read, since reading it as text may convert it
        // and leave the type undefined.
        switch (sqlite3_column_type(FQuery, i)) {
        case SQLITE_NULL:
            value.ValueIsNull = true;
            value.StrValue.clear();
            break;
        case SQLITE_INTEGER:
            value.StrValue = QString::number(sqlite3_column_int64(FQuery, i));
            break;
        case SQLITE_FLOAT:
            value.StrValue = OdbcFloatText(sqlite3_column_double(FQuery, i));
            break;
        default:
            value.StrValue =
                QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(FQuery, i)),
                                   sqlite3_column_bytes16(FQuery, i) / 2);
            // Dates arrive as the ODBC cursor gives them, with the time of day to the millisecond.
            const TDbfKind kind = FKinds[size_t(i)];
            // 2024-01-31 10:30:00.5 keeps its first 19 characters, and the digits behind the point
            // are filled with zeros and cut to three, giving .500; without a fraction they become
            // .000.
            if ((kind == TDbfKind::Date || kind == TDbfKind::DateTime) && value.StrValue.size() == 10)
                value.StrValue += QStringLiteral(" 00:00:00.000");
            else if (kind == TDbfKind::DateTime && value.StrValue.size() >= 19)
                value.StrValue = value.StrValue.left(19) + QLatin1Char('.') +
                                 (value.StrValue.mid(20) + QStringLiteral("000")).left(3);
            break;
        }
    }
    return true;
}

void TDbfReader::Finish()
{
    const TDbfHeapScope counted;
    // The statement goes first: sqlite3_close refuses a connection that still has one and would
    // leave it open. Both calls take null, so Finish can run more than once and before any
    // Prepare.
    sqlite3_finalize(FQuery);
    FQuery = nullptr;
    sqlite3_close(FDb);
    FDb = nullptr;
    FieldDescs.clear();
    FKinds.clear();
}

} // namespace ferrolin
