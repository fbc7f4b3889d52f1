#include "platform/dbf/DbfReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/dbf/DbfSqlTables.h"

#include <QDir>
#include <QFileInfo>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace ferrolin {

namespace {

QString Unquoted(const QString &Table)
{
    if (Table.size() >= 2 && Table.front() == u'"' && Table.back() == u'"')
        return Table.mid(1, Table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (Table.size() >= 2 &&
        ((Table.front() == u'[' && Table.back() == u']') || (Table.front() == u'`' && Table.back() == u'`')))
        return Table.mid(1, Table.size() - 2);
    return Table;
}

// The first number in the parentheses of a declared type ("CHAR(12)": 12).
int DeclaredLength(const char *Declared)
{
    const QString declared = QString::fromLatin1(Declared ? Declared : "");
    const qsizetype open = declared.indexOf(QLatin1Char('('));
    return open < 0 ? 0
                    : declared.mid(open + 1)
                          .section(QLatin1Char(','), 0, 0)
                          .section(QLatin1Char(')'), 0, 0)
                          .toInt();
}

// The column as the dBASE ODBC driver describes it: characters as variable-length text, numbers
// of both kinds as double precision (precision 15, scale 0), dates, logicals as bits, memos as
// long text. An expression's column is described as text.
void Describe(TODBCFieldDesc &Desc, char Type, const char *Declared)
{
    auto set = [&Desc](const char *Name, SQLSMALLINT SqlType, qint32 Length) {
        Desc.DataType = QString::fromLatin1(Name);
        Desc.ODBCDataType = Desc.ValueType = Desc.ParamType = SqlType;
        Desc.Length = Desc.Precision = Length;
        Desc.Scale = 0;
        Desc.Size = Length;
    };
    switch (Type) {
    case 'C':
        set("CHAR", SQL_VARCHAR, DeclaredLength(Declared));
        break;
    case 'N':
        set("NUMERIC", SQL_DOUBLE, 15);
        Desc.Size = 8;
        break;
    case 'F':
        set("FLOAT", SQL_DOUBLE, 15);
        Desc.Size = 8;
        break;
    case 'D':
        set("DATE", SQL_TYPE_DATE, 10);
        break;
    case 'L':
        set("LOGICAL", SQL_BIT, 1);
        break;
    case 'M':
        set("MEMO", SQL_LONGVARCHAR, 0);
        break;
    default:
        set("VARCHAR", SQL_VARCHAR, 0);
        break;
    }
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

bool TDbfReader::PrepareStatement(QString &Error)
{
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Error =
            QStringLiteral("The dBASE reader cannot start SQLite: ") + QString::fromUtf8(sqlite3_errmsg(FDb));
        return false;
    }
    // The statement reaches only the tables of the folder: no other database can be attached.
    sqlite3_limit(FDb, SQLITE_LIMIT_ATTACHED, 0);
    // Texts pass in the program's own UTF-16 both ways.
    sqlite3_exec(FDb, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr);
    if (!RegisterDbfModule(FDb, Error))
        return false;
    // Each table the statement names becomes known when SQLite asks for it, so that only the
    // files the statement reads are opened.
    static const QString missing = QStringLiteral("no such table: ");
    QStringList added;
    const void *tail = nullptr;
    while (sqlite3_prepare16_v2(FDb, FStatement.utf16(), int(FStatement.size() * 2), &FQuery, &tail) !=
           SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
        if (!message.startsWith(missing)) {
            Error = message + QStringLiteral(" in: ") + FStatement;
            return false;
        }
        QString name = message.mid(missing.size());
        for (const QLatin1String schema : {QLatin1String("main."), QLatin1String("temp.")}) {
            if (name.startsWith(schema, Qt::CaseInsensitive))
                name = name.mid(schema.size());
        }
        const QString path = DbfTablePath(FConnection.Directory, name);
        if (path.isEmpty() || added.contains(name, Qt::CaseInsensitive)) {
            Error = QStringLiteral("There is no dBASE table ") + name + QStringLiteral(" in the folder ") +
                    FConnection.Directory;
            return false;
        }
        if (!AddDbfTable(FDb, name, path, Error))
            return false;
        added << name;
    }
    const qsizetype used = static_cast<const ushort *>(tail) - FStatement.utf16();
    const QString rest = FStatement.mid(used).trimmed();
    // A statement that changes nothing and gives rows: no CREATE, no ATTACH, no second statement.
    if (!FQuery || !(rest.isEmpty() || rest == QLatin1String(";")) || !sqlite3_stmt_readonly(FQuery) ||
        sqlite3_column_count(FQuery) == 0) {
        Error = QStringLiteral("The dBASE reader runs one select statement, not: ") + FStatement;
        return false;
    }
    return true;
}

bool TDbfReader::Prepare()
{
    Finish();
    QString error;
    if (!PrepareStatement(error)) {
        Finish();
        return Fail(error);
    }
    const int columns = sqlite3_column_count(FQuery);
    for (int i = 0; i < columns; ++i) {
        const char *declared = sqlite3_column_decltype(FQuery, i);
        FTypes.push_back(DbfTypeOfDeclaration(declared));
        TODBCFieldDesc desc;
        desc.FieldNo = i + 1;
        desc.FieldName = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(FQuery, i)));
        Describe(desc, FTypes.back(), declared);
        FieldDescs.push_back(desc);
    }
    return true;
}

bool TDbfReader::ReadRecord(TTrValues &Data)
{
    if (!FQuery)
        return false;
    const int step = sqlite3_step(FQuery);
    if (step == SQLITE_DONE)
        return false;
    if (step != SQLITE_ROW)
        throw EZelError(QString::fromUtf8(sqlite3_errmsg(FDb)));
    if (Data.size() < FieldDescs.size())
        Data.resize(FieldDescs.size());
    for (int i = 0; i < int(FieldDescs.size()); ++i) {
        TTrValue &value = Data[size_t(i)];
        value.ValueIsNull = false;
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
            // Dates arrive as the ODBC cursor gives them, with the time of day.
            if (FTypes[size_t(i)] == 'D' && value.StrValue.size() == 10)
                value.StrValue += QStringLiteral(" 00:00:00.000");
            break;
        }
    }
    return true;
}

void TDbfReader::Finish()
{
    sqlite3_finalize(FQuery);
    FQuery = nullptr;
    sqlite3_close(FDb);
    FDb = nullptr;
    FieldDescs.clear();
    FTypes.clear();
}

} // namespace ferrolin
