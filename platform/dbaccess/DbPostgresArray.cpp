/*
 * Turns one column of a batch of rows into a single array parameter, appended to a buffer the
 * caller owns. The caller maps the column's type to an element kind, tries the binary form, and on
 * false writes the text form into the same buffer. That works because the binary writer checks
 * every value before its first append. The text writer takes any kind of value and leaves parsing
 * to the server. Nothing is shared between calls.
 */
#include "platform/dbaccess/DbPostgresArray.h"

#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ferrolin {

namespace {

using TArrayValue = TDbRowBatch::TValue;

// An element of an array's text form: quoted, with quotes and backslashes escaped.
void appendElement(QByteArray &Array, const char *Data, qsizetype Size)
{
    const qsizetype start = Array.size();
    // Room for the worst case, where every byte needs a backslash, plus the two quotes; the final
    // resize trims what was not used.
    Array.resize(start + 2 * Size + 2);
    char *to = Array.data() + start;
    *to++ = '"';
    // The three bytes a"b become "a\"b" with its quotes, six bytes of the eight reserved.
    for (qsizetype i = 0; i < Size; ++i) {
        if (Data[i] == '"' || Data[i] == '\\')
            *to++ = '\\';
        *to++ = Data[i];
    }
    *to++ = '"';
    Array.resize(to - Array.constData());
}

// A number as the shortest text that reads back as the same number.
template<typename T>
void appendNumber(QByteArray &Array, T Value)
{
    // The shortest text of a double takes at most 24 characters and a 64-bit integer at most 20,
    // so the buffer suffices.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, Value).ptr;
    Array.append(buffer, end - buffer);
}

// T sets how many bytes go out, so callers name it explicitly: a plain 1 passed as qint32 becomes
// 00 00 00 01.
template<typename T>
void appendNetworkOrder(QByteArray &Array, T Value)
{
    char bytes[sizeof(T)];
    qToBigEndian(Value, bytes);
    Array.append(bytes, sizeof(T));
}

// Whether Value is one the element takes in its binary form as it is.
bool takesBinary(TPgElement Element, const TArrayValue &Value)
{
    using K = TArrayValue::TKind;
    switch (Element) {
    case TPgElement::Int2:
        // An integer out of range is refused rather than cut: 40000 for an Int2 column sends the
        // whole column as text, and the server judges it there.
        return Value.Kind == K::Int && Value.Int >= std::numeric_limits<qint16>::min() &&
               Value.Int <= std::numeric_limits<qint16>::max();
    case TPgElement::Int4:
        return Value.Kind == K::Int && Value.Int >= std::numeric_limits<qint32>::min() &&
               Value.Int <= std::numeric_limits<qint32>::max();
    case TPgElement::Int8:
        return Value.Kind == K::Int;
    case TPgElement::Float8:
        return Value.Kind == K::Double;
    case TPgElement::Text:
        return Value.Kind == K::Text;
    case TPgElement::Bytea:
        return Value.Kind == K::Blob;
    case TPgElement::None:
        break;
    }
    return false;
}

} // namespace

TPgElement PgElementOf(quint32 TypeOid)
{
    switch (TypeOid) {
    case PgType::Int8:
        return TPgElement::Int8;
    case PgType::Int2:
        return TPgElement::Int2;
    case PgType::Int4:
        return TPgElement::Int4;
    case PgType::Float8:
        return TPgElement::Float8;
    case PgType::Text:
    // Both types have the same binary form, the bare characters; the array header still carries
    // the column's own type number.
    case PgType::Varchar:
        return TPgElement::Text;
    case PgType::Bytea:
        return TPgElement::Bytea;
    default:
        return TPgElement::None;
    }
}

void AppendPgTextArray(QByteArray &Array, const std::deque<TDbRowBatch::TRow> &Rows, int P)
{
    Array += '{';
    bool first = true;
    for (const TDbRowBatch::TRow &row : Rows) {
        if (!first)
            Array += ',';
        first = false;
        const TArrayValue &v = row.Values[size_t(P)];
        if (v.Kind == TArrayValue::TKind::Null) {
            // Unquoted, this is a null; a text value spelled NULL goes through appendElement and
            // its quotes keep it a string.
            Array += "NULL";
        } else if (v.Kind == TArrayValue::TKind::Blob) {
            // The bytes 00 ff become \x00ff here, and appendElement doubles the backslash because
            // the array parser removes one level.
            const QByteArray hex = "\\x" + v.Bytes.toHex();
            appendElement(Array, hex.constData(), hex.size());
        } else if (v.Kind == TArrayValue::TKind::Text) {
            appendElement(Array, v.Bytes.constData(), v.Bytes.size());
        } else if (v.Kind == TArrayValue::TKind::Int) {
            appendNumber(Array, v.Int);
        } else if (v.Kind == TArrayValue::TKind::Double && std::isfinite(v.Double)) {
            appendNumber(Array, v.Double);
        } else {
            // Infinities and NaN land here too, as they fail the isfinite test above.
            const QByteArray text = TDbRowBatch::ValueText(v);
            appendElement(Array, text.constData(), text.size());
        }
    }
    Array += '}';
}

bool AppendPgBinaryArray(QByteArray &Array, const std::deque<TDbRowBatch::TRow> &Rows, int P,
                         TPgElement Element, quint32 ElementOid)
{
    if (Element == TPgElement::None)
        return false;
    // This pass settles the null flag, which precedes the elements, and returns before anything is
    // appended if one value does not fit.
    bool nulls = false;
    for (const TDbRowBatch::TRow &row : Rows) {
        const TArrayValue &v = row.Values[size_t(P)];
        if (v.Kind == TArrayValue::TKind::Null)
            nulls = true;
        else if (!takesBinary(Element, v))
            return false;
    }
    appendNetworkOrder<qint32>(Array, 1);
    appendNetworkOrder<qint32>(Array, nulls ? 1 : 0);
    appendNetworkOrder<quint32>(Array, ElementOid);
    appendNetworkOrder<qint32>(Array, qint32(Rows.size()));
    appendNetworkOrder<qint32>(Array, 1);
    for (const TDbRowBatch::TRow &row : Rows) {
        const TArrayValue &v = row.Values[size_t(P)];
        if (v.Kind == TArrayValue::TKind::Null) {
            // Length -1 marks a null and no bytes follow; an empty text has length 0 instead.
            appendNetworkOrder<qint32>(Array, -1);
            continue;
        }
        switch (Element) {
        case TPgElement::Int2:
            appendNetworkOrder<qint32>(Array, 2);
            // The narrowing loses nothing, since takesBinary has checked the range.
            appendNetworkOrder<qint16>(Array, qint16(v.Int));
            break;
        case TPgElement::Int4:
            appendNetworkOrder<qint32>(Array, 4);
            appendNetworkOrder<qint32>(Array, qint32(v.Int));
            break;
        case TPgElement::Int8:
            appendNetworkOrder<qint32>(Array, 8);
            appendNetworkOrder<qint64>(Array, v.Int);
            break;
        case TPgElement::Float8: {
            // The double's bits are copied into an integer of the same size so that they can be
            // put in network order.
            quint64 bits;
            std::memcpy(&bits, &v.Double, sizeof bits);
            appendNetworkOrder<qint32>(Array, 8);
            appendNetworkOrder<quint64>(Array, bits);
            break;
        }
        case TPgElement::Text:
        case TPgElement::Bytea:
            // The length prefix delimits the bytes, so quotes and backslashes need no escaping
            // here.
            appendNetworkOrder<qint32>(Array, qint32(v.Bytes.size()));
            Array.append(v.Bytes);
            break;
        case TPgElement::None:
            break;
        }
    }
    return true;
}

} // namespace ferrolin
