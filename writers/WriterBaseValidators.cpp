// The per-field validators: what the target column can take (mandatory value, text length, integer
// range), numeric texts normalised, the converted value kept as a variant.

#include "writers/WriterBase.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsStrings.h"

#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ferrolin {

namespace {

EZelError InvalidInteger(const QString &Text)
{
    return EZelError(QLatin1Char('\'') + ValueForLog(Text) +
                     QStringLiteral("' is not a valid integer value"));
}

enum class TIntegerText
{
    NotANumber,
    TooBig,
    Number
};

// Optional sign and decimal digits only; more digits than 64 bits hold are too big.
TIntegerText ParseInt64(QStringView Text, qint64 &Value)
{
    const char16_t *at = Text.utf16();
    const char16_t *const end = at + Text.size();
    const bool negative = at < end && *at == u'-';
    if (at < end && (negative || *at == u'+'))
        ++at;
    if (at == end)
        return TIntegerText::NotANumber;
    // The magnitude is gathered unsigned, so that the most negative value fits; 18 digits fit
    // whatever they are.
    quint64 magnitude = 0;
    for (const char16_t *safe = end - at > 18 ? at + 18 : end; at < safe; ++at) {
        const unsigned digit = unsigned(*at) - u'0';
        if (digit > 9)
            return TIntegerText::NotANumber;
        magnitude = magnitude * 10 + digit;
    }
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    bool tooBig = false;
    for (; at < end; ++at) {
        const unsigned digit = unsigned(*at) - u'0';
        if (digit > 9)
            return TIntegerText::NotANumber;
        if (magnitude > (limit - digit) / 10)
            tooBig = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (tooBig)
        return TIntegerText::TooBig;
    Value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return TIntegerText::Number;
}

// True when Text (an integer ParseInt64 read) is what QString::number gives for it: no plus sign,
// no leading zeros, not "-0".
bool IsCanonicalIntegerText(QStringView Text)
{
    const char16_t *at = Text.utf16();
    if (*at == u'+')
        return false;
    const qsizetype first = *at == u'-' ? 1 : 0;
    return at[first] != u'0' || Text.size() == 1;
}

// Sets Field to Text; nothing to do when Text is the whole of Field already.
void SetStrValue(QString &Field, QStringView Text)
{
    if (Text.size() != Field.size() || Text.data() != Field.constData())
        Field = Text.toString();
}

} // namespace

// A decimal number written with the regional decimal separator and no thousands separators.
double ZelStrToFloat(QStringView Text)
{
    const QChar separator = RegionalSettings().DecimalSeparator;
    // The number in the form from_chars reads; most numbers fit the buffer on the stack.
    QVarLengthArray<char, 64> plain;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    bool valid = !Text.isEmpty();
    for (qsizetype i = 0; i < Text.size() && valid; ++i) {
        const QChar c = Text.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits = true;
            plain.append(char(c.unicode()));
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) &&
                   (i == 0 || (!plain.isEmpty() && plain.back() == 'E'))) {
            plain.append(char(c.unicode()));
        } else if (c == separator && !point && !exponent) {
            point = true;
            plain.append('.');
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exponent) {
            exponent = true;
            digits = false;
            plain.append('E');
        } else {
            valid = false;
        }
    }
    bool ok = false;
    double value = 0.0;
    if (valid && digits) {
        const char *end = plain.constData() + plain.size();
        const auto parsed = std::from_chars(plain.constData() + (plain.front() == '+' ? 1 : 0), end, value);
        ok = parsed.ec == std::errc() && parsed.ptr == end;
    }
    if (!ok || !std::isfinite(value))
        throw EZelError(QLatin1Char('\'') + ValueForLog(Text.toString()) +
                        QStringLiteral("' is not a valid floating point value"));
    return value;
}

qint64 ZelStrToInt64(QStringView Text)
{
    qint64 value = 0;
    if (ParseInt64(Text, value) != TIntegerText::Number)
        throw InvalidInteger(Text.toString());
    return value;
}

namespace {

// The general text form of a double: 15 significant digits, fixed notation unless the number has
// more than 15 integer digits or is below 0.00001, then "1.5E-7"; regional decimal separator.
// True when Text is what FloatText gives for its value: an optional minus, at most 15 significant
// digits, at most 15 integer digits without leading zeros, no trailing zeros after the regional
// decimal separator, and not below 0.00001; so the formatting can be skipped.
bool IsCanonicalFloatText(QStringView Text)
{
    const QChar separator = RegionalSettings().DecimalSeparator;
    const auto isDigit = [&Text](qsizetype At) {
        return Text.at(At).unicode() >= '0' && Text.at(At).unicode() <= '9';
    };
    qsizetype i = Text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype integerStart = i;
    while (i < Text.size() && isDigit(i))
        ++i;
    const qsizetype integerDigits = i - integerStart;
    if (integerDigits == 0 || integerDigits > 15 ||
        (integerDigits > 1 && Text.at(integerStart) == QLatin1Char('0')))
        return false;
    if (i == Text.size())
        return Text != QLatin1String("-0");
    if (Text.at(i) != separator)
        return false;
    const qsizetype fractionStart = ++i;
    while (i < Text.size() && isDigit(i))
        ++i;
    const qsizetype fractionDigits = i - fractionStart;
    if (i != Text.size() || fractionDigits == 0 || Text.back() == QLatin1Char('0'))
        return false;
    if (Text.at(integerStart) != QLatin1Char('0'))
        return integerDigits + fractionDigits <= 15;
    // "0.000ddd": the leading zeros of the fraction count as the exponent; below 0.00001 the
    // general form is scientific.
    qsizetype zeros = 0;
    while (fractionStart + zeros < Text.size() && Text.at(fractionStart + zeros) == QLatin1Char('0'))
        ++zeros;
    return zeros < 5 && fractionDigits - zeros <= 15;
}

// Columns of exact decimal numbers: NUMERIC, DECIMAL and money types, and integers with a scale.
bool IsExactDecimal(const TZELFieldDef &F)
{
    if (F.Scale > 0 && F.ValFieldType == zftInteger)
        return true;
    for (const char *name :
         {"NUMERIC", "DECIMAL", "DEC", "MONEY", "SMALLMONEY", "CURRENCY", "BCD", "FMTBCD"}) {
        if (F.DataType == QLatin1String(name))
            return true;
    }
    return false;
}

// A number that ZelStrToFloat accepts, with "." as its decimal separator and no plus sign.
QString PlainDecimalText(QStringView Text)
{
    QString plain = Text.toString();
    plain.replace(RegionalSettings().DecimalSeparator, QLatin1Char('.'));
    if (plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    return plain;
}

// The general text form (as FloatText gives it) of a plain decimal text: an optional minus, digits and
// at most one regional decimal separator, with at most 15 significant and 15 integer digits and not
// below 0.00001. A double keeps 15 significant digits, so that form is the text with its leading
// integer zeros and trailing fraction zeros dropped, and no formatting is needed. False for any
// other text.
qsizetype TrimmedDecimalForm(QStringView Text, QChar *Out)
{
    const QChar separator = RegionalSettings().DecimalSeparator;
    const auto isDigit = [&Text](qsizetype At) {
        return Text.at(At).unicode() >= '0' && Text.at(At).unicode() <= '9';
    };
    const bool negative = Text.startsWith(QLatin1Char('-'));
    qsizetype i = negative ? 1 : 0;
    const qsizetype integerStart = i;
    while (i < Text.size() && isDigit(i))
        ++i;
    const qsizetype integerEnd = i;
    qsizetype fractionStart = i;
    if (i < Text.size()) {
        if (Text.at(i) != separator)
            return -1;
        fractionStart = ++i;
        while (i < Text.size() && isDigit(i))
            ++i;
        if (i != Text.size())
            return -1;
    }
    qsizetype fractionEnd = Text.size();
    if (integerEnd == integerStart && fractionEnd == fractionStart)
        return -1;
    qsizetype first = integerStart;
    while (first < integerEnd && Text.at(first) == QLatin1Char('0'))
        ++first;
    while (fractionEnd > fractionStart && Text.at(fractionEnd - 1) == QLatin1Char('0'))
        --fractionEnd;
    const qsizetype integerDigits = integerEnd - first;
    const qsizetype fractionDigits = fractionEnd - fractionStart;
    if (integerDigits > 15)
        return -1;
    if (integerDigits == 0) {
        if (fractionDigits == 0) {
            Out[0] = QLatin1Char('0');
            return 1;
        }
        qsizetype zeros = 0;
        while (Text.at(fractionStart + zeros) == QLatin1Char('0'))
            ++zeros;
        if (zeros >= 5 || fractionDigits - zeros > 15)
            return -1;
    } else if (integerDigits + fractionDigits > 15) {
        return -1;
    }
    // At most "-" + 15 digits + separator + 19 digits.
    QChar *form = Out;
    qsizetype n = 0;
    if (negative)
        form[n++] = QLatin1Char('-');
    if (integerDigits == 0)
        form[n++] = QLatin1Char('0');
    for (qsizetype k = first; k < integerEnd; ++k)
        form[n++] = Text.at(k);
    if (fractionDigits > 0) {
        form[n++] = separator;
        for (qsizetype k = fractionStart; k < fractionEnd; ++k)
            form[n++] = Text.at(k);
    }
    return n;
}

bool TrimmedDecimalText(QStringView Text, QString &Out)
{
    QChar form[GeneralTextRoom];
    const qsizetype n = TrimmedDecimalForm(Text, form);
    if (n < 0)
        return false;
    Out.resize(n);
    std::copy(form, form + n, Out.data());
    return true;
}

QString FloatText(double Value)
{
    if (Value == 0)
        return QStringLiteral("0");
    // "-d.ddde+XX": the shortest digits that give the value back are its 15-digit rounding whenever
    // there are at most 15 of them, and they come without the slow exact rounding.
    QString scientific = QString::number(Value, 'e', QLocale::FloatingPointShortest);
    if (scientific.indexOf(QLatin1Char('e')) - (Value < 0 ? 1 : 0) -
            (scientific.contains(QLatin1Char('.')) ? 1 : 0) >
        15)
        scientific = QString::number(Value, 'e', 14);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const int exponent = scientific.mid(e + 1).toInt();
    const bool negative = scientific.startsWith(QLatin1Char('-'));
    QString digits = scientific.left(e).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString separator = RegionalSettings().DecimalSeparator;
    QString text;
    if (exponent >= 15 || std::fabs(Value) < 0.00001) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += separator + digits.mid(1);
        text += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        text = QLatin1Char('0') + separator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        if (digits.size() <= exponent + 1)
            digits += QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        text = digits.left(exponent + 1);
        if (digits.size() > exponent + 1)
            text += separator + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + text : text;
}

// The integer range of a 32-bit column, or of a 64-bit one.
bool IsInt64Column(const TZELFieldDef &F)
{
    // Called for every value: the length rules out most types before a comparison without case.
    const auto is = [&F](QLatin1String Name) {
        return F.DataType.size() == Name.size() && F.DataType.compare(Name, Qt::CaseInsensitive) == 0;
    };
    return is(QLatin1String("BIGINT")) || is(QLatin1String("INT64")) || is(QLatin1String("INT8")) ||
           F.ParamType == -5;
}

constexpr qint64 Int32Min = std::numeric_limits<qint32>::min();
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

void TWriterBase::ReportRejected(const TZELFieldDef &F, const QString &Text)
{
    FLM.FieldNo = F.FieldNo;
    FLM.FieldName = F.FieldName;
    FLM.DataType = F.DataType;
    FLM.Status = QStringLiteral("Error");
    FLM.MessageText = QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                      QStringLiteral(" Record Rejected: Field: ") + Text;
    WriteLogMessage(FLM);
}

bool TWriterBase::MandatoryPresent(const TZELFieldDef &F)
{
    if (!F.ValueIsNull)
        return true;
    ReportRejected(F, QStringLiteral("Mandatory field ") + F.FieldName + QStringLiteral(" is missing"));
    return false;
}

// Converts the text to an integer within [Min, Max]; a number outside gets the out-of-range report.
// Only leading and trailing blanks and control characters are removed: blanks inside a number stay,
// so that "1 5" is refused instead of becoming 15.
bool TWriterBase::NormaliseInteger(TZELFieldDef &F, qint64 Min, qint64 Max)
{
    const QStringView text = TrimmedControls(F.StrValue);
    if (text.isEmpty()) {
        F.StrValue.clear();
        F.VarValue = QVariant();
        return true;
    }
    qint64 value = 0;
    const TIntegerText kind = ParseInt64(text, value);
    if (kind == TIntegerText::NotANumber)
        throw InvalidInteger(text.toString());
    if (kind == TIntegerText::Number && !IsCanonicalIntegerText(text))
        F.StrValue = QString::number(value);
    else
        SetStrValue(F.StrValue, text);
    if (kind == TIntegerText::TooBig || value < Min || value > Max) {
        ReportRejected(F, QStringLiteral("Value '") + ValueForLog(F.StrValue) +
                              QStringLiteral("' is too big for type ") + F.DataType +
                              QStringLiteral(" for  field ") + F.FieldName);
        return false;
    }
    F.VarValue = value;
    return true;
}

bool TWriterBase::ValidateDummy(TZELFieldDef &)
{
    return true;
}

bool TWriterBase::ValidateMandatory(TZELFieldDef &F)
{
    return MandatoryPresent(F);
}

bool TWriterBase::ValidateString(TZELFieldDef &F)
{
    if (F.Length > 0 && !F.StrValue.isEmpty() && F.StrValue.size() > F.Length) {
        ReportRejected(F, QStringLiteral("Value '") + ValueForLog(F.StrValue) +
                              QStringLiteral("' is too long for field ") + F.FieldName);
        return false;
    }
    return true;
}

bool TWriterBase::ValidateStringM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateString(F);
}

bool TWriterBase::ValidateFloat(TZELFieldDef &F)
{
    const QStringView text = TrimmedControls(F.StrValue);
    if (text.isEmpty()) {
        F.StrValue.clear();
        F.VarValue = QVariant();
        return true;
    }
    const double value = ZelStrToFloat(text);
    if (IsCanonicalFloatText(text)) {
        // The text is already the general form of its value.
        SetStrValue(F.StrValue, text);
        F.VarValue = value;
        return true;
    }
    if (IsExactDecimal(F)) {
        // Every digit is kept: a double holds only 15 of them. The value travels on as text with
        // "." as its decimal separator.
        F.VarValue = PlainDecimalText(text);
        SetStrValue(F.StrValue, text);
        return true;
    }
    F.VarValue = value;
    if (!TrimmedDecimalText(text, F.StrValue))
        F.StrValue = FloatText(value);
    return true;
}

bool TWriterBase::ValidateFloatM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateFloat(F);
}

bool TWriterBase::ValidateInteger(TZELFieldDef &F)
{
    if (F.Scale > 0)
        return ValidateFloat(F);
    if (IsInt64Column(F))
        return NormaliseInteger(F, Int64Min, Int64Max);
    return NormaliseInteger(F, Int32Min, Int32Max);
}

bool TWriterBase::ValidateIntegerM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateInteger(F);
}

bool TWriterBase::ValidateBIGINT(TZELFieldDef &F)
{
    // A 64-bit integer with a scale holds an exact decimal number (Firebird's NUMERIC(18,4)).
    if (F.Scale > 0)
        return ValidateFloat(F);
    return NormaliseInteger(F, Int64Min, Int64Max);
}

bool TWriterBase::ValidateBIGINTM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateBIGINT(F);
}

bool TWriterBase::ValidateSmallInt(TZELFieldDef &F)
{
    return NormaliseInteger(F, -32768, 32767);
}

bool TWriterBase::ValidateSmallIntM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateSmallInt(F);
}

bool TWriterBase::ValidateTinyInt(TZELFieldDef &F)
{
    return NormaliseInteger(F, 0, 255);
}

bool TWriterBase::ValidateTinyIntM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateTinyInt(F);
}

TWriterBase::TValidator TWriterBase::ChooseValidator(const TZELFieldDef &F) const
{
    if (FConnection.ConnectionType == dtSalesForce && F.Length > 0)
        return TValidator::String;
    // A default of NULL (as some catalogues report "no default") gives a NOT NULL column no value.
    const bool noDefault = F.DBDefault.isEmpty() ||
                           F.DBDefault.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    const bool mandatory = F.Mandatory && noDefault && F.MappingType != fmtNotMapped;
    if (F.IsBlob)
        return mandatory ? TValidator::Mandatory : TValidator::Dummy;
    switch (F.ValFieldType) {
    case zftString:
    case zftWideString:
        return mandatory ? TValidator::StringM : TValidator::String;
    case zftFloat:
        return mandatory ? TValidator::FloatM : TValidator::Float;
    case zftInteger:
        if (F.DataType == QLatin1String("BIGINT") || F.DataType == QLatin1String("INT64"))
            return mandatory ? TValidator::BigIntM : TValidator::BigInt;
        return mandatory ? TValidator::IntegerM : TValidator::Integer;
    case zftSmallInt:
        return mandatory ? TValidator::SmallIntM : TValidator::SmallInt;
    case zftTinyInt:
        return mandatory ? TValidator::TinyIntM : TValidator::TinyInt;
    default:
        return mandatory ? TValidator::Mandatory : TValidator::Dummy;
    }
}

TValidateField TWriterBase::ValidatorRoutine(TValidator V)
{
    using Validator = bool (TWriterBase::*)(TZELFieldDef &);
    static const Validator routines[] = {
        &TWriterBase::ValidateDummy,   &TWriterBase::ValidateMandatory, &TWriterBase::ValidateString,
        &TWriterBase::ValidateStringM, &TWriterBase::ValidateFloat,     &TWriterBase::ValidateFloatM,
        &TWriterBase::ValidateInteger, &TWriterBase::ValidateIntegerM,  &TWriterBase::ValidateBIGINT,
        &TWriterBase::ValidateBIGINTM, &TWriterBase::ValidateSmallInt,  &TWriterBase::ValidateSmallIntM,
        &TWriterBase::ValidateTinyInt, &TWriterBase::ValidateTinyIntM};
    const Validator routine = routines[static_cast<int>(V)];
    return [this, routine](TZELFieldDef &Field) { return (this->*routine)(Field); };
}

TFieldValidation TWriterBase::FieldValidation(const TZELFieldDef &F) const
{
    using K = TFieldValidation::TKind;
    TFieldValidation v;
    const auto integer = [&v](qint64 Min, qint64 Max) {
        v.Kind = K::Integer;
        v.Min = Min;
        v.Max = Max;
    };
    const auto decimal = [&v, &F] {
        v.Kind = K::Float;
        v.ExactDecimal = IsExactDecimal(F);
    };
    // As the validators decide with every value: a scaled integer column holds decimals.
    switch (FValidators.at(size_t(F.ArrayID))) {
    case TValidator::Dummy:
        break;
    case TValidator::Mandatory:
        v.Mandatory = true;
        break;
    case TValidator::StringM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::String:
        v.Kind = K::Text;
        break;
    case TValidator::FloatM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::Float:
        decimal();
        break;
    case TValidator::IntegerM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::Integer:
        if (F.Scale > 0)
            decimal();
        else if (IsInt64Column(F))
            integer(Int64Min, Int64Max);
        else
            integer(Int32Min, Int32Max);
        break;
    case TValidator::BigIntM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::BigInt:
        if (F.Scale > 0)
            decimal();
        else
            integer(Int64Min, Int64Max);
        break;
    case TValidator::SmallIntM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::SmallInt:
        integer(-32768, 32767);
        break;
    case TValidator::TinyIntM:
        v.Mandatory = true;
        [[fallthrough]];
    case TValidator::TinyInt:
        integer(0, 255);
        break;
    }
    return v;
}

bool IsGeneralFloatText(QStringView Text)
{
    return IsCanonicalFloatText(Text);
}

qsizetype GeneralDecimalText(QStringView Text, QChar *Out)
{
    return TrimmedDecimalForm(Text, Out);
}

bool ReadInteger(QStringView Text, qint64 Min, qint64 Max, qint64 &Value, bool &Plain)
{
    if (ParseInt64(Text, Value) != TIntegerText::Number || Value < Min || Value > Max)
        return false;
    Plain = IsCanonicalIntegerText(Text);
    return true;
}

} // namespace ferrolin
