#include "reader/DataReader.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"

#include <QDateTime>

namespace ferrolin {

namespace {

// The configuration texts that pass through the variable substitution, in its order.
constexpr QString TReaderConnection::*SubstitutedTexts[] = {
    &TReaderConnection::SourceFile,
    &TReaderConnection::Directory,
    &TReaderConnection::Server,
    &TReaderConnection::OdbcDsnName,
    &TReaderConnection::DataBase,
    &TReaderConnection::UserName,
    &TReaderConnection::Password,
    &TReaderConnection::SelectStatement,
    &TReaderConnection::ResponseFile,
    &TReaderConnection::FilesMask,
    &TReaderConnection::TablesMask,
    &TReaderConnection::ADMask,
    &TReaderConnection::Delimiter,
    &TReaderConnection::LineTerminator,
    &TReaderConnection::Quote,
    &TReaderConnection::Table,
    &TReaderConnection::Tables,
    &TReaderConnection::RejectedFile,
    &TReaderConnection::RDelimiter,
    &TReaderConnection::RQuote,
    &TReaderConnection::SQL_SEPARATOR,
    &TReaderConnection::SqlBefore,
    &TReaderConnection::SqlAfter,
    &TReaderConnection::XMLTableTag,
    &TReaderConnection::XMLRecordTag,
    &TReaderConnection::XMLTransformation,
    &TReaderConnection::SSLCACert,
    &TReaderConnection::SSLCert,
    &TReaderConnection::SSLKey,
    &TReaderConnection::SourceFileCreationDate,
    &TReaderConnection::Client_id,
    &TReaderConnection::Client_Secret,
    &TReaderConnection::Security_Token,
    &TReaderConnection::Environment,
    &TReaderConnection::Email,
    &TReaderConnection::SearchString,
    &TReaderConnection::TransformationName,
    &TReaderConnection::PackageName,
    &TReaderConnection::ProxyServer,
    &TReaderConnection::ProxyUserName,
    &TReaderConnection::ProxyPassword,
    &TReaderConnection::QueueName,
};
static_assert(std::size(SubstitutedTexts) == 42);

// Keywords become their characters. A typed delimiter that the 8-bit code page cannot express
// stays as typed instead of turning into "?".
QString DecodeDelimiter(const QString &Typed)
{
    QString Text = Typed;
    while (Text.endsWith(QLatin1Char(' ')))
        Text.chop(1);
    QByteArray Ansi;
    if (!Text.isEmpty() && !TryStringToAnsi(Text, Ansi))
        return Text;
    return AnsiToString(DelimiterFromKeyword(Typed));
}

} // namespace

TDataReader::TDataReader()
{
    ChooseSourceKind();
    GLM.ObjectType = QStringLiteral("Reader");
    OnReplaceVariables = [this](const QString &Value) { return LocalReplaceVariables(Value); };
    FNextLine = [this](QString &Line, QStringView &Break) {
        if (FImportFile->Eof() || FImportFile->IsFooterLine())
            return false;
        Break = FImportFile->LineEndText();
        FImportFile->ReadLine(Line);
        UpdateFilePosition();
        // The row runs into the last line: it is the file's last row.
        if (FImportFile->IsLastLine())
            SetLastRecord();
        return true;
    };
}

TDataReader::~TDataReader()
{
    CloseConnections();
    FReadData.clear();
    FSourceFields.clear();
    try {
        CloseRejectedFile();
    } catch (const std::exception &) {
        // The writer already reported what it could; a destructor must not throw.
    }
    // The newest first: a family created later may hold on to an earlier one.
    while (!FClients.empty())
        FClients.pop_back();
}

void TDataReader::UseSourceKind(const TSourceKind &Kind)
{
    FOwnKinds.insert_or_assign(Kind.Kind, Kind);
    ChooseSourceKind();
}

void TDataReader::ChooseSourceKind()
{
    const auto Own = FOwnKinds.find(FConnection.ConnectionType);
    FSourceKind = Own != FOwnKinds.end() ? &Own->second : &SourceKindOf(FConnection.ConnectionType);
}

void TDataReader::CloseConnections()
{
    for (TClientSlot &Slot : FClients)
        Slot.Client->Close();
}

TSourceClient *TDataReader::FindClient(std::type_index Type)
{
    for (TClientSlot &Slot : FClients) {
        if (Slot.Type == Type)
            return Slot.Client.get();
    }
    return nullptr;
}

TSourceClient &TDataReader::AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client)
{
    FClients.push_back({Type, std::move(Client)});
    return *FClients.back().Client;
}

void TDataReader::ReleaseClient(std::type_index Type)
{
    for (auto Slot = FClients.begin(); Slot != FClients.end(); ++Slot) {
        if (Slot->Type == Type) {
            Slot->Client->Close();
            FClients.erase(Slot);
            return;
        }
    }
}

void TDataReader::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    if (OnReplaceVariables) {
        for (QString TReaderConnection::*Text : SubstitutedTexts)
            FConnection.*Text = OnReplaceVariables(FConnection.*Text);
    }
    FConnection.RDelimiter = DecodeDelimiter(FConnection.RDelimiter);
    FConnection.Delimiter = DecodeDelimiter(FConnection.Delimiter);
    TakeDelimiterAndQuote();
    ReadFiles = FConnection.ReadFileContent;
    CountNumberOfRecords = FConnection.CountRecords;
    ChooseSourceKind();
}

void TDataReader::TakeDelimiterAndQuote()
{
    Delimiter = FConnection.Delimiter;
    DelimiterL = qint32(Delimiter.size());
    Quote = FConnection.Quote.trimmed();
    QuoteL = qint32(Quote.size());
    LFQuoteDelimiter = Quote + Delimiter;
    LQuoteDelimiter = QuoteL + DelimiterL;
}

void TDataReader::SetSourceFields(const TFieldMaps &Value)
{
    FSourceFields = Value;
    FReadData.resize(FSourceFields.size());
    for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i) {
        TFieldMap &Field = FSourceFields[i];
        const QString Name =
            FKeepFieldNames ? Field.FieldName : MakeUniqueColumnName(FSourceFields, int(i), Field.FieldName);
        Field.FieldName = Name;
        Field.Length = Field.EndPos - Field.StartPos + 1;
        FReadData[i].FieldName = Name;
        FReadData[i].FieldID = qint32(i + 1);
    }
}

void TDataReader::SetArraysLength(qsizetype Count)
{
    FReadData.resize(Count);
    FSourceFields.resize(Count);
    FieldDescs.resize(Count);
}

void TDataReader::ResetArrays()
{
    FReadData.clear();
    FSourceFields.clear();
    FieldDescs.clear();
}

void TDataReader::ResetCounters()
{
    FCurRecNo = 0;
    FBRecNo = 0;
    FBRejectedRecNo = 0;
    FStatusInfo.Position = 0;
}

void TDataReader::SetColumnName(qsizetype Index, const QString &Name)
{
    QString Column = Name;
    if (!FKeepFieldNames) {
        Column = Column.toUpper();
        if (!Column.startsWith(QLatin1Char('[')))
            Column.prepend(QLatin1Char('['));
        if (!Column.endsWith(QLatin1Char(']')))
            Column.append(QLatin1Char(']'));
        Column = MakeUniqueColumnName(FSourceFields, int(Index), Column);
    }
    FReadData[Index].FieldName = Column;
    FSourceFields[Index].FieldName = Column;
    FieldDescs[Index].FieldName = Column;
}

void TDataReader::SetStringFieldDef()
{
    FieldDescs.resize(FReadData.size());
    FSourceFields.resize(FReadData.size());
    for (qsizetype i = 0; i < qsizetype(FReadData.size()); ++i) {
        TTrValue &Value = FReadData[i];
        Value.FieldID = qint32(i);
        Value.ValueIsNull = false;
        FSourceFields[i].FieldName = Value.FieldName;
        TODBCFieldDesc &Desc = FieldDescs[i];
        Desc.FieldNo = qint32(i + 1);
        Desc.FieldName = Value.FieldName;
        Desc.DataType = QStringLiteral("WIDESTRING");
        Desc.Length = 20;
        Desc.Precision = 0;
        Desc.Scale = 0;
    }
}

void TDataReader::SetFirstRecord()
{
    FConnection.FirstRecord = 1;
    FConnection.LastRecord = 0;
    SetFirstRecordInFile();
}

void TDataReader::SetFirstRecordInFile()
{
    FConnection.FirstRecordFile = 1;
    FConnection.LastRecordFile = 0;
}

void TDataReader::SetLastRecord()
{
    if (FLastFile)
        FConnection.LastRecord = 1;
    FConnection.LastRecordFile = 1;
}

void TDataReader::SetMiddleRecord()
{
    FConnection.FirstRecord = 0;
    FConnection.LastRecord = 0;
    FConnection.FirstRecordFile = 0;
    FConnection.LastRecordFile = 0;
}

TDateTime TDataReader::Now() const
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

void TDataReader::Log(const QString &Status, const QString &Message)
{
    if (!FWriteToLog)
        return;
    GLM.Status = Status;
    if (WriteReaderName)
        GLM.MessageText =
            QStringLiteral("Reader:{") + FConnection.Description + QStringLiteral("}\t") + Message;
    else
        GLM.MessageText = Message;
    InternalWriteToLog(GLM);
}

void TDataReader::LogReadFirst(qint64 Count)
{
    LogInformation(QStringLiteral("Read first ") + FormatCount(Count) +
                   QStringLiteral(" records/lines/messages"));
}

void TDataReader::LogCannotOpenSource(const QString &Error)
{
    LogError(QStringLiteral("Cannot open source file ") + FConnection.SourceFile +
             QStringLiteral(" Or file name is empty  ") + Error);
}

void TDataReader::LogRecordCount(qint64 Count)
{
    LogInformation(QStringLiteral("Data Source has: ") + QString::number(Count) +
                   QStringLiteral(" Record(s)"));
}

void TDataReader::LogSourceStatement()
{
    if (FConnection.IsTable)
        LogInformation(QStringLiteral("Source Table: ") + FConnection.Table);
    else
        LogInformation(QStringLiteral("Source Select Statement: ") + FConnection.SelectStatement);
}

} // namespace ferrolin
