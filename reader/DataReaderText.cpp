#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "reader/RowSink.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace ferrolin {

namespace {

constexpr int TextBufferSize = 1048576;

// The line terminator setting as the user typed it; the empty setting stands for the NUL byte.
QString TerminatorName(const QString &Setting)
{
    return Setting.isEmpty() ? QStringLiteral("\"\" (the NUL byte)") : Setting;
}

bool HoldsLineBreak(QStringView Line)
{
    return Line.contains(u'\r') || Line.contains(u'\n') || Line.contains(QChar(u'\0'));
}

} // namespace

void TDataReader::OpenImportFile()
{
    FImportFile = std::make_unique<TzelFileReader>(FConnection.SourceFile, TextBufferSize);
    // Counts beyond the file reader's range mean "all lines", not a negative count.
    FImportFile->SetHeaderLines(int(std::min<quint32>(FConnection.HeaderLines, INT_MAX)));
    FImportFile->SetFooterLines(int(std::min<quint32>(FConnection.FooterLines, INT_MAX)));
    FImportFile->Encoding = FConnection.TextLayout.FileEncoding;
    FImportFile->SetLineTerminator(FConnection.LineTerminator);
    FImportFile->StartReading();
}

void TDataReader::BuildTextFieldDescs()
{
    FieldDescs.assign(FReadData.size(), TODBCFieldDesc());
    for (qsizetype i = 0; i < qsizetype(FReadData.size()); ++i) {
        TODBCFieldDesc &desc = FieldDescs[i];
        desc.FieldNo = qint32(i + 1);
        desc.FieldName = FReadData[i].FieldName;
        desc.DataType = QStringLiteral("WIDESTRING");
        if (i < qsizetype(FSourceFields.size()))
            desc.Length = FSourceFields[i].EndPos - FSourceFields[i].StartPos + 1;
    }
}

void TDataReader::ReadText()
{
    ResetCounters();
    BuildTextFieldDescs();
    try {
        OpenImportFile();
        if (FConnection.TextLayout.Delimited)
            TakeDelimiterAndQuote();
        if (!FConnection.TextLayout.Delimited)
            PReadTextLine = &TDataReader::ParseLineFixedWidth;
        else if (DelimiterL == 0)
            throw EZelError(QStringLiteral("The field delimiter is empty"));
        else if (QuoteL == 0 && DelimiterL == 1)
            PReadTextLine = &TDataReader::ParseLineSingleDelimiter;
        else if (QuoteL == 1 && DelimiterL == 1)
            PReadTextLine = &TDataReader::ParseLineSingleQuote;
        else if (QuoteL == 0)
            PReadTextLine = &TDataReader::ParseLineMultiDelimiter;
        else
            PReadTextLine = &TDataReader::ParseLineQuoted;
    } catch (const EZelError &e) {
        FImportFile.reset();
        Source().LogCannotOpenSource(e.message());
        return;
    }
    if (FReadData.empty()) {
        FImportFile.reset();
        LogError(QStringLiteral("No source fields are defined for ") + FConnection.SourceFile +
                 QStringLiteral(
                     ": add them as columns of the package editor's source grid (\"Add New Column\" or "
                     "\"Set number of fields\"), then name them with \"Set First Line As Field's Names\""));
        return;
    }
    // Also a file that holds nothing but its byte-order mark.
    if (FImportFile->Eof())
        LogWarning(QStringLiteral("The source file is empty: ") + FConnection.SourceFile);

    FStatusInfo.Source = FConnection.SourceFile;
    FStatusInfo.Max = 10000;
    UpdateFilePosition();
    FShortLines = FLongLines = FFirstShortLine = FFirstLongLine = 0;
    try {
        const bool header = FConnection.HeaderLines > 0;
        const bool footer = FConnection.FooterLines > 0;
        if (!FConnection.ReadAllData)
            ReadTextLines<true, true, true>();
        else if (header && footer)
            ReadTextLines<true, true, false>();
        else if (header)
            ReadTextLines<true, false, false>();
        else if (footer)
            ReadTextLines<false, true, false>();
        else
            ReadTextLines<false, false, false>();
    } catch (...) {
        FImportFile.reset();
        throw;
    }
    UpdateFilePosition();
    LogFileWarnings();
    FImportFile.reset();
    LogValueCounts();
    const qint32 count = FCurRecNo;
    FCurRecNo = 0;
    LogInformation(QStringLiteral("Read ") + FormatCount(count) + QStringLiteral(" Line(s)"));
}

// The loop is instantiated per header, footer and limit setting, so a file without them costs no
// tests per line beyond the end of the file and the abort flag.
template<bool SkipHeader, bool SkipFooter, bool Limited>
void TDataReader::ReadTextLines()
{
    TzelFileReader &file = *FImportFile;
    while (!file.Eof() && !AbortExecution) {
        file.ReadLine(FImportLine);
        if (file.IsLastLine())
            SetLastRecord();
        if ((!SkipHeader || !file.IsHeaderLine()) && (!SkipFooter || !file.IsFooterLine()))
            (this->*PReadTextLine)();
        if (Limited && LineLimitReached())
            break;
    }
}

bool TDataReader::LineLimitReached()
{
    if (!RowLimitReached(FConnection, TRowLimit::Records, FCurRecNo))
        return false;
    LogInformation(QStringLiteral("Read first ") + FormatCount(FConnection.NoOfRecordsToRead) +
                   QStringLiteral(" lines"));
    return true;
}

void TDataReader::ParseLineFixedWidth()
{
    SplitFixedWidth(FImportLine, FSourceFields, FReadData);
    ProcessRecord();
}

void TDataReader::ParseLineSingleDelimiter()
{
    CountValues(SplitSingleDelimiter(FImportLine, Delimiter.at(0), FReadData));
    ProcessRecord();
}

void TDataReader::ParseLineSingleQuote()
{
    const TMultilineSplit split =
        SplitQuotedMultiline(FImportLine, Quote.at(0), Delimiter.at(0), FReadData, FNextLine);
    if (split.Unterminated) {
        // The open value swallowed the rest of the data, so the values ran together: the row is
        // rejected with the text it was made of.
        RejectSourceText(
            FImportLine,
            QStringLiteral("the quoted value that starts in line %1 is not closed before the end "
                           "of the data: ")
                    .arg(FImportFile->CurrentLine() - split.LinesJoined) +
                FConnection.SourceFile);
        return;
    }
    CountValues(split.Values);
    ProcessRecord();
}

void TDataReader::ParseLineMultiDelimiter()
{
    CountValues(SplitMultiDelimiter(FImportLine, Delimiter, FReadData));
    ProcessRecord();
}

void TDataReader::ParseLineQuoted()
{
    CountValues(SplitQuoted(FImportLine, Quote, Delimiter, FReadData));
    ProcessRecord();
}

void TDataReader::CountValues(TValueCount Values)
{
    const qsizetype fields = FReadData.size();
    if (Values == fields || FImportLine.isEmpty())
        return;
    const qint64 line = FImportFile ? FImportFile->CurrentLine() : FCurRecNo + 1;
    if (Values < fields) {
        if (FShortLines++ == 0)
            FFirstShortLine = line;
    } else if (FLongLines++ == 0) {
        FFirstLongLine = line;
    }
}

void TDataReader::LogFileWarnings()
{
    const TzelFileReader &file = *FImportFile;
    // A terminator that never occurs makes the whole file one line, which a header would drop.
    if (file.CurrentLine() == 1 && file.LineEnd() == eolEOF && HoldsLineBreak(FImportLine))
        LogWarning(QStringLiteral("The first line of %1 runs to the end of the file: the line terminator %2 "
                                  "does not occur in it")
                       .arg(FConnection.SourceFile, TerminatorName(FConnection.LineTerminator)));
    if (file.FirstInvalidLine() > 0)
        LogWarning(QStringLiteral("%1 holds bytes that are not valid UTF-8, the first in line %2; they were "
                                  "read as the replacement character U+FFFD")
                       .arg(FConnection.SourceFile)
                       .arg(file.FirstInvalidLine()));
}

void TDataReader::LogValueCounts()
{
    const qsizetype fields = FReadData.size();
    if (FShortLines > 0)
        LogWarning(
            QStringLiteral("%1 line(s) held fewer values than the %2 source fields, the first in line %3; "
                           "the missing values are null")
                .arg(FormatCount(FShortLines))
                .arg(fields)
                .arg(FFirstShortLine));
    if (FLongLines > 0)
        LogWarning(
            QStringLiteral("%1 line(s) held more values than the %2 source fields, the first in line %3; "
                           "the extra values were dropped")
                .arg(FormatCount(FLongLines))
                .arg(fields)
                .arg(FFirstLongLine));
}

void TDataReader::ReadApplicationData()
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = FApplicationSourceData.split(lineBreak);
    if (!FApplicationSourceData.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (FApplicationSourceData.isEmpty()) {
        lines.clear();
        if (SampleRows)
            lines << QStringLiteral("Sample data...");
        else
            LogWarning(QStringLiteral("The host application handed over no rows"));
    }
    FConnection.TextLayout.Delimited = true;
    FConnection.TextLayout.Delimiter = QStringLiteral("\t");
    FConnection.TextLayout.Quote = QStringLiteral("\"");
    TakeDelimiterAndQuote();
    ResetCounters();
    BuildTextFieldDescs();
    FStatusInfo.Max = lines.size();
    FShortLines = FLongLines = FFirstShortLine = FFirstLongLine = 0;
    for (qsizetype k = 1; k <= lines.size(); ++k) {
        FImportLine = lines[k - 1];
        FStatusInfo.Position = k;
        if (k == lines.size())
            SetLastRecord();
        CountValues(SplitQuoted(FImportLine, Quote, Delimiter, FReadData));
        ProcessRecord();
        if (LineLimitReached())
            break;
    }
    LogValueCounts();
    const qint32 count = FCurRecNo;
    FCurRecNo = 0;
    LogInformation(QStringLiteral("Read ") + FormatCount(count) + QStringLiteral(" Line(s)"));
}

} // namespace ferrolin
