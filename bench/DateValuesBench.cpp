// Dates per second of a field with the mask YYYY-MM-DD (and one with a time), from the text to the
// text the database targets take: through the mask's parser on a copy of the text with the
// writers' former QString::arg texts, and read in place (ReadFixedDate) with TimeStampText.

#include "foundation/ZelToolsDates.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace ferrolin;

namespace {

// Makes 1000 texts in the shape MaskOf describes. The day stops at 28, so each text is a date that
// exists, February included. For i = 59 the month is 1 + 11 = 12 and the day 1 + 3 = 4, which
// gives 2023-12-04, and with a time 2023-12-04 10:59:30.125.
QStringList Texts(bool WithTime)
{
    QStringList texts;
    for (int i = 0; i < 1000; ++i)
        texts << QStringLiteral("2023-%1-%2%3")
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(WithTime ? QStringLiteral(" 10:%1:30.125").arg(i % 60, 2, 10, QLatin1Char('0'))
                                   : QString());
    return texts;
}

// Has to match Texts character for character: 10 characters without a time, 23 with one. A change
// of either shape needs the same change in the other.
const char *MaskOf(bool WithTime)
{
    return WithTime ? "YYYY-MM-DD HH:NN:SS.FFF" : "YYYY-MM-DD";
}

void ParserAndArgTexts(benchmark::State &State, bool WithTime)
{
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    const QStringList texts = Texts(WithTime);
    TZELFieldDef field;
    field.Format = QString::fromLatin1(MaskOf(WithTime));
    // Chosen once from the field's mask before the timed loop, so the figure holds only parsing
    // and formatting.
    const TFormatStrToDate2 parser = SelectDateParser(field);
    for (auto _ : State) {
        for (const QString &text : texts) {
            // A copied QString shares its characters until one side is written to, so texts stays
            // the same for the next iteration whatever happens to value.
            QString value = text;
            parser(value, field);
            const TSQLTimeStamp &t = field.TimeStampValue;
            QString out = QStringLiteral("%1-%2-%3")
                              .arg(t.Year, 4, 10, QLatin1Char('0'))
                              .arg(t.Month, 2, 10, QLatin1Char('0'))
                              .arg(t.Day, 2, 10, QLatin1Char('0'));
            // arg pads to a width but does not cut, so the remainder keeps Fraction to three
            // digits; a Fraction of 5 becomes 005.
            if (WithTime)
                out += QLatin1Char(' ') + QStringLiteral("%1:%2:%3.%4")
                                              .arg(t.Hour, 2, 10, QLatin1Char('0'))
                                              .arg(t.Minute, 2, 10, QLatin1Char('0'))
                                              .arg(t.Second, 2, 10, QLatin1Char('0'))
                                              .arg(t.Fraction % 1000, 3, 10, QLatin1Char('0'));
            benchmark::DoNotOptimize(out);
        }
    }
    State.SetItemsProcessed(State.iterations() * texts.size());
}

void ReadInPlace(benchmark::State &State, bool WithTime)
{
    InitDateSettings(TFormatSettings::fixedEnglish(), 2026);
    const QStringList texts = Texts(WithTime);
    TZELFieldDef field;
    field.Format = QString::fromLatin1(MaskOf(WithTime));
    const TFixedDateLayout layout = FixedDateLayoutOf(field, SelectDateParser(field));
    const TTimeStampForm form = WithTime ? TTimeStampForm::DateTime : TTimeStampForm::Date;
    for (auto _ : State) {
        for (const QString &text : texts) {
            TSQLTimeStamp value;
            if (!ReadFixedDate(text, layout, value))
                State.SkipWithError("a date was not read in place");
            QChar out[TimeStampTextRoom];
            benchmark::DoNotOptimize(TimeStampText(value, form, out));
            // The text is written into the local array, so this second call is what marks the
            // characters themselves as used.
            benchmark::DoNotOptimize(out);
        }
    }
    // Counts texts, not iterations: one iteration adds 1000 items.
    State.SetItemsProcessed(State.iterations() * texts.size());
}

} // namespace

BENCHMARK_CAPTURE(ParserAndArgTexts, Date, false);
BENCHMARK_CAPTURE(ReadInPlace, Date, false);
BENCHMARK_CAPTURE(ParserAndArgTexts, DateTime, true);
BENCHMARK_CAPTURE(ReadInPlace, DateTime, true);
BENCHMARK_MAIN();
