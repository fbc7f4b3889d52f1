// The SQL Server writer: the choice of bulk copy, the binding types from the catalogue, the
// procedure target's name, and the load's start and end. The bulk-copy buffers and rows are in
// SQLImporterDMBulkCopy.cpp.

#include "writers/SQLImporterDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "odbc/ODBCUnBulkCopy.h"
#include "odbc/ODBCUnCatalogue.h"
#include "writers/WriterKind.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// The bulk-copy type of a blob column, by its type name; 0 keeps the field's own.
int BlobBulkType(const QString &DataType)
{
    if (DataType == QLatin1String("IMAGE"))
        return 34;
    if (DataType == QLatin1String("TEXT"))
        return 35;
    if (DataType == QLatin1String("VARCHAR"))
        return 47;
    if (DataType == QLatin1String("NTEXT"))
        return 99;
    if (DataType == QLatin1String("NVARCHAR"))
        return 231;
    if (DataType == QLatin1String("BINARY"))
        return 45;
    return 0;
}

bool IsTextTypeName(const QString &DataType)
{
    // The match is by substring and upper case, so VARCHAR, NCHAR and NTEXT all count as text.
    return DataType.contains(QLatin1String("CHAR")) || DataType.contains(QLatin1String("TEXT")) ||
           DataType == QLatin1String("XML");
}

// The bound type also decides the encoding: PutBulkValue sends UTF-16 bytes for SQLNCHAR and
// SQLNTEXT, and 8-bit text for SQLCHARACTER.
constexpr int SQLCHARACTER = 47;
constexpr int SQLNCHAR = 239;
constexpr int SQLNTEXT = 99;

} // namespace

TSQLImporterDM::TSQLImporterDM() = default;

bool TSQLImporterDM::UseBulkCopy() const
{
    // Bulk copy only adds rows of plain values to a table. Updates, user SQL, procedures, mapped
    // blobs and SQL function fields need a statement, so they take the ODBC parameter path.
    return Transformation() == ttADD && !FConnection.UseUserDefinedSQL && FConnection.TableType == ttTable &&
           !HasMappedBlobs() && !HasSqlFunctionFields();
}

QString TSQLImporterDM::ProcedureTarget(const QString &Name) const
{
    QString text = Name;
    QString group;
    // The group number is cut off before the name is split and put back unquoted, as inside the
    // quotes it would become part of the name. With the database Sales, dbo.Load;2 becomes
    // "Sales"."dbo"."Load";2 and a bare Load becomes "Sales".."Load".
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(";\\d+$")).match(text);
    if (match.hasMatch()) {
        group = match.captured();
        text.chop(group.size());
    }
    // The parts count from the right: the name, then the schema; the catalog is always the
    // connection's database. A missing schema is SQL Server's default one ("db..name").
    const QList<TNamePart> parts = ScanQualifiedName(text, QStringLiteral("."));
    const QString name = parts.isEmpty() ? QString() : parts.last().Name;
    const QString schema = parts.size() >= 2 ? parts[parts.size() - 2].Name : QString();
    const QString quote = QStringLiteral("\"");
    return QuoteIdentifier(FConnection.Logon.Database, quote, quote) + QLatin1Char('.') +
           (schema.isEmpty() ? QString() : QuoteIdentifier(schema, quote, quote)) + QLatin1Char('.') +
           QuoteIdentifier(name, quote, quote) + group;
}

void TSQLImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TOdbcWritePathDM::SetFieldsList(FieldsList, TableName);
    FConnection.TargetTable = TableName;
    FFieldsError.clear();
    // Decided once per field list and kept, because the buffers built here, StartLoad, Flush and
    // FinishLoad must all follow the same path.
    FBulkCopy = UseBulkCopy();
    BindBuffer.clear();
    FLoadedRecords = 0;

    if (FBulkCopy) {
        // Buffers and assignment functions are stored by list position but looked up by ArrayID,
        // so each field's ArrayID must equal its place in this list.
        BindBuffer.resize(FieldsList.size());
        for (size_t i = 0; i < FieldsList.size(); ++i) {
            TZELFieldDef &f = FieldsList[i];
            TBindBuffer &b = BindBuffer[i];
            const bool text = f.ValFieldType == zftWideString || f.ValFieldType == zftString;
            if (f.IsBlob) {
                // Text goes as UTF-16: the 8-bit code page need not be the client's.
                b.Type = IsTextTypeName(f.DataType) ? SQLNTEXT : BlobBulkType(f.DataType);
                if (b.Type == 0)
                    b.Type = f.ParamType;
                f.ParamType = qint16(b.Type);
                // A blob field that gets here is unmapped, since mapped ones rule bulk copy out.
                // The buffer only has to carry a NULL, and 8 bytes hold the longer of the two
                // prefix sizes.
                b.Bytes.assign(8, 0);
            } else {
                b.Type = text ? SQLNCHAR : SQLCHARACTER;
                // A length of 50 gives 128 bytes: 100 for the UTF-16 text and 28 more that also
                // cover the prefix. A negative length is raised to 0 before it could turn into a
                // huge unsigned size. PutBulkValue grows the buffer when a value still does not
                // fit.
                b.Bytes.assign(size_t(std::max(f.Length, 0)) * 2 + 28, 0);
            }
            f.BindLength32 = f.BindLength64 = 0;
            f.BindLength32S = 4;
            f.BindLength64S = 8;
            FAssigmentFunctions[i] = [this](TZELFieldDef &F) { return PutBulkValue(F); };
        }
    } else {
        // The binding types come from the catalogue, by name: a failed lookup fails the load
        // instead of binding values with guessed types.
        TODBCFieldDescs descs;
        QString error;
        const bool described = FConnection.TableType == ttStoredProcedure
                                   ? OdbcProcedureParams(WriterOdbcConnectionString(FConnection), QString(),
                                                         QString(), QString(), TableName, descs, error)
                                   : OdbcTableColumns(FConnection.Logon.Server, FConnection.Logon.Database,
                                                      FConnection.Logon.UserName, FConnection.Logon.Password,
                                                      TableName, descs, error);
        // This method returns nothing, so the error is kept and StartLoad fails the load with it.
        FFieldsError = TakeBindingTypes(FieldsList, descs, described, TableName, error);
    }
    // Reset before CreateStatements runs, so no position from an earlier use of the list survives.
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.CountPID = f.DeletePID = -1;
    if (FConnection.TableType == ttStoredProcedure)
        FConnection.TargetTable = ProcedureTarget(FConnection.TargetTable);
    int n = 0;
    FStatements.CreateStatements(FieldsList, n, true);
    // SendBulkRowBatched divides by BatchSize, so it is chosen only for a size above 0. A size of
    // 1000 commits after rows 1000, 2000 and so on; with 0 no batch is committed along the way.
    if (FBulkCopy && FConnection.BatchSize > 0)
        FLoadData = [this] { return SendBulkRowBatched(); };
    else if (FBulkCopy)
        FLoadData = [this] { return SendBulkRow(); };
}

bool TSQLImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    // The function is empty until StartLoad has chosen a path; until then values go to the ODBC
    // parameters.
    return FAssignFieldValue ? FAssignFieldValue(F) : BindOdbcParameter(F);
}

bool TSQLImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    // Cleared before anything can fail, so that FinishLoad does not unload a bulk-copy library
    // this load never took.
    FBcpTaken = false;
    if (!TOdbcWritePathDM::StartLoad(Settings, Error))
        return false;
    QString connectError;
    if (!ConnectBulkCopy(FConnection.Logon.UserName, FConnection.Logon.Password, FConnection.Logon.Database,
                         FConnection.Logon.Server, connectError)) {
        Error = QStringLiteral("Failed to Connect to Sql Server: ") + connectError;
        return false;
    }
    if (!FFieldsError.isEmpty()) {
        Error = FFieldsError;
        return false;
    }
    if (!FBulkCopy) {
        if (!PrepareOdbcStatements(Error))
            return false;
        FAssignFieldValue = [this](TZELFieldDef &F) { return BindOdbcParameter(F); };
        return true;
    }

    // The script runs before the copy is opened, so the copy starts on the table as the script
    // leaves it.
    if (!RunSqlBefore(Error))
        return false;
    FLoadedRecords = 0;
    QString warning;
    // Set before BcpInit, so a start that fails half-way still gets the library unloaded in
    // FinishLoad, where no row has been counted.
    FBcpTaken = true;
    bool started = false;
    try {
        started = BcpInit(OdbcConnection(), FStatements.QuotedTarget(), Load().ErrorLog, Error, warning);
    } catch (const EZelError &e) {
        Error = e.message();
    }
    if (!started)
        return false;
    if (!warning.isEmpty()) {
        GLM.Status = QStringLiteral("Warning");
        GLM.MessageText = warning;
        WriteLogMessage(GLM);
    }
    // Identity and hint options belong to the copy BcpInit has just opened, so they come after it
    // and before the first row.
    if (FConnection.KeepIdentity && !SetKeepIdentity(OdbcConnection(), Error))
        return false;
    const QString hints =
        BcpHints(FConnection.FireTriggers, FConnection.KeepNulls, FConnection.CheckConstraints);
    if (!hints.isEmpty() && !SetBcpHints(OdbcConnection(), hints, Error))
        return false;
    // Every field is bound, mapped or not: one that never gets a value stays NULL.
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            SetPrefix(BindBuffer[size_t(f.ArrayID)], -1);
            if (!BindBulkColumn(f, Error))
                return false;
        }
    }
    // Switched over only once every column is bound, because PutBulkValue writes into the bound
    // buffers.
    FAssignFieldValue = [this](TZELFieldDef &F) { return AssignFieldValueBCP(F); };
    return true;
}

TWriterLoadOutcome TSQLImporterDM::FinishLoad(bool ExecutionAborted)
{
    if (!FBulkCopy)
        return FinishOdbcLoad(ExecutionAborted);
    QString error;
    bool result = true;
    bool sqlAfterRun = false;
    try {
        // The bound addresses go with the buffers, so no row may be sent from here on. Another
        // bulk load needs SetFieldsList again before StartLoad.
        BindBuffer.clear();
        // A refused row is taken off the count again, so 0 means the server accepted none. There
        // is no copy to complete then, only a library to release if this load took it.
        if (FLoadedRecords == 0) {
            if (FBcpTaken)
                UnloadBcp();
        } else if (!BcpDone(OdbcConnection(), error)) {
            ++FErrors;
            GLM.Status = QStringLiteral("Error");
            GLM.MessageText = error;
            WriteLogMessage(GLM);
            result = false;
        }
        FBcpTaken = false;
        // An abort does not skip BcpDone above; it marks the load as failed and keeps the closing
        // script from running.
        if (ExecutionAborted) {
            result = false;
        } else if (result) {
            // A bulk copy that did not end runs no script after it.
            sqlAfterRun = true;
            // The flag is already set, so a script that throws is still reported as run, together
            // with a false result.
            ExecuteSqlAfter();
        }
    } catch (const EZelError &e) {
        ++FErrors;
        error = e.message();
        result = false;
    }
    // Placed after the catch, so the connection is also closed when the steps above threw an
    // EZelError.
    Disconnect();
    return LoadOutcome(result, error, sqlAfterRun);
}

const TWriterKind &SqlServerWriterKind()
{
    static const TWriterKind kind{dtSqlServer, &MakeWriter<TSQLImporterDM>, QStringLiteral("SQLSERVER")};
    return kind;
}

} // namespace ferrolin
