#pragma once

// The PostgreSQL writer: the native writer with PostgreSQL's catalogue (information_schema, the
// name taken as schema and table) and its stored procedures and functions.

#include "writers/UnImporterDMUn.h"

namespace ferrolin {

class TPGImporterDM : public TUnImporterDM
{
protected:
    QStringList TableKeyColumns(const QString &TableName) override;
    TZELFieldDefs TableFields(const QString &TableName, const QStringList &Keys) override;
    QString ProcedureCall(int Count) override;
    TZELFieldDefs ProcedureFields(const QString &TableName) override;
    QStringList AddOrUpdateStatements() override;

private:
    // Schema and table of a name: split at the dots outside quotes, quotes removed, exactly two
    // parts.
    static QStringList SchemaAndTable(const QString &TableName);
};

} // namespace ferrolin
