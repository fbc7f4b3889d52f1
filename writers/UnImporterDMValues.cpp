// The value path of the native writers: each text or number field's routine is chosen once per
// load, validates the value from a view of its text and hands it straight to the loader's column,
// or binds it to the parameters of the statements or the batch of the load, as AssignFieldValue
// does. A value that is not in the form they take as it stands (one to report, a number to write in
// its general form that needs more than its digits) goes through AssignFieldValue, which decides it
// as for every other field. A date field of the loader takes the text of the date parts that the
// engine read in place with the field's format.

#include "writers/UnImporterDMUn.h"

#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"

#include <charconv>

namespace ferrolin {

namespace {

using TKind = TFieldValidation::TKind;

// The plain form of an integer, at Out (room for 24 characters); its length.
qsizetype IntegerText(qint64 Value, QChar *Out)
{
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
    for (const char *p = digits; p < end; ++p)
        *Out++ = QLatin1Char(*p);
    return end - digits;
}

} // namespace

bool TUnImporterDM::FieldValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null)
{
    if (Null) {
        F.StrValue.clear();
        F.TimeStampValue = TSQLTimeStamp();
    } else {
        F.StrValue = Text.toString();
    }
    F.ValueIsNull = Null;
    F.VarValue.clear();
    F.ErrorMessage.clear();
    return Writer.AssignFieldValue(F);
}

template<TFieldValidation::TKind Kind, bool Mandatory>
bool TUnImporterDM::LoaderValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null)
{
    auto &w = static_cast<TUnImporterDM &>(Writer);
    TDbLoader &loader = *w.FLoader;
    const int column = F.InsertPID;
    if (Null) {
        if (Mandatory)
            return FieldValue(Writer, F, Text, Null);
        if (column >= 0)
            loader.SetNull(column);
        return true;
    }
    if constexpr (Kind == TKind::Text) {
        if (F.Length > 0 && Text.size() > F.Length)
            return FieldValue(Writer, F, Text, Null);
        if (column >= 0)
            loader.SetText(column, Text);
        return true;
    }
    // A number without blanks around it; none left is null.
    const QStringView number = TrimmedControls(Text);
    if (number.isEmpty()) {
        if (column >= 0)
            loader.SetNull(column);
        return true;
    }
    if constexpr (Kind == TKind::Integer) {
        const TFieldValidation &v = w.FValuePlans[size_t(F.ArrayID)].Validation;
        qint64 value = 0;
        bool plain = false;
        if (!ReadInteger(number, v.Min, v.Max, value, plain))
            return FieldValue(Writer, F, Text, Null);
        if (column < 0)
            return true;
        if (plain) {
            loader.SetInteger(column, value, number);
        } else {
            QChar form[24];
            loader.SetInteger(column, value, QStringView(form, IntegerText(value, form)));
        }
        return true;
    } else {
        // The decimal separator is "." (ValueRoutine): the general form is the loader's text.
        if (IsGeneralFloatText(number)) {
            if (column >= 0)
                loader.SetText(column, number);
            return true;
        }
        QChar form[GeneralTextRoom];
        const qsizetype length = GeneralDecimalText(number, form);
        if (length < 0)
            return FieldValue(Writer, F, Text, Null);
        // An exact decimal keeps every digit of its text.
        if (column >= 0)
            loader.SetText(column, w.FValuePlans[size_t(F.ArrayID)].Validation.ExactDecimal
                                       ? number
                                       : QStringView(form, length));
        return true;
    }
}

template<TFieldValidation::TKind Kind, bool Mandatory>
bool TUnImporterDM::BoundValue(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null)
{
    auto &w = static_cast<TUnImporterDM &>(Writer);
    const TValuePlan &plan = w.FValuePlans[size_t(F.ArrayID)];
    const auto bind = [&plan](auto &&Bind) {
        for (int t = 0; t < plan.Count; ++t)
            Bind(*plan.Targets[size_t(t)].Statement, plan.Targets[size_t(t)].Param);
    };
    const auto bindNull = [&bind] { bind([](TDbStatement &S, int P) { S.BindNull(P); }); };
    if (Null) {
        if (Mandatory)
            return FieldValue(Writer, F, Text, Null);
        bindNull();
        return true;
    }
    if constexpr (Kind == TKind::Text) {
        if (F.Length > 0 && Text.size() > F.Length)
            return FieldValue(Writer, F, Text, Null);
        bind([Text](TDbStatement &S, int P) { S.BindText(P, Text); });
        return true;
    }
    const QStringView number = TrimmedControls(Text);
    if (number.isEmpty()) {
        bindNull();
        return true;
    }
    if constexpr (Kind == TKind::Integer) {
        qint64 value = 0;
        bool plain = false;
        if (!ReadInteger(number, plan.Validation.Min, plan.Validation.Max, value, plain))
            return FieldValue(Writer, F, Text, Null);
        bind([value](TDbStatement &S, int P) { S.BindInt64(P, value); });
        return true;
    } else {
        // A number in its general form travels as a number; an exact decimal's other texts keep
        // every digit as text.
        QChar form[GeneralTextRoom];
        const bool general = IsGeneralFloatText(number);
        if (!general && GeneralDecimalText(number, form) < 0)
            return FieldValue(Writer, F, Text, Null);
        if (!general && plan.Validation.ExactDecimal) {
            bind([number](TDbStatement &S, int P) { S.BindText(P, number); });
            return true;
        }
        const double value = ZelStrToFloat(number);
        bind([value](TDbStatement &S, int P) { S.BindDouble(P, value); });
        return true;
    }
}

template<TTimeStampForm Form>
bool TUnImporterDM::LoaderDate(TImporterDM &Writer, TZELFieldDef &F, QStringView, bool)
{
    // As AssignTimeStampValue and AssignTimeValue leave it for the loader: parts all 0 are null.
    TDbLoader &loader = *static_cast<TUnImporterDM &>(Writer).FLoader;
    if (F.InsertPID < 0)
        return true;
    if (IsEmptyTimeStamp(F.TimeStampValue)) {
        loader.SetNull(F.InsertPID);
        return true;
    }
    if constexpr (Form == TTimeStampForm::Date) {
        loader.SetDate(F.InsertPID, F.TimeStampValue);
    } else {
        QChar text[TimeStampTextRoom];
        loader.SetText(F.InsertPID, QStringView(text, TimeStampText(F.TimeStampValue, Form, text)));
    }
    return true;
}

TImporterDM::TValueRoutine TUnImporterDM::DateValueRoutine(const TZELFieldDef &F)
{
    if (!FUseL || !FLoader || !IsOwnField(F) || F.IsBlob || FieldValidation(F).Kind != TKind::Accept)
        return nullptr;
    switch (F.ValFieldType) {
    case zftTime:
        return &LoaderDate<TTimeStampForm::Time>;
    case zftDate:
    case zftSmallDateTime:
    case zftTimeStamp:
        return TimeStampForm(F) == TTimeStampForm::Date ? &LoaderDate<TTimeStampForm::Date>
                                                        : &LoaderDate<TTimeStampForm::DateTime>;
    default:
        return nullptr;
    }
}

bool TUnImporterDM::IsOwnField(const TZELFieldDef &F) const
{
    return F.ArrayID >= 0 && FFieldsList && size_t(F.ArrayID) < FFieldsList->size() &&
           &(*FFieldsList)[size_t(F.ArrayID)] == &F;
}

TImporterDM::TValueRoutine TUnImporterDM::ValueRoutine(const TZELFieldDef &F)
{
    if (!IsOwnField(F))
        return nullptr;
    const TFieldValidation v = FieldValidation(F);
    const bool text = F.ValFieldType == zftString || F.ValFieldType == zftWideString;
    const bool number = F.ValFieldType == zftFloat || F.ValFieldType == zftInteger ||
                        F.ValFieldType == zftSmallInt || F.ValFieldType == zftTinyInt;
    // Numbers are read in their own forms only where the decimal separator is that of the
    // loaders' texts.
    const bool point = RegionalSettings().DecimalSeparator == QLatin1Char('.');
    if (F.IsBlob || !((text && v.Kind == TKind::Text) ||
                      (number && point && (v.Kind == TKind::Integer || v.Kind == TKind::Float))))
        return nullptr;

    TValuePlan plan;
    plan.Validation = v;
    const auto target = [&plan](TDbStatement *Statement, int Param) {
        if (Statement && Param >= 0 && Param < Statement->ParamCount())
            plan.Targets[size_t(plan.Count++)] = TValueTarget{Statement, Param};
    };
    bool loader = false;
    if (FUseL) {
        if (!FLoader)
            return nullptr;
        loader = true;
    } else if (FConnection.TableType == ttStoredProcedure) {
        target(FProcedure.get(), F.InsertPID);
    } else if (FBatch) {
        target(FBatch.get(), BatchParam(F));
    } else {
        switch (Transformation()) {
        case ttADD:
            target(FInsert.get(), F.InsertPID);
            break;
        case ttADDONLY:
            target(FInsert.get(), F.InsertPID);
            target(FCount.get(), F.CountPID);
            break;
        case ttADDUPDATE:
            target(FInsert.get(), F.InsertPID);
            target(FCount.get(), F.CountPID);
            target(FUpdate.get(), F.UpdatePID);
            break;
        case ttUPDATE:
            target(FUpdate.get(), F.UpdatePID);
            break;
        case ttDELETE:
            target(FDelete.get(), F.DeletePID);
            break;
        }
    }
    if (FValuePlans.size() < FFieldsList->size())
        FValuePlans.resize(FFieldsList->size());
    FValuePlans[size_t(F.ArrayID)] = plan;

    using R = TValueRoutine;
    static constexpr R loaderRoutines[3][2] = {
        {&LoaderValue<TKind::Text, false>, &LoaderValue<TKind::Text, true>},
        {&LoaderValue<TKind::Integer, false>, &LoaderValue<TKind::Integer, true>},
        {&LoaderValue<TKind::Float, false>, &LoaderValue<TKind::Float, true>}};
    static constexpr R boundRoutines[3][2] = {
        {&BoundValue<TKind::Text, false>, &BoundValue<TKind::Text, true>},
        {&BoundValue<TKind::Integer, false>, &BoundValue<TKind::Integer, true>},
        {&BoundValue<TKind::Float, false>, &BoundValue<TKind::Float, true>}};
    const int kind = v.Kind == TKind::Text ? 0 : v.Kind == TKind::Integer ? 1 : 2;
    return (loader ? loaderRoutines : boundRoutines)[kind][v.Mandatory ? 1 : 0];
}

} // namespace ferrolin
