// The per-field validators: what the target column can take (mandatory value, text length, integer
// range), numeric texts normalised, the converted value kept as a variant.

#include "writers/ImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace ferrolin {

namespace {

EZelError InvalidInteger(const QString &Text)
{
    return EZelError(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid integer value"));
}

enum class TIntegerText
{
    NotANumber,
    TooBig,
    Number
};

// Optional sign and decimal digits only; more digits than 64 bits hold are too big.
TIntegerText ParseInt64(const QString &Text, qint64 &Value)
{
    qsizetype I = 0;
    if (I < Text.size() && (Text.at(I) == QLatin1Char('+') || Text.at(I) == QLatin1Char('-')))
        ++I;
    if (I == Text.size())
        return TIntegerText::NotANumber;
    for (qsizetype J = I; J < Text.size(); ++J) {
        if (Text.at(J).unicode() < '0' || Text.at(J).unicode() > '9')
            return TIntegerText::NotANumber;
    }
    bool Ok = false;
    Value = Text.toLongLong(&Ok);
    return Ok ? TIntegerText::Number : TIntegerText::TooBig;
}

} // namespace

// A decimal number written with the regional decimal separator and no thousands separators.
double ZelStrToFloat(const QString &Text)
{
    const QChar Separator = RegionalSettings().DecimalSeparator;
    QString Plain;
    Plain.reserve(Text.size());
    bool Digits = false;
    bool Point = false;
    bool Exponent = false;
    bool Valid = !Text.isEmpty();
    for (qsizetype I = 0; I < Text.size() && Valid; ++I) {
        const QChar C = Text.at(I);
        if (C.unicode() >= '0' && C.unicode() <= '9') {
            Digits = true;
            Plain += C;
        } else if ((C == QLatin1Char('+') || C == QLatin1Char('-')) &&
                   (I == 0 || Plain.endsWith(QLatin1Char('E')))) {
            Plain += C;
        } else if (C == Separator && !Point && !Exponent) {
            Point = true;
            Plain += QLatin1Char('.');
        } else if ((C == QLatin1Char('e') || C == QLatin1Char('E')) && Digits && !Exponent) {
            Exponent = true;
            Digits = false;
            Plain += QLatin1Char('E');
        } else {
            Valid = false;
        }
    }
    bool Ok = false;
    double Value = 0.0;
    if (Valid && Digits) {
        // Plain holds only ASCII digits, signs, "." and "E".
        const QByteArray Ascii = Plain.toLatin1();
        const char *End = Ascii.constData() + Ascii.size();
        const auto Parsed = std::from_chars(Ascii.constData() + (Ascii.startsWith('+') ? 1 : 0), End, Value);
        Ok = Parsed.ec == std::errc() && Parsed.ptr == End;
    }
    if (!Ok || !std::isfinite(Value))
        throw EZelError(QLatin1Char('\'') + Text + QStringLiteral("' is not a valid floating point value"));
    return Value;
}

qint64 ZelStrToInt64(const QString &Text)
{
    qint64 Value = 0;
    if (ParseInt64(Text, Value) != TIntegerText::Number)
        throw InvalidInteger(Text);
    return Value;
}

namespace {

// True when Text is what FloatText gives for its value: an optional minus, at most 15 significant
// digits, at most 15 integer digits without leading zeros, no trailing zeros after the regional
// decimal separator, and not below 0.00001; so the formatting can be skipped.
bool IsCanonicalFloatText(const QString &Text)
{
    const QChar Separator = RegionalSettings().DecimalSeparator;
    qsizetype I = Text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype IntegerStart = I;
    while (I < Text.size() && Text.at(I).unicode() >= '0' && Text.at(I).unicode() <= '9')
        ++I;
    const qsizetype IntegerDigits = I - IntegerStart;
    if (IntegerDigits == 0 || IntegerDigits > 15 ||
        (IntegerDigits > 1 && Text.at(IntegerStart) == QLatin1Char('0')))
        return false;
    if (I == Text.size())
        return Text != QLatin1String("-0");
    if (Text.at(I) != Separator)
        return false;
    const qsizetype FractionStart = ++I;
    while (I < Text.size() && Text.at(I).unicode() >= '0' && Text.at(I).unicode() <= '9')
        ++I;
    const qsizetype FractionDigits = I - FractionStart;
    if (I != Text.size() || FractionDigits == 0 || Text.back() == QLatin1Char('0'))
        return false;
    if (Text.at(IntegerStart) != QLatin1Char('0'))
        return IntegerDigits + FractionDigits <= 15;
    // "0.000ddd": the leading zeros of the fraction count as the exponent; below 0.00001 the
    // general form is scientific.
    qsizetype Zeros = 0;
    while (FractionStart + Zeros < Text.size() && Text.at(FractionStart + Zeros) == QLatin1Char('0'))
        ++Zeros;
    return Zeros < 5 && FractionDigits - Zeros <= 15;
}

// Columns of exact decimal numbers: NUMERIC, DECIMAL and money types, and integers with a scale.
bool IsExactDecimal(const TZELFieldDef &F)
{
    static const QStringList Names = {"NUMERIC",    "DECIMAL",  "DEC", "MONEY",
                                      "SMALLMONEY", "CURRENCY", "BCD", "FMTBCD"};
    return Names.contains(F.DataType) || (F.Scale > 0 && F.ValFieldType == zftInteger);
}

// A number that ZelStrToFloat accepts, with "." as its decimal separator and no plus sign.
QString PlainDecimalText(const QString &Text)
{
    QString Plain = Text;
    Plain.replace(RegionalSettings().DecimalSeparator, QLatin1Char('.'));
    if (Plain.startsWith(QLatin1Char('+')))
        Plain.remove(0, 1);
    return Plain;
}

// The general text form of a double: 15 significant digits, fixed notation unless the number has
// more than 15 integer digits or is below 0.00001, then "1.5E-7"; regional decimal separator.
QString FloatText(double Value)
{
    if (Value == 0)
        return QStringLiteral("0");
    // "-d.ddde+XX": the shortest digits that give the value back are its 15-digit rounding whenever
    // there are at most 15 of them, and they come without the slow exact rounding.
    QString Scientific = QString::number(Value, 'e', QLocale::FloatingPointShortest);
    if (Scientific.indexOf(QLatin1Char('e')) - (Value < 0 ? 1 : 0) -
            (Scientific.contains(QLatin1Char('.')) ? 1 : 0) >
        15)
        Scientific = QString::number(Value, 'e', 14);
    const qsizetype E = Scientific.indexOf(QLatin1Char('e'));
    const int Exponent = Scientific.mid(E + 1).toInt();
    const bool Negative = Scientific.startsWith(QLatin1Char('-'));
    QString Digits = Scientific.left(E).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (Digits.size() > 1 && Digits.endsWith(QLatin1Char('0')))
        Digits.chop(1);
    const QString Separator = RegionalSettings().DecimalSeparator;
    QString Text;
    if (Exponent >= 15 || std::fabs(Value) < 0.00001) {
        Text = Digits.left(1);
        if (Digits.size() > 1)
            Text += Separator + Digits.mid(1);
        Text += QLatin1Char('E') + QString::number(Exponent);
    } else if (Exponent < 0) {
        Text = QLatin1Char('0') + Separator + QString(-Exponent - 1, QLatin1Char('0')) + Digits;
    } else {
        if (Digits.size() <= Exponent + 1)
            Digits += QString(Exponent + 1 - Digits.size(), QLatin1Char('0'));
        Text = Digits.left(Exponent + 1);
        if (Digits.size() > Exponent + 1)
            Text += Separator + Digits.mid(Exponent + 1);
    }
    return Negative ? QLatin1Char('-') + Text : Text;
}

// The integer range of a 32-bit column, or of a 64-bit one.
bool IsInt64Column(const TZELFieldDef &F)
{
    const QString Type = F.DataType.toUpper();
    return Type == QLatin1String("BIGINT") || Type == QLatin1String("INT64") ||
           Type == QLatin1String("INT8") || F.ParamType == -5;
}

constexpr qint64 Int32Min = std::numeric_limits<qint32>::min();
constexpr qint64 Int32Max = std::numeric_limits<qint32>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();

} // namespace

void TImporterDM::ReportRejected(const TZELFieldDef &F, const QString &Text)
{
    FLM.FieldNo = F.FieldNo;
    FLM.FieldName = F.FieldName;
    FLM.DataType = F.DataType;
    FLM.Status = QStringLiteral("Error");
    FLM.MessageText = QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                      QStringLiteral(" Record Rejected: Field: ") + Text;
    WriteLogMessage(FLM);
}

bool TImporterDM::MandatoryPresent(const TZELFieldDef &F)
{
    if (!F.ValueIsNull)
        return true;
    ReportRejected(F, QStringLiteral("Mandatory field ") + F.FieldName + QStringLiteral(" is missing"));
    return false;
}

// Converts the text to an integer within [Min, Max]; a number outside gets the out-of-range report.
// Only leading and trailing blanks and control characters are removed: blanks inside a number stay,
// so that "1 5" is refused instead of becoming 15.
bool TImporterDM::NormaliseInteger(TZELFieldDef &F, qint64 Min, qint64 Max)
{
    const QString Text = TrimControls(F.StrValue);
    if (Text.isEmpty()) {
        F.StrValue.clear();
        F.VarValue = QVariant();
        return true;
    }
    qint64 Value = 0;
    const TIntegerText Kind = ParseInt64(Text, Value);
    if (Kind == TIntegerText::NotANumber)
        throw InvalidInteger(Text);
    F.StrValue = Kind == TIntegerText::Number ? QString::number(Value) : Text;
    if (Kind == TIntegerText::TooBig || Value < Min || Value > Max) {
        ReportRejected(F, QStringLiteral("Value '") + F.StrValue + QStringLiteral("' is too big for type ") +
                              F.DataType + QStringLiteral(" for  field ") + F.FieldName);
        return false;
    }
    F.VarValue = Value;
    return true;
}

bool TImporterDM::ValidateDummy(TZELFieldDef &)
{
    return true;
}

bool TImporterDM::ValidateApplicationField(TZELFieldDef &F)
{
    if (FFieldsList && F.FieldNo >= 1 && F.FieldNo <= qsizetype(FFieldsList->size())) {
        TZELFieldDef &Target = (*FFieldsList)[F.FieldNo - 1];
        if (&Target != &F)
            Target = F;
    }
    return true;
}

bool TImporterDM::ValidateMandatory(TZELFieldDef &F)
{
    return MandatoryPresent(F);
}

bool TImporterDM::ValidateString(TZELFieldDef &F)
{
    if (F.Length > 0 && !F.StrValue.isEmpty() && F.StrValue.size() > F.Length) {
        ReportRejected(F, QStringLiteral("Value '") + F.StrValue +
                              QStringLiteral("' is too long for field ") + F.FieldName);
        return false;
    }
    return true;
}

bool TImporterDM::ValidateStringM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateString(F);
}

bool TImporterDM::ValidateFloat(TZELFieldDef &F)
{
    const QString Text = TrimControls(F.StrValue);
    if (Text.isEmpty()) {
        F.StrValue.clear();
        F.VarValue = QVariant();
        return true;
    }
    const double Value = ZelStrToFloat(Text);
    if (IsCanonicalFloatText(Text)) {
        // The text is already the general form of its value.
        F.VarValue = Value;
        F.StrValue = Text;
        return true;
    }
    if (IsExactDecimal(F)) {
        // Every digit is kept: a double holds only 15 of them. The value travels on as text with
        // "." as its decimal separator.
        F.StrValue = Text;
        F.VarValue = PlainDecimalText(Text);
        return true;
    }
    F.VarValue = Value;
    F.StrValue = FloatText(Value);
    return true;
}

bool TImporterDM::ValidateFloatM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateFloat(F);
}

bool TImporterDM::ValidateInteger(TZELFieldDef &F)
{
    if (F.Scale > 0)
        return ValidateFloat(F);
    if (IsInt64Column(F))
        return NormaliseInteger(F, Int64Min, Int64Max);
    return NormaliseInteger(F, Int32Min, Int32Max);
}

bool TImporterDM::ValidateIntegerM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateInteger(F);
}

bool TImporterDM::ValidateBIGINT(TZELFieldDef &F)
{
    // A 64-bit integer with a scale holds an exact decimal number (Firebird's NUMERIC(18,4)).
    if (F.Scale > 0)
        return ValidateFloat(F);
    return NormaliseInteger(F, Int64Min, Int64Max);
}

bool TImporterDM::ValidateBIGINTM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateBIGINT(F);
}

bool TImporterDM::ValidateSmallInt(TZELFieldDef &F)
{
    return NormaliseInteger(F, -32768, 32767);
}

bool TImporterDM::ValidateSmallIntM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateSmallInt(F);
}

bool TImporterDM::ValidateTinyInt(TZELFieldDef &F)
{
    return NormaliseInteger(F, 0, 255);
}

bool TImporterDM::ValidateTinyIntM(TZELFieldDef &F)
{
    return MandatoryPresent(F) && ValidateTinyInt(F);
}

TValidateField TImporterDM::ChooseValidator(const TZELFieldDef &F)
{
    using Validator = bool (TImporterDM::*)(TZELFieldDef &);
    auto Bind = [this](Validator V) {
        return TValidateField([this, V](TZELFieldDef &Field) { return (this->*V)(Field); });
    };
    if (FConnection.ConnectionType == dtApplication)
        return Bind(&TImporterDM::ValidateApplicationField);
    if (FConnection.ConnectionType == dtSalesForce && F.Length > 0)
        return Bind(&TImporterDM::ValidateString);
    // A default of NULL (as some catalogues report "no default") gives a NOT NULL column no value.
    const bool NoDefault = F.DBDefault.isEmpty() ||
                           F.DBDefault.trimmed().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
    const bool Mandatory = F.Mandatory && NoDefault && F.MappingType != fmtNotMapped;
    if (F.IsBlob)
        return Bind(Mandatory ? &TImporterDM::ValidateMandatory : &TImporterDM::ValidateDummy);
    switch (F.ValFieldType) {
    case zftString:
    case zftWideString:
        return Bind(Mandatory ? &TImporterDM::ValidateStringM : &TImporterDM::ValidateString);
    case zftFloat:
        return Bind(Mandatory ? &TImporterDM::ValidateFloatM : &TImporterDM::ValidateFloat);
    case zftInteger:
        if (F.DataType == QLatin1String("BIGINT") || F.DataType == QLatin1String("INT64"))
            return Bind(Mandatory ? &TImporterDM::ValidateBIGINTM : &TImporterDM::ValidateBIGINT);
        return Bind(Mandatory ? &TImporterDM::ValidateIntegerM : &TImporterDM::ValidateInteger);
    case zftSmallInt:
        return Bind(Mandatory ? &TImporterDM::ValidateSmallIntM : &TImporterDM::ValidateSmallInt);
    case zftTinyInt:
        return Bind(Mandatory ? &TImporterDM::ValidateTinyIntM : &TImporterDM::ValidateTinyInt);
    default:
        return Bind(Mandatory ? &TImporterDM::ValidateMandatory : &TImporterDM::ValidateDummy);
    }
}

} // namespace ferrolin
