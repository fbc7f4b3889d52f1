#include "platform/dbaccess/DbPostgresCopy.h"

#include "foundation/ZelAssert.h"
#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbText.h"

#include <QDate>
#include <QVarLengthArray>
#include <QtEndian>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace ferrolin {

namespace {

using TEncoding = TPgCopyLoader::TEncoding;

TEncoding EncodingOf(const TDbColumn &Column)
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

// A bytea value in the escape form, as the server reads it from text: "\\" is one backslash, a
// backslash and three octal digits one byte, every other character its UTF-8 bytes. False for
// any other backslash (the server refuses it).
bool PutByteaEscaped(TZelGrowBuffer<char> &Out, QStringView Value)
{
    const qsizetype backslash = Value.indexOf(QLatin1Char('\\'));
    if (backslash < 0) {
        AppendUtf8(Out, Value);
        return true;
    }
    AppendUtf8(Out, Value.left(backslash));
    const auto octal = [](QChar C, char Highest) {
        return C >= QLatin1Char('0') && C <= QLatin1Char(Highest);
    };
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

template<typename T>
void PutBigEndian(TZelGrowBuffer<char> &Out, T Value)
{
    char *to = Out.Room(sizeof(T));
    qToBigEndian(Value, to);
    Out.SetEnd(to + sizeof(T));
}

QString SyntaxError(const char *Type, QStringView Value)
{
    return QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(QLatin1String(Type), Value);
}

const qint64 PgEpochJulianDay = QDate(2000, 1, 1).toJulianDay();

// "YYYY-MM-DD" at the start of Text: days since 2000-01-01; the rest after the date in Rest.
bool ParseDate(QStringView Text, qint64 &Days, QStringView &Rest)
{
    int parts[3] = {0, 0, 0};
    qsizetype i = 0;
    for (int p = 0; p < 3; ++p) {
        const qsizetype start = i;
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
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid())
        return false;
    Days = date.toJulianDay() - PgEpochJulianDay;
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
        if (i == start)
            return false;
        ++count;
        if (p < 2 && i < Text.size() && Text.at(i) == QLatin1Char(':'))
            ++i;
        else
            break;
    }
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
        while (digits++ < 6)
            fraction *= 10;
    }
    if (i != Text.size())
        return false;
    Micros = ((parts[0] * 60LL + parts[1]) * 60LL + parts[2]) * 1000000LL + fraction;
    return true;
}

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
        if (c.unicode() >= 128)
            return false;
        ascii.append(char(c.unicode()));
    }
    const char *end = ascii.constData() + ascii.size();
    const auto parsed = std::from_chars(ascii.constData(), end, Value);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

// NUMERIC's binary form: base-10000 digits with a weight, a sign and the display scale.
bool EncodeNumeric(QStringView Value, TZelGrowBuffer<char> &Out)
{
    const QStringView text = Value.trimmed();
    if (text.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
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
        if (!ok || std::llabs(exponent) > 1000)
            return false;
        i = text.size();
    }
    if (i != text.size())
        return false;
    const qsizetype fractionDigits = digits.size() - integerDigits;
    const int displayScale = static_cast<int>(qMax<qint64>(0, fractionDigits - exponent));
    // The digits with the decimal point after IntegerDigits of them, padded with zeros so that the
    // point falls on a boundary of the groups of four.
    integerDigits += exponent;
    if (integerDigits < 0) {
        digits.prepend(QByteArray(-integerDigits, '0'));
        integerDigits = 0;
    }
    if (integerDigits > digits.size())
        digits.append(QByteArray(integerDigits - digits.size(), '0'));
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
    while (first < groups.size() && groups[first] == 0) {
        ++first;
        --weight;
    }
    size_t last = groups.size();
    while (last > first && groups[last - 1] == 0)
        --last;
    if (first == last) {
        weight = 0;
        negative = false;
    }
    if (weight > 32767 || weight < -32768)
        return false;
    PutBigEndian<qint16>(Out, static_cast<qint16>(last - first));
    PutBigEndian<qint16>(Out, static_cast<qint16>(weight));
    PutBigEndian<quint16>(Out, negative ? 0x4000 : 0x0000);
    PutBigEndian<qint16>(Out, static_cast<qint16>(displayScale));
    for (size_t g = first; g < last; ++g)
        PutBigEndian<qint16>(Out, groups[g]);
    return true;
}

QString PrimaryMessage(const PGresult *Result, PGconn *Conn)
{
    const char *primary = Result ? PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary)
        return QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    QString text = QString::fromUtf8(primary);
    if (const char *detail = PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL))
        text += QLatin1Char(' ') + QString::fromUtf8(detail);
    return text;
}

const char BinaryHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";

} // namespace

TPgCopyLoader::TPgCopyLoader(TPgConnection &Connection, const QString &Table, std::vector<TDbColumn> Columns,
                             const TDbLoaderOptions &Options)
    : FConnection(Connection)
    , FBatchRows(qMax(1, Options.BatchRows))
{
    FColumns = std::move(Columns);
    FBinary = !Options.TextMode;
    for (const TDbColumn &column : FColumns) {
        FEncodings.push_back(EncodingOf(column));
        if (FEncodings.back() == TEncoding::None)
            FBinary = false;
    }
    QStringList names;
    for (const TDbColumn &column : FColumns)
        names << Connection.QuoteName(column.Name);
    FCommand = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                   .arg(Table, names.join(QLatin1Char(',')),
                        FBinary ? QStringLiteral(" WITH (FORMAT binary)") : QString())
                   .toUtf8();
    FFilling = std::make_unique<TBatch>();
    FFilling->RowStarts.reserve(static_cast<size_t>(FBatchRows) + 1);
    FFilling->Tags.reserve(static_cast<size_t>(FBatchRows));

    FTable = Table;
    FWantedLanes = Options.Lanes > 0 ? Options.Lanes : TDbOrderedLanes::DefaultLanes();
    FLanes = std::make_unique<TDbOrderedLanes>(1);
}

void TPgCopyLoader::ChooseLanes()
{
    const int lanes = FWantedLanes;
    FWantedLanes = 1;
    if (lanes <= 1 || FSealed > 0)
        return;
    if (!FConnection.LaneSafe(FTable, FColumns, FLanesReason))
        return;
    try {
        while (static_cast<int>(FExtraLanes.size()) + 1 < lanes)
            FExtraLanes.push_back(FConnection.OpenLane());
    } catch (const EDbError &e) {
        // The load runs on the connections it has.
        FLanesReason = e.message();
    }
    FLanes = std::make_unique<TDbOrderedLanes>(static_cast<int>(FExtraLanes.size()) + 1);
}

void TPgCopyLoader::StartRow()
{
    if (FRowOpen)
        FFilling->Bytes.Truncate(FRowStart);
    else
        FRowStart = FFilling->Bytes.Size();
    FRowOpen = true;
    FNextColumn = 0;
    FRowError.clear();
    if (FBinary)
        PutBigEndian<qint16>(FFilling->Bytes, static_cast<qint16>(FColumns.size()));
}

void TPgCopyLoader::PutNull()
{
    if (FBinary) {
        PutBigEndian<qint32>(FFilling->Bytes, -1);
    } else {
        char *to = FFilling->Bytes.Room(3);
        if (FNextColumn > 0)
            *to++ = '\t';
        *to++ = '\\';
        *to++ = 'N';
        FFilling->Bytes.SetEnd(to);
    }
    ++FNextColumn;
}

void TPgCopyLoader::MoveTo(int Column)
{
    if (!FRowOpen || Column < FNextColumn)
        StartRow();
    while (FNextColumn < Column)
        PutNull();
    FNextColumn = Column + 1;
}

void TPgCopyLoader::SetNull(int Column)
{
    MoveTo(Column);
    --FNextColumn;
    PutNull();
}

void TPgCopyLoader::SetText(int Column, QStringView Value)
{
    MoveTo(Column);
    TZelGrowBuffer<char> &out = FFilling->Bytes;
    if (!FBinary) {
        if (Column > 0)
            out.Append('\t');
        AppendTabEscaped(out, Value);
        return;
    }
    // The cell's length goes before its bytes, once they are written.
    const qsizetype lengthAt = out.Size();
    out.SetEnd(out.Room(4) + 4);
    QString error;
    if (!EncodeBinary(Column, Value, error) && FRowError.isEmpty())
        FRowError = error;
    qToBigEndian<qint32>(static_cast<qint32>(out.Size() - lengthAt - 4), out.Data() + lengthAt);
}

void TPgCopyLoader::SetInteger(int Column, qint64 Value, QStringView Text)
{
    const TEncoding encoding = FBinary ? FEncodings[static_cast<size_t>(Column)] : TEncoding::Text;
    const bool fits = (encoding == TEncoding::Int8) ||
                      (encoding == TEncoding::Int4 && Value >= std::numeric_limits<qint32>::min() &&
                       Value <= std::numeric_limits<qint32>::max()) ||
                      (encoding == TEncoding::Int2 && Value >= -32768 && Value <= 32767);
    if (!fits) {
        SetText(Column, Text);
        return;
    }
    MoveTo(Column);
    TZelGrowBuffer<char> &out = FFilling->Bytes;
    if (encoding == TEncoding::Int8) {
        PutBigEndian<qint32>(out, 8);
        PutBigEndian<qint64>(out, Value);
    } else if (encoding == TEncoding::Int4) {
        PutBigEndian<qint32>(out, 4);
        PutBigEndian<qint32>(out, static_cast<qint32>(Value));
    } else {
        PutBigEndian<qint32>(out, 2);
        PutBigEndian<qint16>(out, static_cast<qint16>(Value));
    }
}

bool TPgCopyLoader::EncodeBinary(int Column, QStringView Value, QString &Error)
{
    TZelGrowBuffer<char> &out = FFilling->Bytes;
    qint64 number = 0;
    switch (FEncodings[static_cast<size_t>(Column)]) {
    case TEncoding::Text:
        AppendUtf8(out, Value);
        return true;
    case TEncoding::Jsonb:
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
        if (!rest.isEmpty()) {
            if (rest.front() != QLatin1Char(' ') && rest.front() != QLatin1Char('T'))
                break;
            if (!ParseTime(rest.mid(1).trimmed(), micros))
                break;
        }
        PutBigEndian<qint64>(out, number * 86400000000LL + micros);
        return true;
    }
    case TEncoding::Bytea:
        if (Value.startsWith(QLatin1String("\\x"))) {
            const QByteArray hex = Value.mid(2).toLatin1();
            const QByteArray bytes = QByteArray::fromHex(hex);
            if (bytes.size() * 2 != hex.size())
                break;
            out.Append(bytes.constData(), bytes.size());
            return true;
        }
        return PutByteaEscaped(out, Value);
    case TEncoding::Uuid: {
        QString hex = Value.trimmed().toString();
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

void TPgCopyLoader::EndRow(qint64 Tag)
{
    if (!FRowOpen)
        StartRow();
    while (FNextColumn < ColumnCount())
        PutNull();
    FRowOpen = false;
    if (!FRowError.isEmpty()) {
        // A value that has no binary form of its column's type: the server would refuse it too.
        FFilling->Bytes.Truncate(FRowStart);
        FFilling->Refused.push_back(TEarlyRefusal{FFilling->Tags.size(), Tag, FRowError});
        FRowError.clear();
    } else {
        if (!FBinary)
            FFilling->Bytes.Append('\n');
        FFilling->RowStarts.push_back(FRowStart);
        FFilling->Tags.push_back(Tag);
    }
    if (FFilling->Rows() >= FBatchRows) {
        ChooseLanes();
        SendBatch();
    }
}

QString TPgCopyLoader::LanesNote() const
{
    return LanesNoteOf(Lanes(), FLanesReason);
}

qint64 TPgCopyLoader::PendingRows() const
{
    return FFilling->Rows() + FHandedRows;
}

TPgCopyLoader::~TPgCopyLoader() = default;

void TPgCopyLoader::Finish()
{
    SendBatch();
    try {
        FLanes->Finish();
    } catch (...) {
        Restart();
        throw;
    }
}

// A batch as the lanes run it: one COPY in a transaction of its own on the lane's connection.
class TPgCopyLoader::TLaneBatch : public TDbLaneWork
{
public:
    TLaneBatch(TPgCopyLoader &Loader, std::unique_ptr<TBatch> Batch)
        : FLoader(Loader)
        , FBatch(std::move(Batch))
    {}

    ~TLaneBatch() override
    {
        if (FBatch)
            FLoader.Unsent(std::move(FBatch));
    }

    bool Run(int Lane) override
    {
        // Rows that were all refused before they were sent leave nothing to run.
        if (FBatch->First == FBatch->Tags.size())
            return true;
        TPgConnection &connection = FLoader.Lane(Lane);
        connection.ExecDirect(QStringLiteral("BEGIN"));
        try {
            FRefusal = FLoader.CopyRows(connection, *FBatch, FBatch->First, FBatch->Tags.size());
        } catch (const EDbError &) {
            Rollback(Lane);
            throw;
        }
        if (FRefusal.isEmpty())
            return true;
        End(connection, "ROLLBACK");
        return false;
    }

    bool Commit(int Lane) override
    {
        if (FBatch->First == FBatch->Tags.size())
            return true;
        // A constraint checked at the commit refuses it: the transaction is rolled back then.
        FRefusal = End(FLoader.Lane(Lane), "COMMIT");
        return FRefusal.isEmpty();
    }

    void Rollback(int Lane) override
    {
        // A lost connection has nothing left open.
        TPgConnection &connection = FLoader.Lane(Lane);
        if (connection.InTransaction())
            End(connection, "ROLLBACK");
    }

    // Once reported, the batch's buffers take the rows of a later one; a batch dropped before that
    // (the lanes stopped at a failure) goes back to its loader.
    void Settled() override
    {
        FLoader.Settle(*FBatch);
        FLoader.Recycle(std::move(FBatch));
    }

    void Narrow(int Lane) override
    {
        FLoader.Narrow(FLoader.Lane(Lane), *FBatch, FRefusal);
        FLoader.Recycle(std::move(FBatch));
    }

private:
    // Ends the transaction with Command: the server's message when it refused it, else empty.
    // Raises when the connection is lost.
    static QString End(TPgConnection &Connection, const char *Command)
    {
        PGresult *result = PQexec(Connection.Handle(), Command);
        const QString error = PQresultStatus(result) == PGRES_COMMAND_OK
                                  ? QString()
                                  : PrimaryMessage(result, Connection.Handle());
        PQclear(result);
        if (!Connection.Alive())
            throw EDbError(Connection.LastError());
        return error;
    }

    TPgCopyLoader &FLoader;
    std::unique_ptr<TBatch> FBatch;
    // The server's message when it refused the batch last.
    QString FRefusal;
};

void TPgCopyLoader::SendBatch()
{
    if (FFilling->Rows() > 0) {
        FFilling->Seal(FRowOpen, FRowStart);
        FFilling->Number = FSealed++;
        FHandedRows += FFilling->Rows();
        FUnsent.push_back(std::move(FFilling));
        if (FSpare.empty()) {
            FFilling = std::make_unique<TBatch>();
        } else {
            FFilling = std::move(FSpare.back());
            FSpare.pop_back();
        }
    }
    while (!FUnsent.empty()) {
        std::unique_ptr<TBatch> batch = std::move(FUnsent.front());
        FUnsent.erase(FUnsent.begin());
        try {
            FLanes->Hand(std::make_unique<TLaneBatch>(*this, std::move(batch)));
        } catch (...) {
            Restart();
            throw;
        }
    }
}

void TPgCopyLoader::Restart()
{
    FLanes.reset();
    std::sort(FUnsent.begin(), FUnsent.end(),
              [](const std::unique_ptr<TBatch> &A, const std::unique_ptr<TBatch> &B) {
                  return A->Number < B->Number;
              });
    FExtraLanes.erase(std::remove_if(FExtraLanes.begin(), FExtraLanes.end(),
                                     [](const std::unique_ptr<TPgConnection> &C) { return !C->Alive(); }),
                      FExtraLanes.end());
    FLanes = std::make_unique<TDbOrderedLanes>(static_cast<int>(FExtraLanes.size()) + 1);
}

void TPgCopyLoader::Unsent(std::unique_ptr<TBatch> Batch)
{
    FUnsent.push_back(std::move(Batch));
}

TPgConnection &TPgCopyLoader::Lane(int Index) const
{
    FERROLIN_ASSERT(Index >= 0 && Index <= static_cast<int>(FExtraLanes.size()), "a lane of the load");
    return Index == 0 ? FConnection : *FExtraLanes[static_cast<size_t>(Index - 1)];
}

void TPgCopyLoader::Written(qint64 Rows)
{
    FRowsWritten += Rows;
    FHandedRows -= Rows;
}

void TPgCopyLoader::Refused(qint64 Tag, const QString &Message)
{
    --FHandedRows;
    RowFailed(Tag, Message);
}

void TPgCopyLoader::ReportEarly(TBatch &Batch, size_t Row)
{
    for (; Batch.EarlyReported < Batch.Refused.size(); ++Batch.EarlyReported) {
        const TEarlyRefusal &early = Batch.Refused[Batch.EarlyReported];
        if (early.RowsBefore > Row)
            break;
        Refused(early.Tag, early.Message);
    }
}

void TPgCopyLoader::Settle(TBatch &Batch)
{
    Written(static_cast<qint64>(Batch.Tags.size() - Batch.First));
    Batch.First = Batch.Tags.size();
    ReportEarly(Batch, Batch.Tags.size());
}

void TPgCopyLoader::Narrow(TPgConnection &Connection, TBatch &Batch, const QString &Error)
{
    if (Batch.First < Batch.Tags.size())
        SplitRefused(Connection, Batch, Batch.First, Batch.Tags.size(), Error);
    ReportEarly(Batch, Batch.Tags.size());
}

void TPgCopyLoader::SplitRefused(TPgConnection &Connection, TBatch &Batch, size_t First, size_t Last,
                                 const QString &Error)
{
    if (Last - First == 1) {
        ReportEarly(Batch, First);
        Refused(Batch.Tags[First], Error);
        Batch.First = Last;
        return;
    }
    const size_t middle = First + (Last - First) / 2;
    for (const auto &[from, to] : {std::pair(First, middle), std::pair(middle, Last)}) {
        const QString error = CopyRows(Connection, Batch, from, to);
        if (error.isEmpty()) {
            Written(static_cast<qint64>(to - from));
            Batch.First = to;
        } else {
            SplitRefused(Connection, Batch, from, to, error);
        }
    }
}

void TPgCopyLoader::Recycle(std::unique_ptr<TBatch> Batch)
{
    Batch->Clear();
    FSpare.push_back(std::move(Batch));
}

QString TPgCopyLoader::CopyRows(TPgConnection &Connection, const TBatch &Batch, size_t First,
                                size_t Last) const
{
    PGconn *conn = Connection.Handle();
    PGresult *start = PQexec(conn, FCommand.constData());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        // The command itself is refused (the table, a column, a right): no row can be written.
        const QString error = QString::fromUtf8(PQresultErrorMessage(start)).trimmed();
        PQclear(start);
        throw EDbError(error.isEmpty() ? Connection.LastError() : error);
    }
    PQclear(start);
    bool sent = true;
    if (FBinary)
        sent = PQputCopyData(conn, BinaryHeader, 19) == 1;
    // In pieces of at most 1 MiB, so that libpq does not copy a whole batch into its own buffer.
    qsizetype from = Batch.RowStarts[First];
    const qsizetype to = Batch.RowStarts[Last];
    while (sent && from < to) {
        const int piece = static_cast<int>(qMin<qsizetype>(to - from, 1 << 20));
        sent = PQputCopyData(conn, Batch.Bytes.Data() + from, piece) == 1;
        from += piece;
    }
    if (sent && FBinary) {
        const char trailer[2] = {'\xff', '\xff'};
        sent = PQputCopyData(conn, trailer, 2) == 1;
    }
    if (PQputCopyEnd(conn, sent ? nullptr : "client failed to send the rows") != 1)
        throw EDbError(Connection.LastError());
    QString error;
    while (PGresult *result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
            error = PrimaryMessage(result, conn);
        PQclear(result);
    }
    if (PQstatus(conn) != CONNECTION_OK)
        throw EDbError(Connection.LastError());
    if (!sent && error.isEmpty())
        error = Connection.LastError();
    return error;
}

} // namespace ferrolin
