#pragma once

// The PostgreSQL writer: the native writer with PostgreSQL's catalogue (information_schema, the
// table found as a statement finds it) and its stored procedures and functions.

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
    // The schema and name of the table TableName names, found as a statement on this session finds
    // it: a name without a schema along the search_path, a quoted part as written, a plain one in
    // lower case. Empty when there is no such table.
    QStringList ResolvedTable(const QString &TableName);
};

} // namespace ferrolin
