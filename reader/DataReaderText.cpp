/*
 * Reads delimited or fixed-width text, from a file or handed over by the host application, and
 * delivers it row by row. For a file, ReadText opens it, picks the way to split lines and lets
 * TTextReadAhead split them, while ReadTextLines and DeliverTextLine fill FReadData and call
 * ProcessRecord. Application data is split in place with SplitQuoted. Both paths share the
 * counters of short and long lines, which are reset before the first row and logged after the
 * last.
 */
#include "reader/DataReader.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "reader/RowSink.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <thread>

namespace ferrolin {

namespace {

// One mebibyte (1024 * 1024), handed to the file reader as its buffer size.
constexpr int TextBufferSize = 1048576;

// The line terminator setting as the user typed it; the empty setting stands for the NUL byte.
QString TerminatorName(const QString &Setting)
{
    return Setting.isEmpty() ? QStringLiteral("\"\" (the NUL byte)") : Setting;
}

// A NUL counts as a break too, since it is what the empty terminator setting stands for.
bool HoldsLineBreak(QStringView Line)
{
    return Line.contains(u'\r') || Line.contains(u'\n') || Line.contains(QChar(u'\0'));
}

} // namespace

// The limits, encoding and terminator are set before StartReading, so that reading begins with
// them in place. An EZelError raised here is caught by ReadText, which drops the file reader.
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

// Rebuilds the descriptions from the row's current fields, discarding the old ones. The positions
// are inclusive, so a field from 11 to 20 gets 20 - 11 + 1 = 10 as its length; a field without a
// source field entry keeps the default length.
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

// Fixed width uses the source fields' positions and leaves delimiter and quote untouched. For
// delimited text, the lengths of both decide the kind: ";" without a quote gives SingleDelimiter,
// "||" without one MultiDelimiter, "," with a one-character quote SingleQuote, and a longer
// delimiter or quote Quoted.
TTextSplitting TDataReader::ChooseTextSplitting()
{
    TTextSplitting splitting;
    if (!FConnection.TextLayout.Delimited) {
        splitting.Kind = TTextSplit::FixedWidth;
        splitting.Fields = FSourceFields;
        return splitting;
    }
    // Must come first: the checks below use DelimiterL and QuoteL, which belong to the delimiter
    // and quote taken here.
    TakeDelimiterAndQuote();
    if (DelimiterL == 0)
        throw EZelError(QStringLiteral("The field delimiter is empty"));
    if (QuoteL == 0)
        splitting.Kind = DelimiterL == 1 ? TTextSplit::SingleDelimiter : TTextSplit::MultiDelimiter;
    else
        splitting.Kind = QuoteL == 1 && DelimiterL == 1 ? TTextSplit::SingleQuote : TTextSplit::Quoted;
    splitting.Delimiter = Delimiter;
    splitting.Quote = Quote;
    return splitting;
}

void TDataReader::ReadText()
{
    ResetCounters();
    BuildTextFieldDescs();
    TTextSplitting splitting;
    try {
        OpenImportFile();
        splitting = ChooseTextSplitting();
    } catch (const EZelError &e) {
        // A source that cannot be opened, or an empty delimiter, is logged and ends this file
        // only; the exception does not leave ReadText.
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

    // A copy of the file's state, because the file itself may be read ahead of the row being
    // delivered. Each delivered line replaces it, so line numbers in messages fit that row.
    FImportState = TTextFileState::Of(*FImportFile);
    FOneLineHoldsBreaks = false;
    FStatusInfo.Source = FConnection.SourceFile;
    FStatusInfo.Max = 10000;
    UpdateFilePosition();
    FShortLines = FLongLines = FFirstShortLine = FFirstLongLine = 0;
    try {
        // A second processor makes reading the next lines overlap the delivery of the rows.
        const bool ownThread =
            FImportFile->Size() >= TextThreadFrom && std::thread::hardware_concurrency() > 1;
        // Declared inside the try block so that it is destroyed before FImportFile is reset, both
        // on the normal path and when an exception unwinds. It works on the file by reference and
        // must not outlive it.
        TTextReadAhead lines(*FImportFile, splitting, FReadData, ownThread);
        ReadTextLines(lines);
    } catch (...) {
        FImportFile.reset();
        throw;
    }
    UpdateFilePosition();
    LogFileWarnings();
    FImportFile.reset();
    LogValueCounts();
    // The count is saved before FCurRecNo goes back to zero, as the closing log line still needs
    // it.
    const qint32 count = FCurRecNo;
    FCurRecNo = 0;
    LogInformation(QStringLiteral("Read ") + FormatCount(count) + QStringLiteral(" Line(s)"));
}

// Ends when the lines run out, the read is aborted or the record limit is reached. The line
// belongs to the read-ahead, so it is released only after DeliverTextLine has finished with it,
// and before the limit can end the loop.
void TDataReader::ReadTextLines(TTextReadAhead &Lines)
{
    const bool limited = !FConnection.ReadAllData;
    while (!AbortExecution) {
        const TTextLine *line = Lines.Next();
        if (!line)
            break;
        DeliverTextLine(*line);
        Lines.Release();
        if (limited && LineLimitReached())
            break;
    }
}

// Turns one line of the read-ahead into a delivered row, a rejected row or an error. The state is
// taken over before anything else, since the progress, the messages and CountValues rely on it.
void TDataReader::DeliverTextLine(const TTextLine &Line)
{
    FImportState = Line.State;
    // Only a file read as one line is looked at for line breaks (LogFileWarnings).
    if (Line.State.Line == 1)
        FOneLineHoldsBreaks = Line.State.LineEnd == eolEOF && HoldsLineBreak(Line.Text);
    // The flag has to be set before ProcessRecord, so that the last row goes out marked as such.
    if (Line.Last)
        SetLastRecord();
    // The progress moves with the lines a quoted value took.
    if (Line.LinesJoined > 0)
        UpdateFilePosition();
    // A failure met while reading ahead travels with its line and is raised here, after the rows
    // before it were delivered. ReadText then drops the file and passes the exception on.
    if (Line.Error)
        std::rethrow_exception(Line.Error);
    if (Line.Skipped)
        return;
    Line.CopyRowTo(FReadData);
    if (Line.Unterminated) {
        // The open value swallowed the rest of the data, so the values ran together: the row is
        // rejected with the text it was made of.
        RejectSourceText(
            Line.Text, QStringLiteral("the quoted value that starts in line %1 is not closed before the end "
                                      "of the data: ")
                               .arg(FImportState.Line - Line.LinesJoined) +
                           FConnection.SourceFile);
        return;
    }
    CountValues(Line.Values, Line.Text);
    ProcessRecord();
}

bool TDataReader::LineLimitReached()
{
    if (!RowLimitReached(FConnection, TRowLimit::Records, FCurRecNo))
        return false;
    LogInformation(QStringLiteral("Read first ") + FormatCount(FConnection.NoOfRecordsToRead) +
                   QStringLiteral(" lines"));
    return true;
}

// Notes a line whose number of values differs from the number of fields; an empty line is not
// counted. With 5 fields, 3 values make a short line and 7 a long one. The row itself is not
// changed.
void TDataReader::CountValues(TValueCount Values, const QString &Line)
{
    const qsizetype fields = FReadData.size();
    if (Values == fields || Line.isEmpty())
        return;
    // Application data has no open file, so the row's number stands in for the line: FCurRecNo is
    // still that of the row before, as the count runs ahead of ProcessRecord.
    const qint64 line = FImportFile ? FImportState.Line : FCurRecNo + 1;
    if (Values < fields) {
        // The test sees the counter before it is raised, so only the first such line is
        // remembered.
        if (FShortLines++ == 0)
            FFirstShortLine = line;
    } else if (FLongLines++ == 0) {
        FFirstLongLine = line;
    }
}

void TDataReader::LogFileWarnings()
{
    // As the file stood after the line delivered last.
    const TTextFileState &file = FImportState;
    // A terminator that never occurs makes the whole file one line, which a header would drop.
    if (file.Line == 1 && FOneLineHoldsBreaks)
        LogWarning(QStringLiteral("The first line of %1 runs to the end of the file: the line terminator %2 "
                                  "does not occur in it")
                       .arg(FConnection.SourceFile, TerminatorName(FConnection.LineTerminator)));
    if (file.FirstInvalidLine > 0)
        LogWarning(QStringLiteral("%1 holds bytes that are not valid UTF-8, the first in line %2; they were "
                                  "read as the replacement character U+FFFD")
                       .arg(FConnection.SourceFile)
                       .arg(file.FirstInvalidLine));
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

// Reads FApplicationSourceData as tab-delimited lines with double quotes. Without data it delivers
// one sample row if SampleRows is set, otherwise it warns and delivers none.
void TDataReader::ReadApplicationData()
{
    // The pair stands first in the pattern so that a CR LF counts as one break, not as two with an
    // empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = FApplicationSourceData.split(lineBreak);
    // A closing line break leaves an empty last part: "a\nb\n" splits into "a", "b" and "", and
    // the last is dropped. Empty lines further up stay rows.
    if (!FApplicationSourceData.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (FApplicationSourceData.isEmpty()) {
        lines.clear();
        if (SampleRows)
            lines << QStringLiteral("Sample data...");
        else
            LogWarning(QStringLiteral("The host application handed over no rows"));
    }
    // This overwrites the connection's own text layout and must precede TakeDelimiterAndQuote,
    // which supplies the Delimiter and Quote used by SplitQuoted below.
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
        CountValues(SplitQuoted(FImportLine, Quote, Delimiter, FReadData), FImportLine);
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
