#pragma once

// The Salesforce target writer (dtSalesForce): every row goes to the service at once as one REST
// request of its own client: an insert is a POST, an update a PATCH, a delete a DELETE and the
// existence check a GET. No batching, no transaction: rows already sent stay sent.

#include "connectors/SalesForceAPI.h"
#include "writers/WriterBase.h"

namespace ferrolin {

class TSFImporterDM : public TWriterBase
{
public:
    bool AssignFieldValue(TZELFieldDef &F) override;
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool CheckUpdateKey() override;
    bool LoadData() override;
    bool UpdateData() override;
    bool DeleteData() override;

    void ApplyConnection();
    // The record address of the row's key: the id for a key of type ID, else field/value (an
    // external-id field); empty without a key value.
    QString GetUpdatePath() const;

    TSalesForceAPI &API() { return FSFAPI; }

private:
    QByteArray RecordBody(bool WithExternalKey) const;
    bool Failed(const QString &Message, const QString &Detail);

    TSalesForceAPI FSFAPI;
    // The fields assigned for the current row, in the order the engine assigned them.
    TZELFieldDefs FRow;
    qint32 FLastArrayID = -1;
};

} // namespace ferrolin
