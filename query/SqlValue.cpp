/*
 * Turns the text of a database value into a typed QVariant according to its value class. SqlValue
 * picks the conversion, and the helpers above it count digits and read dates and times by fixed
 * patterns. A text that does not fit its class, or that a number type could not hold faithfully,
 * comes back unchanged as text, so a failed conversion loses nothing and raises no error.
 */
#include "query/SqlValue.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace ferrolin {

namespace {

// Digits of a decimal number without its sign, leading zeros and the point.
int SignificantDigits(const QString &Text)
{
    int digits = 0;
    bool leading = true;
    for (const QChar c : Text) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            break;
        // Signs and the point are skipped, zeros count only after the first other digit, and the
        // exponent ends the count: "-0.0120" has three digits.
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SS.fraction", then an optional zone (" +02", "Z", "-05:30").
QTime TimeOf(QStringView Text)
{
    static const QRegularExpression time(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?\s*(?:Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = time.match(Text.trimmed().toString());
    if (!m.hasMatch())
        return QTime();
    // The fraction is padded or cut to three digits: "5" gives 500 ms and "123456" gives 123 ms. A
    // zone is accepted by the pattern but not applied, so "12:00+02" stays 12:00.
    const int millis =
        m.capturedView(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    return QTime(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt(), millis);
}

QDate DateOf(QStringView Text)
{
    static const QRegularExpression date(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QRegularExpressionMatch m = date.match(Text.toString());
    // An impossible day such as 2023-02-30 fits the pattern but gives an invalid QDate, which
    // callers test for.
    return m.hasMatch()
               ? QDate(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt())
               : QDate();
}

QVariant DateTimeOf(const QString &Text)
{
    const QString text = Text.trimmed();
    const QStringView day = QStringView(text).left(10);
    const QDate date = DateOf(day);
    if (!date.isValid())
        return QVariant();
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    // A valid date took exactly ten characters and a text of just ten has returned above, so
    // position 10 exists.
    const QChar between = text.at(10);
    if (between != QLatin1Char(' ') && between != QLatin1Char('T'))
        return QVariant();
    const QTime time = TimeOf(QStringView(text).mid(11));
    // UTC serves as a neutral zone: the clock time is kept as written, with no gaps from daylight
    // saving.
    return time.isValid() ? QVariant(QDateTime(date, time, Qt::UTC)) : QVariant();
}

} // namespace

QVariant SqlValue(TDbValueClass Class, const QString &Text)
{
    bool ok = false;
    switch (Class) {
    case TDbValueClass::Integer:
    case TDbValueClass::LargeInt: {
        const qlonglong value = Text.trimmed().toLongLong(&ok);
        if (ok)
            return value;
        break;
    }
    case TDbValueClass::Numeric:
        // A double keeps 15 decimal digits reliably, so "1234567890123456", with 16, stays text.
        if (SignificantDigits(Text) > 15)
            break;
        [[fallthrough]];
    case TDbValueClass::Float: {
        const double value = Text.trimmed().toDouble(&ok);
        // Qt also reads "inf" and "nan" as numbers; those stay text.
        if (ok && std::isfinite(value))
            return value;
        break;
    }
    case TDbValueClass::Boolean: {
        const QString t = Text.trimmed();
        for (const char *yes : {"True", "t", "1", "yes", "y"})
            if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return true;
        for (const char *no : {"False", "f", "0", "no", "n"})
            if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
                return false;
        break;
    }
    case TDbValueClass::Date: {
        // Some servers keep a date with a midnight time.
        const QVariant value = DateTimeOf(Text);
        // Midnight is dropped to leave a plain date, while another time of day is kept as a date
        // with time.
        if (value.isValid())
            return value.toDateTime().time() == QTime(0, 0) ? QVariant(value.toDateTime().date()) : value;
        break;
    }
    case TDbValueClass::Time: {
        const QTime value = TimeOf(Text);
        if (value.isValid())
            return value;
        break;
    }
    case TDbValueClass::DateTime: {
        const QVariant value = DateTimeOf(Text);
        if (value.isValid())
            return value;
        break;
    }
    default:
        break;
    }
    return Text;
}

} // namespace ferrolin
