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
    const QString Name = CatalogueName(TableName);
    TODBCFieldDescs Descs;
    QString Error;
    const bool Described = FConnection.TableType == ttStoredProcedure
                               ? OdbcProcedureParams(FConnection.ServerName, QString(), FConnection.UserName,
                                                     FConnection.Password, Name, Descs, Error)
                               : OdbcTableColumns(FConnection.ServerName, QString(), FConnection.UserName,
                                                  FConnection.Password, Name, Descs, Error);
    if (!Described)
        FFieldsError = QStringLiteral("Cannot get list of fields for table ") + TableName +
                       QStringLiteral(" Error: ") + Error;

    // Binding types are matched by name, so a field list in another order than the catalogue's
    // cannot bind a value with another column's type.
    for (TZELFieldDef &F : FieldsList) {
        auto D = std::find_if(Descs.begin(), Descs.end(),
                              [&](const TODBCFieldDesc &C) { return C.FieldName == F.FieldName; });
        if (D == Descs.end())
            D = std::find_if(Descs.begin(), Descs.end(), [&](const TODBCFieldDesc &C) {
                return C.FieldName.compare(F.FieldName, Qt::CaseInsensitive) == 0;
            });
        if (D != Descs.end()) {
            F.Length = D->Length;
            F.ODBCDataType = D->ODBCDataType;
            F.ValueType = D->ValueType;
            F.ParamType = D->ParamType;
            F.Size = qint32(D->Size);
        } else if (Described && FFieldsError.isEmpty() && F.MappingType != fmtNotMapped &&
                   F.MappingType != fmtSqlFunction) {
            FFieldsError = QStringLiteral("Cannot get list of fields for table ") + TableName +
                           QStringLiteral(" Error: the target has no column ") + F.FieldName;
        }
        F.InsertPID = F.UpdatePID = F.DeletePID = F.CountPID = -1;
    }
    int N = 0;
    CreateStatements(FieldsList, N, true);
}

bool TODBCImporterDM::StartLoad(QString &Error)
{
    if (!TOdbcWritePathDM::StartLoad(Error))
        return false;
    Failed = false;
    QString ConnectError;
    if (!ConnectOdbc(FConnection.ServerName, FConnection.UserName, FConnection.Password, ConnectError)) {
        Error = QStringLiteral("Failed to Connect : ") + ConnectError;
        return false;
    }
    if (!FFieldsError.isEmpty()) {
        Error = FFieldsError;
        return false;
    }
    // A data source name seldom tells which database it reaches; the driver knows its quote.
    QString InfoError;
    UseDriverIdentifierQuote(
        OdbcGetInfoText(OdbcConnection(), SQL_IDENTIFIER_QUOTE_CHAR, InfoError).trimmed());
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
    static const TWriterKind Kind{dtODBC, &MakeWriter<TODBCImporterDM>};
    return Kind;
}

} // namespace ferrolin
