#pragma once

// The MariaDB and MySQL writer: the native writer with the server's catalogue (information_schema
// of the target's database, the configured one unless the name gives it), time stamps bound as text with
// milliseconds, and stored procedures called with CALL.

#include "writers/UnImporterDMUn.h"

namespace ferrolin {

class TMySQLImporterDM : public TUnImporterDM
{
protected:
    QStringList TableKeyColumns(const QString &TableName) override;
    TZELFieldDefs TableFields(const QString &TableName, const QStringList &Keys) override;
    QString ProcedureCall(int Count) override;
    TZELFieldDefs ProcedureFields(const QString &TableName) override;
    QStringList AddOrUpdateStatements() override;

private:
    // The database and the table of the configured target.
    QStringList SchemaAndTable() const;
};

} // namespace ferrolin
