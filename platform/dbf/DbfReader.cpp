#include "platform/dbf/DbfReader.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsIdentifiers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>

namespace ferrolin {

namespace {

const QString TableName = QStringLiteral(R"re(("(?:[^"]|"")+"|\[[^\]]+\]|`[^`]+`|[^\s()"\[\]`;]+))re");

// The table that "select * from TABLE" names, or empty for any other text.
QString SelectedTable(const QString &Statement)
{
    static const QRegularExpression select(QStringLiteral(R"(^\s*select\s+\*\s+from\s+)") + TableName +
                                               QStringLiteral(R"(\s*;?\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = select.match(Statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The statement a count is taken of: "select count(*) as rec_count from" a table, or the select
// statement in parentheses with an alias. Empty when Statement is no count.
QString CountedStatement(const QString &Statement)
{
    static const QRegularExpression count(QStringLiteral(R"(^\s*select\s+count\s*\(\s*\*\s*\)\s+as\s+)"
                                                         R"(rec_count\s+from\s+(.*?)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression nested(QStringLiteral(R"(^\((.*)\)\s*\w+$)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = count.match(Statement);
    if (!m.hasMatch())
        return QString();
    const QString source = m.captured(1);
    const QRegularExpressionMatch inner = nested.match(source);
    return inner.hasMatch() ? inner.captured(1) : QStringLiteral("select * from ") + source;
}

QString Unquoted(const QString &Table)
{
    if (Table.size() >= 2 && Table.front() == u'"' && Table.back() == u'"')
        return Table.mid(1, Table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (Table.size() >= 2 &&
        ((Table.front() == u'[' && Table.back() == u']') || (Table.front() == u'`' && Table.back() == u'`')))
        return Table.mid(1, Table.size() - 2);
    return Table;
}

QString DateText(QByteArrayView Bytes)
{
    const QByteArray d = Bytes.toByteArray();
    return QString::fromLatin1(d.left(4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2)) +
           QStringLiteral(" 00:00:00.000");
}

bool AllDigits(QByteArrayView Bytes)
{
    for (char c : Bytes) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

SQLSMALLINT SqlTypeOf(char Type)
{
    switch (Type) {
    case 'N':
        return SQL_NUMERIC;
    case 'F':
        return SQL_DOUBLE;
    case 'D':
        return SQL_TYPE_DATE;
    case 'L':
        return SQL_BIT;
    case 'M':
        return SQL_LONGVARCHAR;
    default:
        return SQL_CHAR;
    }
}

QString TypeNameOf(char Type)
{
    switch (Type) {
    case 'N':
        return QStringLiteral("NUMERIC");
    case 'F':
        return QStringLiteral("FLOAT");
    case 'D':
        return QStringLiteral("DATE");
    case 'L':
        return QStringLiteral("LOGICAL");
    case 'M':
        return QStringLiteral("MEMO");
    default:
        return QStringLiteral("CHAR");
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

bool TDbfReader::Prepare()
{
    Finish();
    const QString counted = CountedStatement(FStatement);
    FCounting = !counted.isEmpty();
    const QString table = SelectedTable(FCounting ? counted : FStatement);
    if (table.isEmpty())
        return Fail(QStringLiteral("The dBASE reader reads whole tables only (select * from TABLE), not: ") +
                    FStatement);
    const QString path = DbfTablePath(FConnection.Directory, table);
    if (path.isEmpty())
        return Fail(QStringLiteral("There is no dBASE table ") + table + QStringLiteral(" in the folder ") +
                    FConnection.Directory);
    QString error;
    if (!FFile.Open(path, error))
        return Fail(error);
    if (FCounting) {
        TODBCFieldDesc count;
        count.FieldNo = 1;
        count.FieldName = QStringLiteral("rec_count");
        count.DataType = QStringLiteral("INTEGER");
        count.ODBCDataType = SQL_INTEGER;
        FieldDescs.push_back(count);
        FCountDelivered = false;
        return true;
    }
    for (const TDbfField &field : FFile.Fields()) {
        TODBCFieldDesc desc;
        desc.FieldNo = qint32(FieldDescs.size() + 1);
        desc.FieldName = field.Name;
        desc.DataType = TypeNameOf(field.Type);
        desc.ODBCDataType = desc.ValueType = desc.ParamType = SqlTypeOf(field.Type);
        desc.Length = desc.Precision = field.Length;
        desc.Scale = field.Decimals;
        desc.Size = field.Length;
        FieldDescs.push_back(desc);
    }
    return true;
}

void TDbfReader::ReadField(qsizetype Index, TTrValue &Value)
{
    const TDbfField &field = FFile.Fields()[size_t(Index)];
    const QByteArrayView bytes = FFile.FieldBytes(Index);
    Value.ValueIsNull = false;
    switch (field.Type) {
    case 'C': {
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0'))
            --end;
        Value.StrValue = AnsiToString(bytes.first(end).toByteArray());
        return;
    }
    case 'M':
        if (FFile.ReadMemo(bytes, FMemo)) {
            Value.StrValue = AnsiToString(FMemo);
            return;
        }
        break;
    case 'D':
        if (AllDigits(bytes) && bytes != QByteArrayView("00000000")) {
            Value.StrValue = DateText(bytes);
            return;
        }
        break;
    case 'L':
        switch (bytes[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            Value.StrValue = QStringLiteral("1");
            return;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            Value.StrValue = QStringLiteral("0");
            return;
        }
        break;
    default: {
        const QByteArray number = bytes.toByteArray().trimmed();
        if (!number.isEmpty()) {
            Value.StrValue = QString::fromLatin1(number);
            return;
        }
        break;
    }
    }
    // A blank number, date or logical, and a memo field without a memo, hold no value.
    Value.ValueIsNull = true;
    Value.StrValue.clear();
}

bool TDbfReader::ReadRecord(TTrValues &Data)
{
    if (Data.size() < FieldDescs.size())
        Data.resize(FieldDescs.size());
    if (FCounting) {
        if (FCountDelivered)
            return false;
        FCountDelivered = true;
        Data[0].ValueIsNull = false;
        Data[0].StrValue = QString::number(FFile.LiveRecordCount());
        return true;
    }
    if (!FFile.NextRecord())
        return false;
    for (qsizetype i = 0; i < qsizetype(FieldDescs.size()); ++i)
        ReadField(i, Data[size_t(i)]);
    return true;
}

void TDbfReader::Finish()
{
    FFile.Close();
    FieldDescs.clear();
}

} // namespace ferrolin
