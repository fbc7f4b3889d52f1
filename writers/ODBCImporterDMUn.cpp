#include "writers/ODBCImporterDMUn.h"

#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "writers/WriterKind.h"

#include <sqlext.h>

namespace ferrolin {

QString TODBCImporterDM::CatalogueName(const QString &TableName)
{
    if (TableName.trimmed().contains(QLatin1Char(' ')) && !TableName.contains(QLatin1Char('"')))
        return QLatin1Char('"') + TableName + QLatin1Char('"');
    return TableName;
}

void TODBCImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TOdbcWritePathDM::SetFieldsList(FieldsList, TableName);
    FFieldsError.clear();
    const QString name = CatalogueName(TableName);
    TODBCFieldDescs descs;
    QString error;
    const bool described = FConnection.TableType == ttStoredProcedure
                               ? OdbcProcedureParams(FConnection.ServerName, QString(), FConnection.UserName,
                                                     FConnection.Password, name, descs, error)
                               : OdbcTableColumns(FConnection.ServerName, QString(), FConnection.UserName,
                                                  FConnection.Password, name, descs, error);
    FFieldsError = TakeBindingTypes(FieldsList, descs, described, TableName, error);
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
    int n = 0;
    CreateStatements(FieldsList, n, true);
}

bool TODBCImporterDM::StartLoad(QString &Error)
{
    if (!TOdbcWritePathDM::StartLoad(Error))
        return false;
    Failed = false;
    QString connectError;
    if (!ConnectOdbc(FConnection.ServerName, FConnection.UserName, FConnection.Password, connectError)) {
        Error = QStringLiteral("Failed to Connect : ") + connectError;
        return false;
    }
    if (!FFieldsError.isEmpty()) {
        Error = FFieldsError;
        return false;
    }
    // A data source name seldom tells which database it reaches; the driver knows its quote.
    QString infoError;
    UseDriverIdentifierQuote(
        OdbcGetInfoText(OdbcConnection(), SQL_IDENTIFIER_QUOTE_CHAR, infoError).trimmed());
    return PrepareOdbcStatements(Error);
}

bool TODBCImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return BindOdbcParameter(F);
}

bool TODBCImporterDM::FinishLoad(QString &Error)
{
    return FinishOdbcLoad(Error);
}

const TWriterKind &ODBCWriterKind()
{
    static const TWriterKind kind{dtODBC, &MakeWriter<TODBCImporterDM>};
    return kind;
}

} // namespace ferrolin
