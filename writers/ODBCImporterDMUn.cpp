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
    const QString source = TargetOdbcSource();
    const bool described = FConnection.TableType == ttStoredProcedure
                               ? OdbcProcedureParams(source, QString(), FConnection.Logon.UserName,
                                                     FConnection.Logon.Password, name, descs, error)
                               : OdbcTableColumns(source, QString(), FConnection.Logon.UserName,
                                                  FConnection.Logon.Password, name, descs, error);
    FFieldsError = TakeBindingTypes(FieldsList, descs, described, TableName, error);
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
    int n = 0;
    FStatements.CreateStatements(FieldsList, n, true);
}

bool TODBCImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    if (!TOdbcWritePathDM::StartLoad(Settings, Error))
        return false;
    Failed = false;
    QString connectError;
    if (!ConnectOdbc(TargetOdbcSource(), FConnection.Logon.UserName, FConnection.Logon.Password,
                     connectError)) {
        Error = QStringLiteral("Failed to Connect : ") + connectError;
        return false;
    }
    if (!FFieldsError.isEmpty()) {
        Error = FFieldsError;
        return false;
    }
    // A data source name seldom tells which database it reaches; the driver knows its quote.
    QString infoError;
    const QString quote = OdbcGetInfoText(OdbcConnection(), SQL_IDENTIFIER_QUOTE_CHAR, infoError).trimmed();
    if (FFieldsList)
        FStatements.UseDriverIdentifierQuote(quote, *FFieldsList);
    const QString dbms = OdbcGetInfoText(OdbcConnection(), SQL_DBMS_NAME, infoError).trimmed();
    if (dbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        WidenSqliteIntegers();
    // These count the rows an update changed, not those it found: an update that leaves a row as
    // it was would look like one that found none.
    FUpdateRowCountMatches = !dbms.contains(QLatin1String("MySQL"), Qt::CaseInsensitive) &&
                             !dbms.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    return PrepareOdbcStatements(Error);
}

// A SQLite INTEGER column holds 64-bit values, while its driver describes it as a 32-bit SQL_INTEGER
// with decimal digits: such columns are checked and bound as whole 64-bit integers (the validators
// follow ParamType and Scale).
void TODBCImporterDM::WidenSqliteIntegers()
{
    if (!FFieldsList)
        return;
    for (TZELFieldDef &f : *FFieldsList) {
        if (f.ParamType == SQL_INTEGER && f.ValueType == SQL_C_LONG) {
            f.ParamType = SQL_BIGINT;
            f.ValueType = SQL_C_SBIGINT;
            f.Scale = 0;
        }
    }
}

bool TODBCImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return BindOdbcParameter(F);
}

TWriterLoadOutcome TODBCImporterDM::FinishLoad(bool ExecutionAborted)
{
    return FinishOdbcLoad(ExecutionAborted);
}

const TWriterKind &ODBCWriterKind()
{
    static const TWriterKind kind{dtODBC, &MakeWriter<TODBCImporterDM>, QStringLiteral("ODBC")};
    return kind;
}

} // namespace ferrolin
