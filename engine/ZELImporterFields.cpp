// The field processors: one entry per target field that gets a value, with the two stages chosen for
// that field when the run starts (where the value comes from; format, null policy and the writer's
// validation).

#include "engine/ZELImporter.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsDates.h"
#include "foundation/ZelToolsStrings.h"
#include "script/ScriptValue.h"
#include "writers/ImporterDMUn.h"

#include <QDateTime>

#include <algorithm>

namespace ferrolin {

namespace {

TSQLTimeStamp TimeStampOf(const QDateTime &Value)
{
    TSQLTimeStamp t;
    const QDate d = Value.date();
    const QTime time = Value.time();
    t.Year = quint16(d.year());
    t.Month = quint16(d.month());
    t.Day = quint16(d.day());
    t.Hour = quint16(time.hour());
    t.Minute = quint16(time.minute());
    t.Second = quint16(time.second());
    return t;
}

// Text may be the field's own StrValue (a calculated value already in place). Ansi: the writer reads
// the value in the 8-bit code page too.
void SetText(TZELFieldDef &TF, const QString &Text, bool Ansi)
{
    // The converted value of the previous row is gone with it; holding it would also keep the
    // field's text shared.
    TF.VarValue.clear();
    if (&Text != &TF.StrValue) {
        if (Text.isEmpty()) {
            TF.StrValue = Text;
        } else {
            // Copied into the field's own buffer rather than shared: the reader overwrites its row
            // in place, and a text shared with it would make both allocate anew with every row.
            TF.StrValue.resize(Text.size());
            ScriptCopyChars(Text.constData(), Text.size(), TF.StrValue.data());
        }
    }
    if (Ansi)
        StringToAnsi(TF.StrValue, TF.AnsiStrValue);
    TF.ValueIsNull = false;
}

void SetNull(TZELFieldDef &TF)
{
    TF.StrValue.clear();
    TF.AnsiStrValue.clear();
    TF.VarValue.clear();
    TF.ValueIsNull = true;
    TF.TimeStampValue = TSQLTimeStamp();
}

// The field's default as its value; a formatted field reads it with its format first, which sets its
// date parts.
void SetDefault(TZELFieldDef &TF, TFormatStrToDate2 FormatDate, bool Ansi)
{
    if (FormatDate) {
        QString Default = TF.Default;
        FormatDate(Default, TF);
    }
    SetText(TF, TF.Default, Ansi);
}

// Columns whose values the writers take from TimeStampValue.
bool IsDateColumn(const TZELFieldDef &TF)
{
    return TF.ValFieldType == zftDate || TF.ValFieldType == zftSmallDateTime ||
           TF.ValFieldType == zftTimeStamp;
}

// The current date and time as the field's value.
void SetSysdate(TZELFieldDef &TF, bool Ansi)
{
    const QDateTime now = QDateTime::currentDateTime();
    TF.TimeStampValue = TimeStampOf(now);
    SetText(TF, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Ansi);
}

} // namespace

void tZELImporter::BuildFieldProcessors()
{
    FAnsiValues = Importer->UsesAnsiValues();
    FPaObjects.clear();
    for (TZELFieldDef &tf : FTargetFields) {
        TPA p;
        p.TF = &tf;
        if (tf.MappingType == fmtMappedTo) {
            if (tf.MappedToId < 0)
                continue;
            p.AssignValue = &tZELImporter::CallFieldProcessor;
            p.MappedToId = tf.MappedToId;
        } else if (tf.MappingType == fmtCalculation || tf.MappingType == fmtScript) {
            p.AssignValue = &tZELImporter::CalculateField;
        } else {
            continue;
        }
        if (!tf.Format.isEmpty()) {
            p.AssignValueP2 = &tZELImporter::AssignFormattedField;
            p.FormatDate = SelectDateParser(tf);
        } else if (IsDateColumn(tf)) {
            // A date column takes its value from the date parts: without a format they are read
            // in the usual forms, and a text in none of them is an error, not a null.
            p.AssignValueP2 = &tZELImporter::AssignFormattedField;
            p.FormatDate = &ParseDateUnmasked;
        } else {
            p.AssignValueP2 = &tZELImporter::AssignField;
        }
        FPaObjects.push_back(p);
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
    bool rejected = false;
    for (qsizetype i = 0; i < qsizetype(FPaObjects.size()) && !rejected && !FDiscardRow; ++i) {
        const TPA &p = FPaObjects[i];
        (this->*p.AssignValue)(i, *p.TF, FScriptBridge.SourceText(p.MappedToId), rejected);
    }
    return rejected;
}

bool tZELImporter::CheckRowFields()
{
    SetRowParameters();
    bool anyRejected = false;
    for (qsizetype i = 0; i < qsizetype(FPaObjects.size()); ++i) {
        const TPA &p = FPaObjects[i];
        const QString &incoming = FScriptBridge.SourceText(p.MappedToId);
        bool rejected = false;
        (this->*p.AssignValue)(i, *p.TF, incoming, rejected);
        anyRejected = anyRejected || rejected;
    }
    return anyRejected;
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
    } catch (const EZelError &e) {
        const QString reason =
            QStringLiteral("Record/Line:%1 Record rejected : Can't calculate expression%2 for  "
                           "field %3 %4 %5")
                .arg(FCurRecNo)
                .arg(TF.Expression, TF.FieldName, TF.DataType, ValueForLog(e.message()));
        if (!ApplyErrorPolicy(TF, reason, nullptr, AssigmentFailed))
            return;
    }
    (this->*FPaObjects[Index].AssignValueP2)(Index, TF, TF.StrValue, AssigmentFailed);
}

bool tZELImporter::ApplyErrorPolicy(TZELFieldDef &TF, const QString &Reason, TFormatStrToDate2 FormatDate,
                                    bool &AssigmentFailed)
{
    switch (TF.IfError) {
    case oeSetToNull:
        SetNull(TF);
        return true;
    case oeSetToDefault:
        SetDefault(TF, FormatDate, FAnsiValues);
        return true;
    case oeSetToSysdate:
        SetSysdate(TF, FAnsiValues);
        return true;
    case oeDiscard:
        FDiscardRow = true;
        InternalSimpleWriteToLog(
            QStringLiteral("Warning"),
            QString(Reason).replace(QStringLiteral("Record rejected"), QStringLiteral("Record discarded")));
        return false;
    case oeAbort:
        RejectField(Reason, AssigmentFailed);
        AbortRun();
        return false;
    case oeReject:
        RejectField(Reason, AssigmentFailed);
        return false;
    }
    return false;
}

bool tZELImporter::TakeNull(TZELFieldDef &TF, bool &AssigmentFailed)
{
    SetNull(TF);
    if (TF.IfNull != inReject && TF.IfNull != inAbort)
        return true;
    RejectNull(TF, AssigmentFailed);
    return false;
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
    const TFormatStrToDate2 formatDate = FPaObjects[Index].FormatDate;
    if (!StrValue.isEmpty()) {
        try {
            QString value = StrValue;
            formatDate(value, TF);
            SetText(TF, StrValue, FAnsiValues);
        } catch (const std::exception &) {
            const QString reason =
                TF.Format.isEmpty()
                    ? QStringLiteral(
                          "Record/Line:%1 Record rejected : Can't read a date in value %4 for  field "
                          "%2(%3): the field has no format, and the value is in none of the forms "
                          "read without one (such as YYYY-MM-DD HH:NN:SS)")
                          .arg(FCurRecNo)
                          .arg(TF.FieldName, TF.DataType, ValueForLog(StrValue))
                    : QStringLiteral("Record/Line:%1 Record rejected : Can't apply format %2 for  "
                                     "field %3(%4) value %5")
                          .arg(FCurRecNo)
                          .arg(TF.Format, TF.FieldName, TF.DataType, ValueForLog(StrValue));
            // A rejected row shows the value that failed, not the one of the row before.
            TF.StrValue = StrValue;
            if (!ApplyErrorPolicy(TF, reason, formatDate, AssigmentFailed))
                return;
        }
    } else if (TF.IfNull == inDefault) {
        SetDefault(TF, formatDate, FAnsiValues);
    } else if (!TakeNull(TF, AssigmentFailed)) {
        return;
    }
    AssignToWriter(TF, AssigmentFailed);
}

void tZELImporter::AssignField(qsizetype, TZELFieldDef &TF, const QString &StrValue, bool &AssigmentFailed)
{
    if (!StrValue.isEmpty()) {
        SetText(TF, StrValue, FAnsiValues);
    } else if (TF.IfNull == inDefault) {
        SetText(TF, TF.Default, FAnsiValues);
    } else if (!TakeNull(TF, AssigmentFailed)) {
        return;
    }
    AssignToWriter(TF, AssigmentFailed);
}

void tZELImporter::BindValueRoutines()
{
    // Only a writer that reads no 8-bit texts takes values without the field's copy of them.
    for (TPA &p : FPaObjects)
        p.WriteValue = !FAnsiValues && p.AssignValue == &tZELImporter::CallFieldProcessor &&
                               p.AssignValueP2 == &tZELImporter::AssignField
                           ? Importer->ValueRoutine(*p.TF)
                           : nullptr;
}

void tZELImporter::WriteFieldValue(const TPA &P, QStringView Text, bool &AssigmentFailed)
{
    // As AssignField decides, with the value left where it is.
    TZELFieldDef &TF = *P.TF;
    if (!Text.isEmpty()) {
        AssignToWriter(TF, AssigmentFailed, P.WriteValue, Text, false);
    } else if (TF.IfNull == inDefault) {
        AssignToWriter(TF, AssigmentFailed, P.WriteValue, TF.Default, false);
    } else if (TF.IfNull == inReject || TF.IfNull == inAbort) {
        SetNull(TF);
        RejectNull(TF, AssigmentFailed);
    } else {
        AssignToWriter(TF, AssigmentFailed, P.WriteValue, QStringView(), true);
    }
}

void tZELImporter::AssignToWriter(TZELFieldDef &TF, bool &AssigmentFailed, TImporterDM::TValueRoutine Routine,
                                  QStringView Text, bool Null)
{
    // A value routine clears the message itself when it reports through it.
    if (!Routine)
        TF.ErrorMessage.clear();
    try {
        if (Routine ? Routine(*Importer, TF, Text, Null) : Importer->AssignFieldValue(TF))
            return;
        AssigmentFailed = true;
        if (!TF.ErrorMessage.isEmpty())
            InternalSimpleWriteToLog(QStringLiteral("Error"),
                                     QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Message: %3")
                                         .arg(FCurRecNo)
                                         .arg(TF.FieldName, TF.ErrorMessage));
    } catch (const EZelError &e) {
        RejectWriterException(TF, e.message(), AssigmentFailed);
    } catch (const std::exception &e) {
        RejectWriterException(TF, QString::fromUtf8(e.what()), AssigmentFailed);
    }
}

void tZELImporter::RejectWriterException(const TZELFieldDef &TF, const QString &Message,
                                         bool &AssigmentFailed)
{
    RejectField(QStringLiteral("Record/Line:%1 Record Rejected: Field: %2 Value: %3 Datatype: %4 Message: %5")
                    .arg(FCurRecNo)
                    .arg(TF.FieldName, ValueForLog(TF.StrValue), TF.DataType, Message),
                AssigmentFailed);
}

} // namespace ferrolin
