// The SQL Server writer's bulk copy: one bind buffer per field (a length prefix and the value's
// bytes), the value routines that fill them, and the row senders.

#include "writers/SQLImporterDMUn.h"

#include "foundation/ZelSettings.h"
#include "odbc/ODBCUnBinding.h"

#include <cstring>

namespace ferrolin {

namespace {

// The value's length is in its prefix (the SQL Server client's SQL_VARLEN_DATA).
constexpr int VarLenData = -10;
constexpr int BcpSucceed = 1;

QByteArray Digits(int Value, int Width)
{
    return QByteArray::number(Value).rightJustified(Width, '0');
}

QByteArray DateText(const TSQLTimeStamp &T)
{
    return Digits(T.Year, 4) + '-' + Digits(T.Month, 2) + '-' + Digits(T.Day, 2);
}

QByteArray TimeText(const TSQLTimeStamp &T, bool Seconds)
{
    return Digits(T.Hour, 2) + ':' + Digits(T.Minute, 2) + ':' +
           (Seconds ? Digits(T.Second, 2) : QByteArray("00"));
}

QByteArray Utf16Bytes(const QString &Text)
{
    return QByteArray(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
}

bool IsWideBulkType(int Type)
{
    return Type == 239 || Type == 99 || Type == 231;
}

} // namespace

void TSQLImporterDM::SetPrefix(TBindBuffer &Buffer, qint64 Length) const
{
    if (BulkPrefixLength == 4) {
        const qint32 length = qint32(Length);
        std::memcpy(Buffer.Bytes.data(), &length, 4);
    } else {
        std::memcpy(Buffer.Bytes.data(), &Length, 8);
    }
}

void TSQLImporterDM::ReportBulkError(const TZELFieldDef &F, const QString &Text)
{
    FLM.FieldNo = F.FieldNo;
    FLM.FieldName = F.FieldName;
    FLM.DataType = F.DataType;
    FLM.Status = QStringLiteral("Error");
    FLM.MessageText = Text;
    WriteLogMessage(FLM);
}

bool TSQLImporterDM::BindBulkColumn(const TZELFieldDef &F, QString &Error)
{
    TBindBuffer &b = BindBuffer[size_t(F.ArrayID)];
    if (Bcp.bcp_bind(OdbcConnection(), b.Bytes.data(), int(BulkPrefixLength), VarLenData, nullptr, 0, b.Type,
                     F.FieldNo) == BcpSucceed)
        return true;
    Error = QStringLiteral("Bulk copy could not take the field ") + F.FieldName + QLatin1Char(':') +
            OdbcErrorText(OdbcConnection(), SQL_HANDLE_DBC);
    ReportBulkError(F, Error);
    return false;
}

bool TSQLImporterDM::AssignFieldValueBCP(TZELFieldDef &F)
{
    return FAssigmentFunctions.at(F.ArrayID)(F);
}

bool TSQLImporterDM::PutBulkValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    TBindBuffer &b = BindBuffer[size_t(F.ArrayID)];
    b.AssignedRow = SourceRecordNo;
    const TSQLTimeStamp &t = F.TimeStampValue;
    const bool noTime = t == TSQLTimeStamp();
    bool null = F.StrValue.isEmpty();
    QByteArray value;
    switch (F.ValFieldType) {
    case zftDate:
        null = noTime;
        value = F.DataType == QLatin1String("DATE")
                    ? DateText(t)
                    : DateText(t) + ' ' + TimeText(t, true) + '.' + Digits(int(t.Fraction), 3);
        break;
    case zftSmallDateTime:
        null = noTime;
        value = DateText(t) + ' ' + TimeText(t, false);
        break;
    case zftTime:
        null = noTime;
        value = TimeText(t, true) + '.' + Digits(int(t.Fraction), 3);
        break;
    case zftFloat:
    case zftInteger:
    case zftSmallInt:
    case zftTinyInt: {
        // The validator's text: no blanks or group separators left, so it is no longer than the
        // number; the server reads "." as the decimal point.
        QString number = F.StrValue;
        const QChar decimal = RegionalSettings().DecimalSeparator;
        if (decimal != Separator)
            number.replace(decimal, Separator);
        value = number.toLatin1();
        break;
    }
    default:
        value = IsWideBulkType(b.Type) ? Utf16Bytes(F.StrValue) : F.AnsiStrValue;
        break;
    }
    if (null) {
        SetPrefix(b, -1);
        return true;
    }
    // A buffer too small for the value grows: a new one is bound before the old one goes, so the
    // client never holds an address that was freed.
    const size_t need = size_t(BulkPrefixLength) + size_t(value.size());
    if (need > b.Bytes.size()) {
        std::vector<unsigned char> grown(std::max(need, b.Bytes.size() * 2), 0);
        if (Bcp.bcp_bind(OdbcConnection(), grown.data(), int(BulkPrefixLength), VarLenData, nullptr, 0,
                         b.Type, F.FieldNo) != BcpSucceed) {
            ReportBulkError(F, QStringLiteral("Bulk copy could not take the field ") + F.FieldName +
                                   QStringLiteral(" (value: ") + F.StrValue + QStringLiteral("):") +
                                   OdbcErrorText(OdbcConnection(), SQL_HANDLE_DBC));
            return false;
        }
        b.Bytes.swap(grown);
    }
    SetPrefix(b, value.size());
    std::memcpy(b.Bytes.data() + BulkPrefixLength, value.constData(), size_t(value.size()));
    return true;
}

bool TSQLImporterDM::SendBulkRow()
{
    // A field the engine gave no value in this row is NULL, not the value of an earlier row.
    for (TBindBuffer &b : BindBuffer) {
        if (b.AssignedRow != SourceRecordNo)
            SetPrefix(b, -1);
    }
    ++FLoadedRecords;
    if (Bcp.bcp_sendrow(OdbcConnection()) == BcpSucceed)
        return true;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText =
        QStringLiteral("Bulk copy refused the row:") + OdbcErrorText(OdbcConnection(), SQL_HANDLE_DBC);
    WriteLogMessage(GLM);
    --FLoadedRecords;
    return false;
}

bool TSQLImporterDM::EndBulkBatch()
{
    if (Bcp.bcp_batch(OdbcConnection()) != -1)
        return true;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = QStringLiteral("Bulk copy could not commit its batch:") +
                      OdbcErrorText(OdbcConnection(), SQL_HANDLE_DBC);
    WriteLogMessage(GLM);
    return false;
}

bool TSQLImporterDM::SendBulkRowBatched()
{
    if (!SendBulkRow())
        return false;
    return FLoadedRecords % FConnection.BatchSize != 0 || EndBulkBatch();
}

bool TSQLImporterDM::Flush()
{
    if (!FBulkCopy)
        return TOdbcWritePathDM::Flush();
    return !FBcpTaken || FLoadedRecords == 0 || EndBulkBatch();
}

} // namespace ferrolin
