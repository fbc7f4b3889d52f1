#pragma once

// The Firebird (InterBase) writer: the native writer with Firebird's system tables as its
// catalogue, and stored procedures run with EXECUTE PROCEDURE. Add or update, update and delete by
// the generated statements go in batches of blocks of rows (TFbConnection::PrepareBatch).

#include "writers/UnImporterDMUn.h"

namespace ferrolin {

class TIBImporterDM : public TUnImporterDM
{
public:
    // The type name of a field type code of the system tables ("INT64" for 16, "UNKNOWN" for a code
    // without a name).
    static QString FieldTypeName(int Code);
    // The relation a table name names, as Firebird reads it in a statement: a part in double quotes
    // as written, any other in upper case.
    static QString RelationName(const QString &TableName);

protected:
    QStringList TableKeyColumns(const QString &TableName) override;
    QStringList AddOrUpdateStatements() override;
    TZELFieldDefs TableFields(const QString &TableName, const QStringList &Keys) override;
    QString ProcedureCall(int Count) override;
    TZELFieldDefs ProcedureFields(const QString &TableName) override;
};

} // namespace ferrolin
