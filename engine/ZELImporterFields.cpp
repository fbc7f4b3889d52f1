// The field processors: one entry per target field that gets a value, with the two stages chosen for
// that field when the run starts (where the value comes from; format, null policy and the writer's
// validation).

#include "engine/ZELImporter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "writers/ImporterDMUn.h"

#include <QDateTime>

namespace ferrolin {

namespace {

TSQLTimeStamp TimeStampOf(const QDateTime &Value)
{
    TSQLTimeStamp T;
    const QDate D = Value.date();
    const QTime Time = Value.time();
    T.Year = quint16(D.year());
    T.Month = quint16(D.month());
    T.Day = quint16(D.day());
    T.Hour = quint16(Time.hour());
    T.Minute = quint16(Time.minute());
    T.Second = quint16(Time.second());
    return T;
}

// Text may be the field's own StrValue (a calculated value already in place).
void SetText(TZELFieldDef &TF, const QString &Text)
{
    if (&Text != &TF.StrValue)
        TF.StrValue = Text;
    StringToAnsi(TF.StrValue, TF.AnsiStrValue);
    TF.ValueIsNull = false;
}

void SetNull(TZELFieldDef &TF)
{
    TF.StrValue.clear();
    TF.AnsiStrValue.clear();
    TF.ValueIsNull = true;
    TF.TimeStampValue = TSQLTimeStamp();
}

// The current date and time as the field's value.
void SetSysdate(TZELFieldDef &TF)
{
    const QDateTime Now = QDateTime::currentDateTime();
    TF.TimeStampValue = TimeStampOf(Now);
    SetText(TF, Now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace

void tZELImporter::BuildFieldProcessors()
{
    FPaObjects.clear();
    for (TZELFieldDef &TF : FTargetFields) {
        TPA P;
        P.TF = &TF;
        if (TF.MappingType == fmtMappedTo) {
            if (TF.MappedToId < 0)
                continue;
            P.AssignValue = &tZELImporter::CallFieldProcessor;
            P.MappedToId = TF.MappedToId;
        } else if (TF.MappingType == fmtCalculation || TF.MappingType == fmtScript) {
            P.AssignValue = &tZELImporter::CalculateField;
        } else {
            continue;
        }
        if (!TF.Format.isEmpty()) {
            P.AssignValueP2 = &tZELImporter::AssignFormattedField;
            P.FormatDate = SelectDateParser(TF);
        } else {
            P.AssignValueP2 = &tZELImporter::AssignField;
        }
        FPaObjects.push_back(P);
    }
}

// The numbers are kept as they stand when the field processors start; their texts are made when a
// script or the host reads them, so rows that never ask for them do not pay for the formatting.
void tZELImporter::SetRowParameters()
{
    FRowLineNumber = FCurRecNo;
    FRowOutputNumber = FCurRecNo - FRejectedRecords - FFiltered;
    FRowParametersStale = true;
}

void tZELImporter::RefreshRowParameters()
{
    if (!FRowParametersStale)
        return;
    FRowParametersStale = false;
    FParameters[spLineNumber] = QString::number(FRowLineNumber);
    FParameters[spRecordNumber] = FParameters[spLineNumber];
    FParameters[spOutputRecordNumber] = QString::number(FRowOutputNumber);
}

bool tZELImporter::ProcessFields()
{
    SetRowParameters();
    bool Rejected = false;
    for (qsizetype I = 0; I < qsizetype(FPaObjects.size()) && !Rejected && !FDiscardRow; ++I) {
        const TPA &P = FPaObjects[I];
        (this->*P.AssignValue)(I, *P.TF, FScriptBridge.SourceText(P.MappedToId), Rejected);
    }
    return Rejected;
}

bool tZELImporter::CheckRowFields()
{
    SetRowParameters();
    bool AnyRejected = false;
    for (qsizetype I = 0; I < qsizetype(FPaObjects.size()); ++I) {
        const TPA &P = FPaObjects[I];
        const QString &Incoming = FScriptBridge.SourceText(P.MappedToId);
        bool Rejected = false;
        (this->*P.AssignValue)(I, *P.TF, Incoming, Rejected);
        AnyRejected = AnyRejected || Rejected;
    }
    return AnyRejected;
}

void tZELImporter::CallFieldProcessor(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                                      bool &AssigmentFailed)
{
    (this->*FPaObjects[Index].AssignValueP2)(Index, TF, StrValue, AssigmentFailed);
}

void tZELImporter::CalculateField(qsizetype Index, TZELFieldDef &TF, const QString &, bool &AssigmentFailed)
{
    try {
        // The value goes straight into the field, reusing its text; the second stage validates and
        // converts it once.
        FScriptBridge.Calculate(&TF - FTargetFields.data(), TF.StrValue);
        TF.ValueIsNull = false;
    } catch (const EZelError &E) {
        const QString Reason =
            QStringLiteral("Record/Line:%1 Record rejected : Can't calculate expression%2 for  "
                           "field %3 %4 %5")
                .arg(FCurRecNo)
                .arg(TF.Expression, TF.FieldName, TF.DataType, E.message());
        switch (TF.IfError) {
        case oeSetToNull:
            SetNull(TF);
            break;
        case oeSetToDefault:
            SetText(TF, TF.Default);
            break;
        case oeSetToSysdate:
            SetSysdate(TF);
            break;
        default:
            ApplyRowErrorPolicy(TF, Reason, AssigmentFailed);
            return;
        }
    }
    (this->*FPaObjects[Index].AssignValueP2)(Index, TF, TF.StrValue, AssigmentFailed);
}

// Reject, discard or abort: the row goes no further. Reject and abort log the reason as an error; a
// discarded row is dropped with a warning and is neither written nor rejected.
bool tZELImporter::ApplyRowErrorPolicy(TZELFieldDef &TF, const QString &Reason, bool &AssigmentFailed)
{
    switch (TF.IfError) {
    case oeDiscard:
        FDiscardRow = true;
        InternalSimpleWriteToLog(
            QStringLiteral("Warning"),
            QString(Reason).replace(QStringLiteral("Record rejected"), QStringLiteral("Record discarded")));
        return true;
    case oeAbort:
        RejectField(Reason, AssigmentFailed);
        AbortRun();
        return true;
    case oeReject:
        RejectField(Reason, AssigmentFailed);
        return true;
    default:
        return false;
    }
}

// A null value where the field takes none; "Abort" also stops the run.
void tZELImporter::RejectNull(const TZELFieldDef &TF, bool &AssigmentFailed)
{
    RejectField(QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 can't contain null")
                    .arg(FCurRecNo)
                    .arg(TF.FieldName),
                AssigmentFailed);
    if (TF.IfNull == inAbort)
        AbortRun();
}

void tZELImporter::RejectField(const QString &Message, bool &AssigmentFailed)
{
    InternalSimpleWriteToLog(QStringLiteral("Error"), Message);
    AssigmentFailed = true;
}

void tZELImporter::AssignFormattedField(qsizetype Index, TZELFieldDef &TF, const QString &StrValue,
                                        bool &AssigmentFailed)
{
    const TFormatStrToDate2 FormatDate = FPaObjects[Index].FormatDate;
    if (!StrValue.isEmpty()) {
        try {
            QString Value = StrValue;
            FormatDate(Value, TF);
            SetText(TF, StrValue);
        } catch (const std::exception &) {
            const QString Reason =
                QStringLiteral("Record/Line:%1 Record rejected : Can't apply format %2 for  "
                               "field %3(%4) value %5")
                    .arg(FCurRecNo)
                    .arg(TF.Format, TF.FieldName, TF.DataType, StrValue);
            switch (TF.IfError) {
            case oeSetToNull:
                SetNull(TF);
                break;
            case oeSetToDefault: {
                QString Default = TF.Default;
                FormatDate(Default, TF);
                SetText(TF, TF.Default);
                break;
            }
            case oeSetToSysdate:
                SetSysdate(TF);
                break;
            default:
                ApplyRowErrorPolicy(TF, Reason, AssigmentFailed);
                return;
            }
        }
    } else if (TF.IfNull == inDefault) {
        QString Default = TF.Default;
        FormatDate(Default, TF);
        SetText(TF, TF.Default);
    } else if (TF.IfNull == inReject || TF.IfNull == inAbort) {
        RejectNull(TF, AssigmentFailed);
        return;
    } else {
        SetNull(TF);
    }
    AssignToWriter(TF, AssigmentFailed);
}

void tZELImporter::AssignField(qsizetype, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed)
{
    if (!StrValue.isEmpty()) {
        SetText(TF, StrValue);
    } else if (TF.IfNull == inDefault) {
        SetText(TF, TF.Default);
    } else if (TF.IfNull == inReject || TF.IfNull == inAbort) {
        RejectNull(TF, AssigmentFailed);
        return;
    } else {
        SetNull(TF);
    }
    AssignToWriter(TF, AssigmentFailed);
}

void tZELImporter::AssignToWriter(TZELFieldDef &TF, bool &AssigmentFailed)
{
    TF.ErrorMessage.clear();
    try {
        if (Importer->AssignFieldValue(TF))
            return;
        AssigmentFailed = true;
        if (!TF.ErrorMessage.isEmpty())
            InternalSimpleWriteToLog(QStringLiteral("Error"),
                                     QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Message: %3")
                                         .arg(FCurRecNo)
                                         .arg(TF.FieldName, TF.ErrorMessage));
    } catch (const EZelError &E) {
        RejectWriterException(TF, E.message(), AssigmentFailed);
    } catch (const std::exception &E) {
        RejectWriterException(TF, QString::fromUtf8(E.what()), AssigmentFailed);
    }
}

void tZELImporter::RejectWriterException(const TZELFieldDef &TF, const QString &Message,
                                         bool &AssigmentFailed)
{
    RejectField(QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Value: %3 Datatype: %4 Message: %5")
                    .arg(FCurRecNo)
                    .arg(TF.FieldName, TF.StrValue, TF.DataType, Message),
                AssigmentFailed);
}

} // namespace ferrolin
