#pragma once

// The SQLite writer: the native writer with SQLite's catalogue (pragma_table_info of the configured
// target, in its schema when the name gives one). SQLite has no stored procedures.

#include "writers/UnImporterDMUn.h"

namespace ferrolin {

class TSQLiteImporterDM : public TUnImporterDM
{
protected:
    QStringList TableKeyColumns(const QString &TableName) override;
    TZELFieldDefs TableFields(const QString &TableName, const QStringList &Keys) override;
    QString ProcedureCall(int Count) override;
    TZELFieldDefs ProcedureFields(const QString &TableName) override;

private:
    // The rows of pragma_table_info for the configured target: "select " + Columns + " from
    // pragma_table_info(...) " + Rest.
    std::unique_ptr<TDbQuery> TableInfo(const QString &Columns, const QString &Rest);
};

} // namespace ferrolin
