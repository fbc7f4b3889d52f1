#pragma once

// The target writer for ODBC data sources (dtODBC): the data source is the configuration's
// ServerName with UserName and Password. A thin layer over the ODBC write path: the binding types
// come from the data source's catalogue, the statements use "?" markers.

#include "writers/OdbcWritePathDMUn.h"

namespace ferrolin {

class TODBCImporterDM : public TOdbcWritePathDM
{
public:
    bool AssignFieldValue(TZELFieldDef &F) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;

    // The name under which the catalogue is asked for the target: a name with a blank and no
    // double quote is put in double quotes.
    static QString CatalogueName(const QString &TableName);

private:
    void WidenSqliteIntegers();

    // Why the binding types of the target could not be found; the load fails with it.
    QString FFieldsError;
};

} // namespace ferrolin
