/*
 * Sets up a reader and keeps the state that its read routines share. SetConnection and
 * SetSourceFields fill the configuration, the field list and the row before a read; every change
 * of the connection type or of the reader's own kinds picks the source kind entry again. Client
 * objects are kept by type in the order of their creation and are closed separately from being
 * destroyed. The record flags, the counters and the held row originals also live here, for the
 * delivery code to use row by row.
 */
#include "reader/DataReader.h"
#include "reader/DataReaderSource.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsFiles.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"

#include <QDateTime>

namespace ferrolin {

namespace {

// Keywords become their characters. A typed delimiter that the 8-bit code page cannot express
// stays as typed instead of turning into "?".
QString DecodeDelimiter(const QString &Typed)
{
    QString text = Typed;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    // Only this test sees the text without its trailing blanks; the keyword lookup below gets
    // Typed with them. A delimiter made of blanks alone is empty here, so it skips the test and
    // reaches the lookup unchanged.
    QByteArray ansi;
    if (!text.isEmpty() && !TryStringToAnsi(text, ansi))
        return text;
    return AnsiToString(DelimiterFromKeyword(Typed));
}

} // namespace

TDataReader::TDataReader()
    : FSourceView(std::make_unique<TSourceView>(*this))
{
    ChooseSourceKind();
    GLM.ObjectType = QStringLiteral("Reader");
    OnReplaceVariables = [this](const QString &Value) { return LocalReplaceVariables(Value); };
}

TDataReader::~TDataReader()
{
    // Every connection closes while all the client objects still exist, since one family may
    // depend on another.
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

TSourceRead &TDataReader::Source()
{
    return *FSourceView;
}

void TDataReader::UseSourceKind(const TSourceKind &Kind)
{
    FOwnKinds.insert_or_assign(Kind.Kind, Kind);
    ChooseSourceKind();
}

void TDataReader::ChooseSourceKind()
{
    // The reader's own entry wins over the table's. FSourceKind may point into FOwnKinds, which is
    // sound because a std::map does not move its entries when others are added.
    const auto own = FOwnKinds.find(FConnection.ConnectionType);
    FSourceKind = own != FOwnKinds.end() ? &own->second : &SourceKindOf(FConnection.ConnectionType);
}

void TDataReader::CloseConnections()
{
    for (TClientSlot &slot : FClients)
        slot.Client->Close();
}

TSourceClient *TDataReader::FindClient(std::type_index Type)
{
    for (TClientSlot &slot : FClients) {
        if (slot.Type == Type)
            return slot.Client.get();
    }
    return nullptr;
}

TSourceClient &TDataReader::AddClient(std::type_index Type, std::unique_ptr<TSourceClient> Client)
{
    // No check for a slot of the same type: FindClient returns the first match, so a second one
    // would stay hidden. The returned reference outlives a growing vector because the client
    // itself is on the heap.
    FClients.push_back({Type, std::move(Client)});
    return *FClients.back().Client;
}

void TDataReader::ReleaseClient(std::type_index Type)
{
    for (auto slot = FClients.begin(); slot != FClients.end(); ++slot) {
        if (slot->Type == Type) {
            slot->Client->Close();
            // Erasing invalidates the loop's iterator, so the method has to return at once.
            FClients.erase(slot);
            return;
        }
    }
}

void TDataReader::HoldOriginals(std::unique_ptr<TRowOriginals> Originals)
{
    ReleaseOriginals();
    FOriginals = std::move(Originals);
}

void TDataReader::RowsFinal(qint32 RecordNo)
{
    // Row numbers start at 1; 0 stands for a row without a number.
    if (FOriginals && RecordNo > 0)
        FOriginals->FinalUpTo(RecordNo);
}

void TDataReader::ReturnRow(qint32 RecordNo)
{
    if (FOriginals && RecordNo > 0)
        FOriginals->Return(RecordNo);
}

void TDataReader::ReleaseOriginals()
{
    // The member is emptied before Close runs, so a repeated call finds nothing to release.
    const std::unique_ptr<TRowOriginals> originals = std::move(FOriginals);
    if (!originals)
        return;
    if (const QString problem = originals->Close(); !problem.isEmpty())
        LogWarning(problem);
}

void TDataReader::SetConnection(const TReaderConnection &Value)
{
    FConnection = Value;
    // Variables are replaced before the delimiters are decoded, so a variable may yield a
    // delimiter keyword. TakeDelimiterAndQuote then needs the decoded result.
    if (OnReplaceVariables)
        ReplaceReaderTexts(FConnection, OnReplaceVariables);
    FConnection.RDelimiter = DecodeDelimiter(FConnection.RDelimiter);
    FConnection.TextLayout.Delimiter = DecodeDelimiter(FConnection.TextLayout.Delimiter);
    TakeDelimiterAndQuote();
    ReadFiles = FConnection.ReadFileContent;
    CountNumberOfRecords = FConnection.CountRecords;
    ChooseSourceKind();
}

void TDataReader::TakeDelimiterAndQuote()
{
    Delimiter = FConnection.TextLayout.Delimiter;
    DelimiterL = qint32(Delimiter.size());
    Quote = FConnection.TextLayout.Quote.trimmed();
    QuoteL = qint32(Quote.size());
    // The mark that ends a quoted value: quote " and delimiter ; give "; with a length of 2.
    LFQuoteDelimiter = Quote + Delimiter;
    LQuoteDelimiter = QuoteL + DelimiterL;
}

void TDataReader::SetSourceFields(const TFieldMaps &Value)
{
    // The names are kept as given, before they are made unique below, because MatchFieldColumns
    // looks for these in the source.
    FGivenFieldNames.clear();
    for (const TFieldMap &field : Value)
        FGivenFieldNames << field.FieldName;
    FFieldsMatched = false;
    FSourceFields = Value;
    FReadData.resize(FSourceFields.size());
    for (qsizetype i = 0; i < qsizetype(FSourceFields.size()); ++i) {
        TFieldMap &field = FSourceFields[i];
        const QString name =
            FKeepFieldNames ? field.FieldName : MakeUniqueColumnName(FSourceFields, int(i), field.FieldName);
        field.FieldName = name;
        // Both positions are inclusive: 5 to 9 is a length of 5.
        field.Length = field.EndPos - field.StartPos + 1;
        FReadData[i].FieldName = name;
        FReadData[i].FieldID = qint32(i + 1);
    }
}

void TDataReader::SetArraysLength(qsizetype Count)
{
    // New columns void the earlier match, so the next DeliveredRow matches the fields again.
    FFieldsMatched = false;
    FReadData.resize(Count);
    FSourceFields.resize(Count);
    FieldDescs.resize(Count);
}

void TDataReader::ResetArrays()
{
    FFieldsMatched = false;
    FReadData.clear();
    FSourceFields.clear();
    FieldDescs.clear();
}

void TDataReader::ResetCounters()
{
    // The totals FRecords and FRejectedRecords are not reset here.
    FCurRecNo = 0;
    FBRecNo = 0;
    FBRejectedRecNo = 0;
    FStatusInfo.Position = 0;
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
    // The last row of each file sets LastRecordFile, but only that of the last file also ends the
    // whole read.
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

void TDataReader::LogSourceStatement()
{
    if (FConnection.IsTable)
        LogInformation(QStringLiteral("Source Table: ") + FConnection.Table);
    else
        LogInformation(QStringLiteral("Source Select Statement: ") + FConnection.SelectStatement);
}

} // namespace ferrolin
