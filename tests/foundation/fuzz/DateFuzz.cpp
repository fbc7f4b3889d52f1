// The fuzz harness of the date masks' read in place, against the mask's parser
// (support/FuzzDriver.h). One input: a byte that picks a mask (the editor's masks and some others),
// or with its high bit set takes the mask from the input up to the first line feed; a byte that
// picks how the text is decoded (bit 0: UTF-16, else UTF-8); then the text. The read in place must
// give the parser's parts, or decline where the parser raises (or where it is left to it); the
// texts of the parts must be those the writers made before. run-fuzzer.sh beside it builds and runs
// the libFuzzer target without a build tree of Clang.

#include "foundation/ZelException.h"
#include "foundation/ZelToolsDates.h"
#include "support/FuzzDriver.h"

#include <QString>
#include <QStringList>

#include <cstring>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    // Read in place; refused by the parser; left to the parser and taken by it.
    long long ReadInPlace = 0;
    long long Refused = 0;
    long long LeftToParser = 0;
} Tally;

const QStringList &Masks()
{
    static const QStringList masks =
        DateMaskList().split(QLatin1Char(',')) + QStringList{"YYYY-MM-DD",
                                                             "HH:NN",
                                                             "HH:NN:SS",
                                                             "HH:NN:SS.FFF",
                                                             "YYYY",
                                                             "YYYYY-MM-DD",
                                                             "DD/MM/YYYY HH:NN",
                                                             "YYYY-MM-DD HH:NN:SS.FFFF",
                                                             "HHNN",
                                                             "YY-MM-DD",
                                                             "MM",
                                                             "DDMM",
                                                             "YYYYMMDDHHNNSSFFF"};
    return masks;
}

// The texts the writers made of the parts before (QString::arg), as the reference.
QString ReferenceText(const TSQLTimeStamp &Value, TTimeStampForm Form)
{
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(Value.Year, 4, 10, QLatin1Char('0'))
                             .arg(Value.Month, 2, 10, QLatin1Char('0'))
                             .arg(Value.Day, 2, 10, QLatin1Char('0'));
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(Value.Hour, 2, 10, QLatin1Char('0'))
                             .arg(Value.Minute, 2, 10, QLatin1Char('0'))
                             .arg(Value.Second, 2, 10, QLatin1Char('0'))
                             .arg(Value.Fraction % 1000, 3, 10, QLatin1Char('0'));
    return Form == TTimeStampForm::Date   ? date
           : Form == TTimeStampForm::Time ? time
                                          : date + QLatin1Char(' ') + time;
}

void CheckTexts(const TSQLTimeStamp &Value)
{
    for (const TTimeStampForm form : {TTimeStampForm::Date, TTimeStampForm::Time, TTimeStampForm::DateTime}) {
        QChar text[TimeStampTextRoom];
        const qsizetype length = TimeStampText(Value, form, text);
        FuzzCheck(length <= TimeStampTextRoom && QString(text, length) == ReferenceText(Value, form),
                  "a time stamp's text differs from the writers' former text");
    }
}

// Fixed date settings (English, the current year 2026).
void Start()
{
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
}

// Dates and times of every mask the editor offers, valid and not.
std::vector<QByteArray> Seeds()
{
    const char *const texts[] = {"2023-02-28",
                                 "2023-02-29",
                                 "2024-02-29",
                                 " 2023-01-05",
                                 "28/02/2023",
                                 "29/02/2023 10:20:30.123",
                                 "01/02/50 23:59:59",
                                 "010250",
                                 "20231231",
                                 "2023-02-28 10:20:30.123",
                                 "10:20",
                                 "24:00",
                                 "00:00:00",
                                 "12/31/2020 11:59:59 PM",
                                 "31-DEC-99",
                                 "\t2023x01y05 and more"};
    std::vector<QByteArray> seeds;
    for (int m = 0; m < Masks().size(); ++m) {
        for (const char *text : texts)
            seeds.push_back(QByteArray(1, char(m)) + '\0' + text);
    }
    seeds.push_back(QByteArray("\x80YYYY.MM.DD HH\n\0", 16) + "2020.01.02 03");
    const QString wide = QStringLiteral("\u00a0\u20032023-01-05\U0001F600");
    seeds.push_back(QByteArray("\0\1", 2) +
                    QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2));
    return seeds;
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_dates",
    .Busy = "the date read",
    .Seeds = &Seeds,
    .Start = &Start,
    .Counts = {{"read in place", &Tally.ReadInPlace},
               {"refused by the mask's parser", &Tally.Refused},
               {"left to it", &Tally.LeftToParser}},
    .Checks = "gave other parts than the mask's parser or other texts than the writers"};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 2)
        return 0;
    const char *data = reinterpret_cast<const char *>(Data);
    size_t at = 1;
    QString mask;
    if ((Data[0] & 0x80) != 0) {
        const void *end = std::memchr(data + 1, '\n', Size - 1);
        const size_t length = end ? size_t(static_cast<const char *>(end) - data) - 1 : Size - 1;
        mask = QString::fromLatin1(data + 1, qsizetype(length));
        at = 1 + length + (end ? 1 : 0);
    } else {
        mask = Masks().at(Data[0] % Masks().size());
    }
    if (at >= Size)
        return 0;
    const bool utf16 = (Data[at++] & 1) != 0;
    QString text;
    if (utf16) {
        // Every unit as it stands, unpaired surrogates too.
        text = QString(qsizetype(Size - at) / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data + at, size_t(text.size()) * 2);
    } else {
        text = QString::fromUtf8(data + at, qsizetype(Size - at));
    }

    TZELFieldDef field;
    field.Format = mask;
    const TFormatStrToDate2 parser = SelectDateParser(field);
    const TFixedDateLayout layout = FixedDateLayoutOf(field, parser);
    QString parsed = text;
    bool raised = false;
    try {
        parser(parsed, field);
    } catch (const EZelError &) {
        raised = true;
    }
    TSQLTimeStamp value;
    value.Year = 7;
    if (ReadFixedDate(text, layout, value)) {
        ++Tally.ReadInPlace;
        FuzzCheck(!raised, "read in place a text that the parser refuses");
        FuzzCheck(value == field.TimeStampValue, "read in place other parts than the parser");
    } else {
        FuzzCheck(value.Year == 7 && value.Month == 0, "a text that was not read in place changed the parts");
        if (raised) {
            ++Tally.Refused;
        } else {
            ++Tally.LeftToParser;
            qsizetype first = 0;
            while (first < text.size() && (text.at(first) == QLatin1Char(' ') ||
                                           (text.at(first).unicode() >= 9 && text.at(first).unicode() <= 13)))
                ++first;
            FuzzCheck(layout.Kind == TFixedDateLayout::None ||
                          (first < text.size() && text.at(first).unicode() >= 0x80),
                      "left to the parser a text that it takes");
        }
    }
    if (!raised)
        CheckTexts(field.TimeStampValue);
    // Any parts, not only those of a calendar.
    if (Size - at >= 14) {
        TSQLTimeStamp any;
        quint16 parts[7];
        std::memcpy(parts, data + at, sizeof parts);
        any.Year = parts[0];
        any.Month = parts[1];
        any.Day = parts[2];
        any.Hour = parts[3];
        any.Minute = parts[4];
        any.Second = parts[5];
        any.Fraction = quint32(parts[6]) * 65537u;
        CheckTexts(any);
    }
    return 0;
}
