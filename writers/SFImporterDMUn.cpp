/*
 * Sends each source row to the service as its own REST request. The engine assigns fields one at a
 * time and they gather in FRow; the insert, update or delete call then builds a JSON body, a
 * record path or both from that row and sends it. A request that succeeds or fails empties FRow,
 * while the existence check leaves it in place. StartLoad has to run before the first row, because
 * it hands the logon to the client and resets the row state.
 */
#include "writers/SFImporterDMUn.h"

#include "writers/WriterKind.h"

namespace ferrolin {

void TSFImporterDM::ApplyConnection()
{
    FSFAPI.Service = FConnection.Service;
    FSFAPI.Username = FConnection.Logon.UserName;
    FSFAPI.Password = FConnection.Logon.Password;
}

TZELFieldDefs TSFImporterDM::GetFieldsForTable(const QString &TableName)
{
    ApplyConnection();
    return FSFAPI.GetFieldsForTable(TableName);
}

bool TSFImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    const bool result = TWriterBase::StartLoad(Settings, Error);
    // The record path is built from one key field only, so a second key would have no effect; a
    // pure insert needs no path and is let through.
    if (Transformation() != ttADD && FKeyCount > 1) {
        Error = QStringLiteral("More than one Update Key Field Was specified");
        return false;
    }
    ApplyConnection();
    FRow.clear();
    FLastArrayID = -1;
    return result;
}

bool TSFImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    // Fields are assigned in list order: a field not after the last one begins the next row, so
    // the fields of a row the engine rejected are never sent with the next one.
    if (F.ArrayID <= FLastArrayID)
        FRow.clear();
    // Noted before the checks below, so a skipped field still marks the place: after ArrayIDs 0, 2
    // and 5, an incoming 0 is not above 5 and clears the row.
    FLastArrayID = F.ArrayID;
    // An empty value counts as success but never enters FRow, so an update cannot blank a field.
    if (F.ValueIsNull || F.StrValue.isEmpty())
        return true;
    if (!ValidateFieldValue(F))
        return false;
    FRow.push_back(F);
    return true;
}

QByteArray TSFImporterDM::RecordBody(bool WithExternalKey) const
{
    TJson body = TJson::object();
    for (const TZELFieldDef &f : FRow)
        // The record id is the service's; an external-id key belongs to the new record.
        if (!f.Key || (WithExternalKey && f.DataType != QLatin1String("ID")))
            body[f.FieldName.toStdString()] = f.StrValue.toStdString();
    return QByteArray::fromStdString(body.dump(-1, ' ', true));
}

QString TSFImporterDM::GetUpdatePath() const
{
    // The first key field in assignment order decides. A key with an empty value was never added
    // to FRow, so it ends in the empty path.
    for (const TZELFieldDef &f : FRow)
        if (f.Key)
            return f.DataType == QLatin1String("ID") ? f.StrValue
                                                     : f.FieldName + QLatin1Char('/') + f.StrValue;
    return QString();
}

bool TSFImporterDM::Failed(const QString &Message, const QString &Detail)
{
    ++FErrors;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = Message;
    WriteLogMessage(GLM);
    GLM.Status = QStringLiteral("Warning");
    GLM.MessageText = Detail;
    WriteLogMessage(GLM);
    FRow.clear();
    return false;
}

bool TSFImporterDM::LoadData()
{
    if (FRow.empty())
        return false;
    const QByteArray body = RecordBody(true);
    QString message;
    if (!FSFAPI.AddRecord(FConnection.TargetTable, body, message))
        return Failed(message, QStringLiteral("JSON: ") + QString::fromUtf8(body));
    FRow.clear();
    return true;
}

bool TSFImporterDM::UpdateData()
{
    // An update needs the key and at least one value to change; a shorter row returns false with
    // no request and no log entry.
    if (FRow.size() < 2)
        return false;
    const QString path = GetUpdatePath();
    const QByteArray body = RecordBody(false);
    // Without a key value the address would name no record.
    if (path.isEmpty())
        return Failed(QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                          QStringLiteral(" the update key field has no value"),
                      QStringLiteral("JSON: ") + QString::fromUtf8(body));
    QString message;
    if (!FSFAPI.UpdateRecord(FConnection.TargetTable, path, body, message))
        return Failed(message, QStringLiteral("JSON: ") + QString::fromUtf8(body));
    FRow.clear();
    return true;
}

bool TSFImporterDM::DeleteData()
{
    if (FRow.empty())
        return false;
    const QString path = GetUpdatePath();
    QString message;
    if (path.isEmpty())
        return Failed(QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                          QStringLiteral(" the key field has no value"),
                      QStringLiteral("ID: "));
    if (!FSFAPI.DeleteRecord(FConnection.TargetTable, path, message))
        return Failed(message, QStringLiteral("ID: ") + path);
    FRow.clear();
    return true;
}

bool TSFImporterDM::CheckUpdateKey()
{
    // FRow stays filled here, since the same fields are needed by the write that may follow the
    // check.
    const QString path = GetUpdatePath();
    if (path.isEmpty())
        return false;
    QString message;
    return FSFAPI.GetRecord(FConnection.TargetTable, path, message);
}

const TWriterKind &SalesForceWriterKind()
{
    static const TWriterKind kind{dtSalesForce, &MakeWriter<TSFImporterDM>, QStringLiteral("SALESFORCE")};
    return kind;
}

} // namespace ferrolin
