/*
 * Turns the values noted down for a batch into the bytes of a COPY, in text or binary format. The
 * constructor readies the batch; Encode then replays the recorded calls in order, through
 * StartRow, MoveTo and the setters, and EndRow either keeps the row's bytes or cuts them off again
 * and notes a refusal. Encode can stop between two rows and be called again, so sending can start
 * before the whole batch is encoded. The row being built is held in FRowStart, FNextColumn and
 * FRowError, and cells must arrive in rising column order. The parsers at the top read a value's
 * text and yield the numbers or bytes of its binary form.
 */
#include "platform/dbaccess/DbPostgresCopyEncoder.h"

#include "foundation/ZelAssert.h"
#include "platform/dbaccess/DbText.h"

#include <QVarLengthArray>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <limits>

namespace ferrolin {

namespace {

using TEncoding = TPgCopyEncoding;

// A bytea value in the escape form, as the server reads it from text: "\\" is one backslash, a
// backslash and three octal digits one byte, every other character its UTF-8 bytes. False for
// any other backslash (the server refuses it).
bool PutByteaEscaped(TZelGrowBuffer<char> &Out, QStringView Value)
{
    // Text without a backslash needs no decoding and is copied in one go; otherwise the loop
    // starts at the first backslash found here.
    const qsizetype backslash = Value.indexOf(QLatin1Char('\\'));
    if (backslash < 0) {
        AppendUtf8(Out, Value);
        return true;
    }
    AppendUtf8(Out, Value.left(backslash));
    const auto octal = [](QChar C, char Highest) {
        return C >= QLatin1Char('0') && C <= QLatin1Char(Highest);
    };
    // Plain stretches are copied whole up to the next backslash. The first octal digit may be 3 at
    // most, so that the value fits one byte: "\101" gives (1 << 6) | (0 << 3) | 1 = 65, the letter
    // A.
    for (qsizetype i = backslash; i < Value.size();) {
        if (Value[i] != QLatin1Char('\\')) {
            const qsizetype next = Value.indexOf(QLatin1Char('\\'), i);
            const qsizetype end = next < 0 ? Value.size() : next;
            AppendUtf8(Out, Value.mid(i, end - i));
            i = end;
        } else if (i + 1 < Value.size() && Value[i + 1] == QLatin1Char('\\')) {
            Out.Append('\\');
            i += 2;
        } else if (i + 3 < Value.size() && octal(Value[i + 1], '3') && octal(Value[i + 2], '7') &&
                   octal(Value[i + 3], '7')) {
            Out.Append(char(((Value[i + 1].unicode() - '0') << 6) | ((Value[i + 2].unicode() - '0') << 3) |
                            (Value[i + 3].unicode() - '0')));
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// T sets the width on the wire, so callers name it: a bare 0 would be an int and write four bytes
// where the format wants two. Room gives space at the end of the buffer, and only SetEnd makes the
// bytes part of it.
template<typename T>
void PutBigEndian(TZelGrowBuffer<char> &Out, T Value)
{
    char *to = Out.Room(sizeof(T));
    qToBigEndian(Value, to);
    Out.SetEnd(to + sizeof(T));
}

// Worded as the server words its own refusal, so a row refused here reads like one refused there.
// Both arguments go into a single arg call, which keeps a "%1" inside the value from being taken
// for a placeholder.
QString SyntaxError(const char *Type, QStringView Value)
{
    return QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(QLatin1String(Type), Value);
}

// "YYYY-MM-DD" at the start of Text: days since 2000-01-01; the rest after the date in Rest.
bool ParseDate(QStringView Text, qint64 &Days, QStringView &Rest)
{
    int parts[3] = {0, 0, 0};
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        const qsizetype start = i;
        // At most six digits are taken per part, which keeps the sum far inside an int; a seventh
        // digit in the year or month then fails the separator test below.
        while (i < Text.size() && Text.at(i).isDigit() && i - start < 6)
            parts[p] = parts[p] * 10 + Text.at(i++).digitValue();
        if (i == start)
            return false;
        if (p < 2) {
            if (i >= Text.size() || (Text.at(i) != QLatin1Char('-') && Text.at(i) != QLatin1Char('/')))
                return false;
            ++i;
        }
    }
    if (!PgCopyDays(parts[0], parts[1], parts[2], Days))
        return false;
    Rest = Text.mid(i);
    return true;
}

// "HH:MM[:SS[.ffffff]]": microseconds since midnight; nothing may follow.
bool ParseTime(QStringView Text, qint64 &Micros)
{
    int parts[3] = {0, 0, 0};
    qsizetype i = 0;
    int count = 0;
    for (int p = 0; p < 3 && i < Text.size(); ++p) {
        const qsizetype start = i;
        while (i < Text.size() && Text.at(i).isDigit() && i - start < 2)
            parts[p] = parts[p] * 10 + Text.at(i++).digitValue();
        // A part without a digit fails, so a separator must be followed by a number.
        if (i == start)
            return false;
        ++count;
        if (p < 2 && i < Text.size() && Text.at(i) == QLatin1Char(':'))
            ++i;
        else
            break;
    }
    // Hours and minutes are required, seconds are not. Hour 24 and second 60 pass, and the sum
    // below simply carries them over: "23:59:60" comes out as 86400000000, the end of the day.
    if (count < 2 || parts[0] > 24 || parts[1] > 59 || parts[2] > 60)
        return false;
    qint64 fraction = 0;
    if (i < Text.size() && Text.at(i) == QLatin1Char('.')) {
        ++i;
        int digits = 0;
        while (i < Text.size() && Text.at(i).isDigit()) {
            if (digits < 6) {
                fraction = fraction * 10 + Text.at(i).digitValue();
                ++digits;
            }
            ++i;
        }
        // Scales a short fraction up to microseconds: in "09:05:07.25" two digits give 25, four
        // more steps make it 250000, and the whole time is 32707250000.
        while (digits++ < 6)
            fraction *= 10;
    }
    if (i != Text.size())
        return false;
    Micros = ((parts[0] * 60LL + parts[1]) * 60LL + parts[2]) * 1000000LL + fraction;
    return true;
}

// False for text that is no number, for one beyond 64 bits and for one outside Min .. Max, so the
// callers can narrow the value without losing bits. Value is overwritten even on failure and
// counts only when the result is true.
bool ParseInteger(QStringView Text, qint64 Min, qint64 Max, qint64 &Value)
{
    bool ok = false;
    Value = Text.trimmed().toLongLong(&ok);
    return ok && Value >= Min && Value <= Max;
}

// A number in the C form ("-1.5", "2E-7", "inf", "nan"), read without the locale machinery of
// QString::toDouble, which costs more than the rest of a row.
bool ParseDouble(QStringView Text, double &Value)
{
    // from_chars takes no plus sign.
    if (Text.startsWith(QLatin1Char('+')))
        Text = Text.sliced(1);
    if (Text.isEmpty() || Text.startsWith(QLatin1Char('+')))
        return false;
    QVarLengthArray<char, 64> ascii;
    for (const QChar c : Text) {
        // Refused before the narrowing to char, which keeps only the low byte: U+0131 would
        // otherwise turn into the digit 1.
        if (c.unicode() >= 128)
            return false;
        ascii.append(char(c.unicode()));
    }
    const char *end = ascii.constData() + ascii.size();
    // from_chars stops at the first character it cannot use and still reports success, so the end
    // pointer is compared too: "1.5x" fails there. A number too large for a double fails through
    // ec.
    const auto parsed = std::from_chars(ascii.constData(), end, Value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

// NUMERIC's binary form: base-10000 digits with a weight, a sign and the display scale.
bool EncodeNumeric(QStringView Value, TZelGrowBuffer<char> &Out)
{
    const QStringView text = Value.trimmed();
    if (text.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
        // NaN has no groups; the sign field alone marks it.
        PutBigEndian<qint16>(Out, 0);
        PutBigEndian<qint16>(Out, 0);
        PutBigEndian<quint16>(Out, 0xC000);
        PutBigEndian<qint16>(Out, 0);
        return true;
    }
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    // The digits are gathered without the point, and IntegerDigits remembers where it stood, so an
    // exponent only has to move that position.
    QByteArray digits;
    qsizetype integerDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            digits.append(static_cast<char>(c.unicode()));
            if (!point)
                ++integerDigits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return false;
    qint64 exponent = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        bool ok = false;
        exponent = text.mid(i + 1).toLongLong(&ok);
        // The bound also limits the zeros that the padding below adds for an exponent to about a
        // thousand.
        if (!ok || std::llabs(exponent) > 1000)
            return false;
        i = text.size();
    }
    if (i != text.size())
        return false;
    const qsizetype fractionDigits = digits.size() - integerDigits;
    // The count of decimals to show, taken before the padding so that its zeros are not counted:
    // "1.50" keeps 2, "1.5e-3" gets 1 + 3 = 4, and "1.5e3" gets 0, not a negative number.
    const int displayScale = static_cast<int>(qMax<qint64>(0, fractionDigits - exponent));
    // The digits with the decimal point after IntegerDigits of them, padded with zeros so that the
    // point falls on a boundary of the groups of four.
    integerDigits += exponent;
    // The point lies left of the first digit, so zeros fill the gap: "5e-3" has IntegerDigits 1 -
    // 3 = -2 and becomes "005" with the point in front. Its one group is then 0050 with weight -1,
    // and 50 / 10000 is 0.005.
    if (integerDigits < 0) {
        digits.prepend(QByteArray(-integerDigits, '0'));
        integerDigits = 0;
    }
    if (integerDigits > digits.size())
        digits.append(QByteArray(integerDigits - digits.size(), '0'));
    // The outer remainder turns a pad of 4 into 0 when the integer digits already fill whole
    // groups; five digits get a pad of 3.
    const qsizetype leadPad = (4 - integerDigits % 4) % 4;
    QByteArray padded = QByteArray(leadPad, '0') + digits;
    const qsizetype integerGroups = (integerDigits + leadPad) / 4;
    while (padded.size() % 4 != 0)
        padded.append('0');
    std::vector<qint16> groups;
    for (qsizetype g = 0; g < padded.size(); g += 4)
        groups.push_back(static_cast<qint16>(padded.mid(g, 4).toInt()));
    qint64 weight = integerGroups - 1;
    size_t first = 0;
    // Each leading zero group dropped lowers the weight, since the next group stands one position
    // further right: "0.00001234" has the groups 0, 0, 1234 and goes from weight 0 to -2.
    while (first < groups.size() && groups[first] == 0) {
        ++first;
        --weight;
    }
    // Trailing zero groups go without touching the weight, which alone says how far the first
    // group is from the point: "50000" is sent as the single group 5 with weight 1.
    size_t last = groups.size();
    while (last > first && groups[last - 1] == 0)
        --last;
    // Zero has no groups left, and gets weight 0 and a plus sign, so "-0.00" is sent as 0 with
    // display scale 2.
    if (first == last) {
        weight = 0;
        negative = false;
    }
    if (weight > 32767 || weight < -32768)
        return false;
    // The order is fixed by the format: count of groups, weight, sign, display scale, then the
    // groups, each in 16 bits.
    PutBigEndian<qint16>(Out, static_cast<qint16>(last - first));
    PutBigEndian<qint16>(Out, static_cast<qint16>(weight));
    PutBigEndian<quint16>(Out, negative ? 0x4000 : 0x0000);
    PutBigEndian<qint16>(Out, static_cast<qint16>(displayScale));
    for (size_t g = first; g < last; ++g)
        PutBigEndian<qint16>(Out, groups[g]);
    return true;
}

} // namespace

// Goes by the type's OID, not its name; these numbers are fixed for PostgreSQL's built-in types. A
// new case needs a matching branch in EncodeBinary, and one in SetInteger if its values can arrive
// as integers. Types not listed, such as time stamps with time zone, get None.
TPgCopyEncoding PgCopyEncodingOf(const TDbColumn &Column)
{
    switch (Column.TypeOid) {
    case 16:
        return TEncoding::Bool;
    case 17:
        return TEncoding::Bytea;
    case 20:
        return TEncoding::Int8;
    case 21:
        return TEncoding::Int2;
    case 23:
        return TEncoding::Int4;
    case 18:   // "char"
    case 19:   // name
    case 25:   // text
    case 114:  // json
    case 1042: // character
    case 1043: // character varying
        return TEncoding::Text;
    case 700:
        return TEncoding::Float4;
    case 701:
        return TEncoding::Float8;
    case 1082:
        return TEncoding::Date;
    case 1083:
        return TEncoding::Time;
    case 1114:
        return TEncoding::TimeStamp;
    case 1700:
        return TEncoding::Numeric;
    case 2950:
        return TEncoding::Uuid;
    case 3802:
        return TEncoding::Jsonb;
    default:
        return TEncoding::None;
    }
}

TPgCopyEncoder::TPgCopyEncoder(const std::vector<TDbColumn> &Columns,
                               const std::vector<TPgCopyEncoding> &Encodings, bool Binary,
                               TPgCopyBatch &Batch)
    : FColumns(Columns)
    , FEncodings(Encodings)
    , FBinary(Binary)
    , FBatch(Batch)
{
    FERROLIN_ASSERT(Encodings.size() == Columns.size(), "an encoding for every column");
    FBatch.ClearEncoded();
    FBatch.RowStarts.reserve(static_cast<size_t>(FBatch.CallRows) + 1);
    FBatch.Tags.reserve(static_cast<size_t>(FBatch.CallRows));
}

// FCall keeps the place between calls: false means that Bytes was reached and rows or the final
// sealing are still to come, true that the batch is finished, after which another call is an
// error. Bytes is measured against everything encoded so far, not against what this call adds, so
// the limit has to grow from call to call.
bool TPgCopyEncoder::Encode(qsizetype Bytes)
{
    FERROLIN_ASSERT(!FBatch.Encoded, "a batch encoded once");
    const char *calls = FBatch.Calls.Data();
    const qsizetype end = FBatch.Calls.Size();
    // Copied with memcpy because the recorded values are not aligned to their own size; the column
    // number, for one, lies two bytes after the start of its call.
    const auto take = [&](auto &Value) {
        std::memcpy(&Value, calls + FCall, sizeof Value);
        FCall += qsizetype(sizeof Value);
    };
    while (FCall < end) {
        const char call = calls[FCall];
        // The kind takes one byte, but two are skipped. With that every part of a call has an even
        // length, which keeps the QChars of a text on the two-byte boundary asserted below.
        FCall += 2;
        if (call == TPgCopyBatch::CallEnd) {
            qint64 tag = 0;
            take(tag);
            EndRow(tag);
            // Tested only after a whole row, so a piece never ends inside one, and a long row may
            // overshoot the limit. When the last row reaches it, the next call finds no calls left
            // and does the sealing.
            if (FBatch.Bytes.Size() >= Bytes)
                return false;
            continue;
        }
        qint32 column = 0;
        take(column);
        FERROLIN_ASSERT(column >= 0 && size_t(column) < FColumns.size(), "a call names a column of the load");
        if (call == TPgCopyBatch::CallNull) {
            SetNull(column);
        } else if (call == TPgCopyBatch::CallInteger) {
            qint64 value = 0;
            take(value);
            SetInteger(column, value);
        } else {
            FERROLIN_ASSERT(call == TPgCopyBatch::CallText, "a call of a known kind");
            qint32 length = 0;
            take(length);
            const auto *text = reinterpret_cast<const QChar *>(calls + FCall);
            FERROLIN_ASSERT(reinterpret_cast<quintptr>(text) % alignof(QChar) == 0, "a text lies aligned");
            FCall += qsizetype(length) * qsizetype(sizeof(QChar));
            SetText(column, QStringView(text, length));
        }
    }
    FERROLIN_ASSERT(!FRowOpen, "a batch's calls end with a whole row");
    FBatch.Seal(FRowOpen, FRowStart);
    FBatch.Encoded = true;
    return true;
}

void TPgCopyEncoder::StartRow()
{
    // A row still open is started over: its bytes are dropped, its error with them, and FRowStart
    // stays where it was.
    if (FRowOpen)
        FBatch.Bytes.Truncate(FRowStart);
    else
        FRowStart = FBatch.Bytes.Size();
    FRowOpen = true;
    FNextColumn = 0;
    FRowError.clear();
    // Each binary row opens with its number of columns, so EndRow has to fill up the missing ones.
    if (FBinary)
        PutBigEndian<qint16>(FBatch.Bytes, static_cast<qint16>(FColumns.size()));
}

void TPgCopyEncoder::PutNull()
{
    // A binary NULL is the length -1 with no bytes after it, which tells it from an empty text of
    // length 0. In text format it is \N, after a tab in all columns but the first.
    if (FBinary) {
        PutBigEndian<qint32>(FBatch.Bytes, -1);
    } else {
        char *to = FBatch.Bytes.Room(3);
        if (FNextColumn > 0)
            *to++ = '\t';
        *to++ = '\\';
        *to++ = 'N';
        FBatch.Bytes.SetEnd(to);
    }
    ++FNextColumn;
}

// Brings the row to Column, with NULL in the columns skipped. A column at or before the last one
// written starts the row over, so what was set before is lost and the columns in front become
// NULL. FNextColumn already points past Column on return, and the caller must write exactly that
// one cell.
void TPgCopyEncoder::MoveTo(int Column)
{
    if (!FRowOpen || Column < FNextColumn)
        StartRow();
    while (FNextColumn < Column)
        PutNull();
    FNextColumn = Column + 1;
}

void TPgCopyEncoder::SetNull(int Column)
{
    MoveTo(Column);
    // Takes back the step MoveTo has made, since PutNull counts the column itself and looks at
    // FNextColumn to decide on the tab.
    --FNextColumn;
    PutNull();
}

void TPgCopyEncoder::SetText(int Column, QStringView Value)
{
    MoveTo(Column);
    TZelGrowBuffer<char> &out = FBatch.Bytes;
    if (!FBinary) {
        if (Column > 0)
            out.Append('\t');
        AppendTabEscaped(out, Value);
        return;
    }
    // The cell's length goes before its bytes, once they are written.
    const qsizetype lengthAt = out.Size();
    // Leaves four bytes for the length. Its place is kept as an offset, not as a pointer, because
    // the buffer may move when the value makes it grow.
    out.SetEnd(out.Room(4) + 4);
    QString error;
    // Only the first message of a row is kept. Encoding goes on through the other columns, and
    // EndRow cuts off the bytes of a row with a message, half-written cells included.
    if (!EncodeBinary(Column, Value, error) && FRowError.isEmpty())
        FRowError = error;
    qToBigEndian<qint32>(static_cast<qint32>(out.Size() - lengthAt - 4), out.Data() + lengthAt);
}

void TPgCopyEncoder::SetInteger(int Column, qint64 Value)
{
    // The width must be that of the column's type, as the server reads the cell by it: 8 bytes for
    // Int8, 4 for Int4 and for a date's day number, 2 for what is left.
    const TEncoding encoding = FEncodings[static_cast<size_t>(Column)];
    FERROLIN_ASSERT(FBinary && (PgCopyIntegerFits(encoding, Value) || encoding == TEncoding::Date),
                    "an integer of its column's binary form, or a date's day number");
    MoveTo(Column);
    TZelGrowBuffer<char> &out = FBatch.Bytes;
    if (encoding == TEncoding::Int8) {
        PutBigEndian<qint32>(out, 8);
        PutBigEndian<qint64>(out, Value);
    } else if (encoding == TEncoding::Int4 || encoding == TEncoding::Date) {
        PutBigEndian<qint32>(out, 4);
        PutBigEndian<qint32>(out, static_cast<qint32>(Value));
    } else {
        PutBigEndian<qint32>(out, 2);
        PutBigEndian<qint16>(out, static_cast<qint16>(Value));
    }
}

// Writes the bytes of the value alone, as SetText fills in the length afterwards. A case that
// breaks out of the switch ends at the shared message below, which names the column's type.
bool TPgCopyEncoder::EncodeBinary(int Column, QStringView Value, QString &Error)
{
    TZelGrowBuffer<char> &out = FBatch.Bytes;
    qint64 number = 0;
    switch (FEncodings[static_cast<size_t>(Column)]) {
    case TEncoding::Text:
        AppendUtf8(out, Value);
        return true;
    case TEncoding::Jsonb:
        // The binary form of jsonb starts with a version byte, 1, ahead of the JSON text; json has
        // none and goes with the plain texts.
        out.Append('\1');
        AppendUtf8(out, Value);
        return true;
    case TEncoding::Bool: {
        const QString t = Value.trimmed().toString().toLower();
        if (t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("y") ||
            t == QLatin1String("yes") || t == QLatin1String("on") || t == QLatin1String("1")) {
            out.Append('\1');
            return true;
        }
        if (t == QLatin1String("f") || t == QLatin1String("false") || t == QLatin1String("n") ||
            t == QLatin1String("no") || t == QLatin1String("off") || t == QLatin1String("0")) {
            out.Append('\0');
            return true;
        }
        Error = SyntaxError("boolean", Value);
        return false;
    }
    case TEncoding::Int2:
        if (!ParseInteger(Value, -32768, 32767, number))
            break;
        PutBigEndian<qint16>(out, static_cast<qint16>(number));
        return true;
    case TEncoding::Int4:
        if (!ParseInteger(Value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                          number))
            break;
        PutBigEndian<qint32>(out, static_cast<qint32>(number));
        return true;
    case TEncoding::Int8:
        if (!ParseInteger(Value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                          number))
            break;
        PutBigEndian<qint64>(out, number);
        return true;
    case TEncoding::Float4:
    case TEncoding::Float8: {
        double d = 0;
        if (!ParseDouble(Value.trimmed(), d))
            break;
        if (FEncodings[static_cast<size_t>(Column)] == TEncoding::Float4) {
            const float f = static_cast<float>(d);
            quint32 bits;
            // The bits are copied into an integer of the same size, as the byte order is swapped
            // on integers.
            std::memcpy(&bits, &f, sizeof bits);
            PutBigEndian<quint32>(out, bits);
        } else {
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            PutBigEndian<quint64>(out, bits);
        }
        return true;
    }
    case TEncoding::Numeric:
        if (!EncodeNumeric(Value, out))
            break;
        return true;
    case TEncoding::Date: {
        QStringView rest;
        if (!ParseDate(Value.trimmed(), number, rest))
            break;
        PutBigEndian<qint32>(out, static_cast<qint32>(number));
        return true;
    }
    case TEncoding::Time: {
        if (!ParseTime(Value.trimmed(), number))
            break;
        PutBigEndian<qint64>(out, number);
        return true;
    }
    case TEncoding::TimeStamp: {
        QStringView rest;
        qint64 micros = 0;
        if (!ParseDate(Value.trimmed(), number, rest))
            break;
        // A date alone stands for midnight, with micros left at 0.
        if (!rest.isEmpty()) {
            if (rest.front() != QLatin1Char(' ') && rest.front() != QLatin1Char('T'))
                break;
            if (!ParseTime(rest.mid(1).trimmed(), micros))
                break;
        }
        // Microseconds since 2000-01-01: "2000-01-02 00:00:01" is 1 * 86400000000 + 1000000.
        // Before that day the day number is negative and the time still counts forward:
        // "1999-12-31 23:59:59" gives -86400000000 + 86399000000 = -1000000.
        PutBigEndian<qint64>(out, number * 86400000000LL + micros);
        return true;
    }
    case TEncoding::Bytea:
        if (Value.startsWith(QLatin1String("\\x"))) {
            const QByteArray hex = Value.mid(2).toLatin1();
            const QByteArray bytes = QByteArray::fromHex(hex);
            // An odd number of digits fails here: "\xabc" decodes to 2 bytes, and 4 is not 3.
            if (bytes.size() * 2 != hex.size())
                break;
            out.Append(bytes.constData(), bytes.size());
            return true;
        }
        return PutByteaEscaped(out, Value);
    case TEncoding::Uuid: {
        QString hex = Value.trimmed().toString();
        // Hyphens and braces are dropped wherever they stand; what is left must be 32 characters
        // that give 16 bytes.
        hex.remove(QLatin1Char('-')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (hex.size() != 32 || bytes.size() != 16)
            break;
        out.Append(bytes.constData(), bytes.size());
        return true;
    }
    case TEncoding::None:
        break;
    }
    Error =
        SyntaxError(FColumns[static_cast<size_t>(Column)].TypeName.toLower().toLatin1().constData(), Value);
    return false;
}

void TPgCopyEncoder::EndRow(qint64 Tag)
{
    // A row for which no value was set still counts: it is opened here and filled with NULL.
    if (!FRowOpen)
        StartRow();
    while (FNextColumn < static_cast<int>(FColumns.size()))
        PutNull();
    FRowOpen = false;
    if (!FRowError.isEmpty()) {
        // A value that has no binary form of its column's type: the server would refuse it too.
        FBatch.Bytes.Truncate(FRowStart);
        // The first field is the index the next kept row will get, which places the refusal among
        // the kept rows. With rows A, B, C and B refused, it holds 1, the index C then takes, so B
        // is to be reported before C.
        FBatch.Refused.push_back(TPgCopyBatch::TEarlyRefusal{FBatch.Tags.size(), Tag, FRowError});
        FRowError.clear();
    } else {
        // Only the text format ends a row with a mark; a binary row ends with its last column.
        if (!FBinary)
            FBatch.Bytes.Append('\n');
        // RowStarts and Tags grow together and for kept rows only, so one index finds both a row's
        // bytes and its tag.
        FBatch.RowStarts.push_back(FRowStart);
        FBatch.Tags.push_back(Tag);
    }
}

} // namespace ferrolin
