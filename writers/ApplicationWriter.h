#pragma once

// The host-application target (dtApplication): every row goes to the host as one TAB-separated line
// through onWriteData. Its fields are the TAB-separated names the host gives; it has no database.

#include "writers/WriterBase.h"

namespace ferrolin {

class TApplicationWriter : public TWriterBase
{
public:
    // The host's field names, TAB-separated (a name may be quoted with double quotes).
    void SetApplicationTargetFields(const QString &Value) { FApplicationTargetFields = Value; }
    const QString &ApplicationTargetFields() const { return FApplicationTargetFields; }

    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    void GetPKForTable(const QString &TableName, QStringList &PK) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    // The value goes unchecked into the host's copy of the field.
    bool AssignFieldValue(TZELFieldDef &F) override;

protected:
    QString NoDatabaseText() const override;

private:
    bool SendApplicationRow();

    QString FApplicationTargetFields;
};

} // namespace ferrolin
