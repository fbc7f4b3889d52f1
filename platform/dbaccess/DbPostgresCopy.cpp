#include "platform/dbaccess/DbPostgresCopy.h"

#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbText.h"

#include <QDate>
#include <QtEndian>

#include <libpq-fe.h>

#include <cmath>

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

template<typename T>
void AppendBigEndian(QByteArray &Out, T Value)
{
    char Bytes[sizeof(T)];
    qToBigEndian(Value, Bytes);
    Out.append(Bytes, sizeof(T));
}

QString SyntaxError(const char *Type, const QString &Value)
{
    return QStringLiteral("invalid input syntax for type %1: \"%2\"").arg(QLatin1String(Type), Value);
}

const qint64 PgEpochJulianDay = QDate(2000, 1, 1).toJulianDay();

// "YYYY-MM-DD" at the start of Text: days since 2000-01-01; the rest after the date in Rest.
bool ParseDate(QStringView Text, qint64 &Days, QStringView &Rest)
{
    int Parts[3] = {0, 0, 0};
    qsizetype I = 0;
    for (int P = 0; P < 3; ++P) {
        const qsizetype Start = I;
        while (I < Text.size() && Text.at(I).isDigit() && I - Start < 6)
            Parts[P] = Parts[P] * 10 + Text.at(I++).digitValue();
        if (I == Start)
            return false;
        if (P < 2) {
            if (I >= Text.size() || (Text.at(I) != QLatin1Char('-') && Text.at(I) != QLatin1Char('/')))
                return false;
            ++I;
        }
    }
    const QDate Date(Parts[0], Parts[1], Parts[2]);
    if (!Date.isValid())
        return false;
    Days = Date.toJulianDay() - PgEpochJulianDay;
    Rest = Text.mid(I);
    return true;
}

// "HH:MM[:SS[.ffffff]]": microseconds since midnight; nothing may follow.
bool ParseTime(QStringView Text, qint64 &Micros)
{
    int Parts[3] = {0, 0, 0};
    qsizetype I = 0;
    int Count = 0;
    for (int P = 0; P < 3 && I < Text.size(); ++P) {
        const qsizetype Start = I;
        while (I < Text.size() && Text.at(I).isDigit() && I - Start < 2)
            Parts[P] = Parts[P] * 10 + Text.at(I++).digitValue();
        if (I == Start)
            return false;
        ++Count;
        if (P < 2 && I < Text.size() && Text.at(I) == QLatin1Char(':'))
            ++I;
        else
            break;
    }
    if (Count < 2 || Parts[0] > 24 || Parts[1] > 59 || Parts[2] > 60)
        return false;
    qint64 Fraction = 0;
    if (I < Text.size() && Text.at(I) == QLatin1Char('.')) {
        ++I;
        int Digits = 0;
        while (I < Text.size() && Text.at(I).isDigit()) {
            if (Digits < 6) {
                Fraction = Fraction * 10 + Text.at(I).digitValue();
                ++Digits;
            }
            ++I;
        }
        while (Digits++ < 6)
            Fraction *= 10;
    }
    if (I != Text.size())
        return false;
    Micros = ((Parts[0] * 60LL + Parts[1]) * 60LL + Parts[2]) * 1000000LL + Fraction;
    return true;
}

bool ParseInteger(const QString &Text, qint64 Min, qint64 Max, qint64 &Value)
{
    bool Ok = false;
    Value = Text.trimmed().toLongLong(&Ok);
    return Ok && Value >= Min && Value <= Max;
}

// NUMERIC's binary form: base-10000 digits with a weight, a sign and the display scale.
bool EncodeNumeric(const QString &Value, QByteArray &Out)
{
    const QString Text = Value.trimmed();
    if (Text.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
        AppendBigEndian<qint16>(Out, 0);
        AppendBigEndian<qint16>(Out, 0);
        AppendBigEndian<quint16>(Out, 0xC000);
        AppendBigEndian<qint16>(Out, 0);
        return true;
    }
    qsizetype I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text.at(I) == QLatin1Char('-') || Text.at(I) == QLatin1Char('+')))
        Negative = Text.at(I++) == QLatin1Char('-');
    QByteArray Digits;
    qsizetype IntegerDigits = 0;
    bool Point = false;
    for (; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C.isDigit() && C.unicode() < 128) {
            Digits.append(static_cast<char>(C.unicode()));
            if (!Point)
                ++IntegerDigits;
        } else if (C == QLatin1Char('.') && !Point) {
            Point = true;
        } else {
            break;
        }
    }
    if (Digits.isEmpty())
        return false;
    qint64 Exponent = 0;
    if (I < Text.size() && (Text.at(I) == QLatin1Char('e') || Text.at(I) == QLatin1Char('E'))) {
        bool Ok = false;
        Exponent = Text.mid(I + 1).toLongLong(&Ok);
        if (!Ok || std::llabs(Exponent) > 1000)
            return false;
        I = Text.size();
    }
    if (I != Text.size())
        return false;
    const qsizetype FractionDigits = Digits.size() - IntegerDigits;
    const int DisplayScale = static_cast<int>(qMax<qint64>(0, FractionDigits - Exponent));
    // The digits with the decimal point after IntegerDigits of them, padded with zeros so that the
    // point falls on a boundary of the groups of four.
    IntegerDigits += Exponent;
    if (IntegerDigits < 0) {
        Digits.prepend(QByteArray(-IntegerDigits, '0'));
        IntegerDigits = 0;
    }
    if (IntegerDigits > Digits.size())
        Digits.append(QByteArray(IntegerDigits - Digits.size(), '0'));
    const qsizetype LeadPad = (4 - IntegerDigits % 4) % 4;
    QByteArray Padded = QByteArray(LeadPad, '0') + Digits;
    const qsizetype IntegerGroups = (IntegerDigits + LeadPad) / 4;
    while (Padded.size() % 4 != 0)
        Padded.append('0');
    std::vector<qint16> Groups;
    for (qsizetype G = 0; G < Padded.size(); G += 4)
        Groups.push_back(static_cast<qint16>(Padded.mid(G, 4).toInt()));
    qint64 Weight = IntegerGroups - 1;
    size_t First = 0;
    while (First < Groups.size() && Groups[First] == 0) {
        ++First;
        --Weight;
    }
    size_t Last = Groups.size();
    while (Last > First && Groups[Last - 1] == 0)
        --Last;
    if (First == Last) {
        Weight = 0;
        Negative = false;
    }
    if (Weight > 32767 || Weight < -32768)
        return false;
    AppendBigEndian<qint16>(Out, static_cast<qint16>(Last - First));
    AppendBigEndian<qint16>(Out, static_cast<qint16>(Weight));
    AppendBigEndian<quint16>(Out, Negative ? 0x4000 : 0x0000);
    AppendBigEndian<qint16>(Out, static_cast<qint16>(DisplayScale));
    for (size_t G = First; G < Last; ++G)
        AppendBigEndian<qint16>(Out, Groups[G]);
    return true;
}

QString PrimaryMessage(const PGresult *Result, PGconn *Conn)
{
    const char *Primary = Result ? PQresultErrorField(Result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!Primary)
        return QString::fromUtf8(Result ? PQresultErrorMessage(Result) : PQerrorMessage(Conn)).trimmed();
    QString Text = QString::fromUtf8(Primary);
    if (const char *Detail = PQresultErrorField(Result, PG_DIAG_MESSAGE_DETAIL))
        Text += QLatin1Char(' ') + QString::fromUtf8(Detail);
    return Text;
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
    for (const TDbColumn &Column : FColumns) {
        FEncodings.push_back(EncodingOf(Column));
        if (FEncodings.back() == TEncoding::None)
            FBinary = false;
    }
    QStringList Names;
    for (const TDbColumn &Column : FColumns)
        Names << Connection.QuoteName(Column.Name);
    FCommand = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                   .arg(Table, Names.join(QLatin1Char(',')),
                        FBinary ? QStringLiteral(" WITH (FORMAT binary)") : QString())
                   .toUtf8();
    FCells.resize(FColumns.size());
    FNullCells.assign(FColumns.size(), 1);
    FRowStarts.reserve(static_cast<size_t>(FBatchRows) + 1);
    FTags.reserve(static_cast<size_t>(FBatchRows));
}

void TPgCopyLoader::SetNull(int Column)
{
    FNullCells[static_cast<size_t>(Column)] = 1;
}

void TPgCopyLoader::SetText(int Column, const QString &Value)
{
    const size_t C = static_cast<size_t>(Column);
    QByteArray &Cell = FCells[C];
    Cell.resize(0);
    FNullCells[C] = 0;
    if (!FBinary) {
        AppendTabEscaped(Cell, Value);
        return;
    }
    QString Error;
    if (!EncodeBinary(Column, Value, Cell, Error) && FRowError.isEmpty())
        FRowError = Error;
}

bool TPgCopyLoader::EncodeBinary(int Column, const QString &Value, QByteArray &Out, QString &Error) const
{
    qint64 Number = 0;
    switch (FEncodings[static_cast<size_t>(Column)]) {
    case TEncoding::Text:
        AppendUtf8(Out, Value);
        return true;
    case TEncoding::Jsonb:
        Out.append('\1');
        AppendUtf8(Out, Value);
        return true;
    case TEncoding::Bool: {
        const QString T = Value.trimmed().toLower();
        if (T == QLatin1String("t") || T == QLatin1String("true") || T == QLatin1String("y") ||
            T == QLatin1String("yes") || T == QLatin1String("on") || T == QLatin1String("1")) {
            Out.append('\1');
            return true;
        }
        if (T == QLatin1String("f") || T == QLatin1String("false") || T == QLatin1String("n") ||
            T == QLatin1String("no") || T == QLatin1String("off") || T == QLatin1String("0")) {
            Out.append('\0');
            return true;
        }
        Error = SyntaxError("boolean", Value);
        return false;
    }
    case TEncoding::Int2:
        if (!ParseInteger(Value, -32768, 32767, Number))
            break;
        AppendBigEndian<qint16>(Out, static_cast<qint16>(Number));
        return true;
    case TEncoding::Int4:
        if (!ParseInteger(Value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                          Number))
            break;
        AppendBigEndian<qint32>(Out, static_cast<qint32>(Number));
        return true;
    case TEncoding::Int8:
        if (!ParseInteger(Value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                          Number))
            break;
        AppendBigEndian<qint64>(Out, Number);
        return true;
    case TEncoding::Float4:
    case TEncoding::Float8: {
        bool Ok = false;
        const double D = Value.trimmed().toDouble(&Ok);
        if (!Ok)
            break;
        if (FEncodings[static_cast<size_t>(Column)] == TEncoding::Float4) {
            const float F = static_cast<float>(D);
            quint32 Bits;
            std::memcpy(&Bits, &F, sizeof Bits);
            AppendBigEndian<quint32>(Out, Bits);
        } else {
            quint64 Bits;
            std::memcpy(&Bits, &D, sizeof Bits);
            AppendBigEndian<quint64>(Out, Bits);
        }
        return true;
    }
    case TEncoding::Numeric:
        if (!EncodeNumeric(Value, Out))
            break;
        return true;
    case TEncoding::Date: {
        QStringView Rest;
        if (!ParseDate(QStringView(Value).trimmed(), Number, Rest))
            break;
        AppendBigEndian<qint32>(Out, static_cast<qint32>(Number));
        return true;
    }
    case TEncoding::Time: {
        if (!ParseTime(QStringView(Value).trimmed(), Number))
            break;
        AppendBigEndian<qint64>(Out, Number);
        return true;
    }
    case TEncoding::TimeStamp: {
        QStringView Rest;
        qint64 Micros = 0;
        if (!ParseDate(QStringView(Value).trimmed(), Number, Rest))
            break;
        if (!Rest.isEmpty()) {
            if (Rest.front() != QLatin1Char(' ') && Rest.front() != QLatin1Char('T'))
                break;
            if (!ParseTime(Rest.mid(1).trimmed(), Micros))
                break;
        }
        AppendBigEndian<qint64>(Out, Number * 86400000000LL + Micros);
        return true;
    }
    case TEncoding::Bytea:
        if (Value.startsWith(QLatin1String("\\x"))) {
            const QByteArray Hex = Value.mid(2).toLatin1();
            const QByteArray Bytes = QByteArray::fromHex(Hex);
            if (Bytes.size() * 2 != Hex.size())
                break;
            Out.append(Bytes);
        } else {
            AppendUtf8(Out, Value);
        }
        return true;
    case TEncoding::Uuid: {
        QString Hex = Value.trimmed();
        Hex.remove(QLatin1Char('-')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        const QByteArray Bytes = QByteArray::fromHex(Hex.toLatin1());
        if (Hex.size() != 32 || Bytes.size() != 16)
            break;
        Out.append(Bytes);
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
    if (!FRowError.isEmpty()) {
        // A value that has no binary form of its column's type: the server would refuse it too.
        const QString Error = FRowError;
        FRowError.clear();
        FNullCells.assign(FColumns.size(), 1);
        RowFailed(Tag, Error);
        return;
    }
    FRowStarts.push_back(FBatch.size());
    FTags.push_back(Tag);
    if (FBinary) {
        AppendBigEndian<qint16>(FBatch, static_cast<qint16>(FColumns.size()));
        for (size_t C = 0; C < FCells.size(); ++C) {
            if (FNullCells[C]) {
                AppendBigEndian<qint32>(FBatch, -1);
            } else {
                AppendBigEndian<qint32>(FBatch, static_cast<qint32>(FCells[C].size()));
                FBatch.append(FCells[C]);
            }
        }
    } else {
        for (size_t C = 0; C < FCells.size(); ++C) {
            if (C > 0)
                FBatch.append('\t');
            if (FNullCells[C])
                FBatch.append("\\N", 2);
            else
                FBatch.append(FCells[C]);
        }
        FBatch.append('\n');
    }
    FNullCells.assign(FColumns.size(), 1);
    if (static_cast<int>(FTags.size()) >= FBatchRows)
        SendBatch();
}

void TPgCopyLoader::Finish()
{
    SendBatch();
}

void TPgCopyLoader::SendBatch()
{
    if (FTags.empty())
        return;
    FRowStarts.push_back(FBatch.size());
    SendOrSplit(0, FTags.size());
    FBatch.resize(0);
    FRowStarts.clear();
    FTags.clear();
}

void TPgCopyLoader::SendOrSplit(size_t First, size_t Last)
{
    const QString Error = SendRows(First, Last);
    if (Error.isEmpty()) {
        FRowsWritten += static_cast<qint64>(Last - First);
        return;
    }
    if (Last - First == 1) {
        RowFailed(FTags[First], Error);
        return;
    }
    const size_t Middle = First + (Last - First) / 2;
    SendOrSplit(First, Middle);
    SendOrSplit(Middle, Last);
}

QString TPgCopyLoader::SendRows(size_t First, size_t Last)
{
    PGconn *Conn = FConnection.Handle();
    PGresult *Start = PQexec(Conn, FCommand.constData());
    if (PQresultStatus(Start) != PGRES_COPY_IN) {
        // The command itself is refused (the table, a column, a right): no row can be written.
        const QString Error = QString::fromUtf8(PQresultErrorMessage(Start)).trimmed();
        PQclear(Start);
        throw EDbError(Error.isEmpty() ? FConnection.LastError() : Error);
    }
    PQclear(Start);
    bool Sent = true;
    if (FBinary)
        Sent = PQputCopyData(Conn, BinaryHeader, 19) == 1;
    // In pieces of at most 1 MiB, so that libpq does not copy a whole batch into its own buffer.
    qsizetype From = FRowStarts[First];
    const qsizetype To = FRowStarts[Last];
    while (Sent && From < To) {
        const int Piece = static_cast<int>(qMin<qsizetype>(To - From, 1 << 20));
        Sent = PQputCopyData(Conn, FBatch.constData() + From, Piece) == 1;
        From += Piece;
    }
    if (Sent && FBinary) {
        const char Trailer[2] = {'\xff', '\xff'};
        Sent = PQputCopyData(Conn, Trailer, 2) == 1;
    }
    if (PQputCopyEnd(Conn, Sent ? nullptr : "client failed to send the rows") != 1)
        throw EDbError(FConnection.LastError());
    QString Error;
    while (PGresult *Result = PQgetResult(Conn)) {
        if (PQresultStatus(Result) != PGRES_COMMAND_OK && Error.isEmpty())
            Error = PrimaryMessage(Result, Conn);
        PQclear(Result);
    }
    if (PQstatus(Conn) != CONNECTION_OK)
        throw EDbError(FConnection.LastError());
    if (!Sent && Error.isEmpty())
        Error = FConnection.LastError();
    return Error;
}

} // namespace ferrolin
