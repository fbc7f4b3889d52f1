/*
 * Writes rows through one ADO connection shared by five commands: insert, update, delete, key
 * count and procedure call. SetFieldsList does the preparation: it connects, sets the command
 * texts, links each field to its parameters by ArrayID and prepares the statements the
 * transformation type needs. A connection or prepare failure there is kept in FStartError and
 * returned by StartLoad, so SetFieldsList has to run before it. For a row, AssignFieldValue copies
 * each value into the field's parameters, then FLoadData, UpdateData or DeleteData executes the
 * matching command. FinishLoad runs the script after, unprepares the commands and closes the
 * connection.
 */
#include "writers/OleDBImporterDmUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "platform/ado/AdoDataSet.h"
#include "writers/WriterKind.h"

#include <limits>

namespace ferrolin {

namespace {

// The marker's name without its colon: field number 3 gives F3. SetFieldsList uses it both to
// write a procedure's markers and to look up parameters, so the two must keep the same form.
QString ParameterName(const TZELFieldDef &F)
{
    return QStringLiteral("F") + QString::number(F.FieldNo);
}

// A stamp equal to a default-constructed one stands for no value; AssignFieldValue then leaves the
// parameter null.
bool IsEmptyStamp(const TSQLTimeStamp &T)
{
    return T == TSQLTimeStamp();
}

// The catalogue source of an OLE DB connection string: the ODBC connection string, or the data
// source name with its logon.
bool CatalogueSource(const TWriterConnection &W, TOdbcLogon &Logon)
{
    // The mapping's error text is dropped: GetPKForTable only needs to know that there is no
    // catalogue source, and then returns no keys.
    QString error;
    return OleDbToOdbcLogon(WriterOleDbConnectionString(W), Logon, error);
}

// The refusal of a provider whose client here only reads (Access files), before any connection.
bool RefusedAsReadOnly(const TWriterConnection &W, QString &Error)
{
    TOleDbLogon logon;
    QString mapError;
    // A connection string that cannot be mapped is not refused here and leaves Error untouched, so
    // the caller goes on to open the connection.
    if (!MapOleDbConnection(WriterOleDbConnectionString(W), logon, mapError) || !logon.ReadOnly)
        return false;
    Error = QStringLiteral("The OLE DB provider %1 reads Access files here through the MDBTools ODBC driver, "
                           "which cannot write to them")
                .arg(logon.Provider);
    return true;
}

} // namespace

// The commands take adc by reference; it is declared before them, so it is built first and
// destroyed last.
TOleDBImporterDM::TOleDBImporterDM()
    : adsInsert(adc)
    , adsUpdate(adc)
    , adsDelete(adc)
    , adsGetCountUpdateKey(adc)
    , adsSP(adc)
{}

// Reads the connection string anew each time, so a changed FConnection takes effect. A failed open
// raises EZelError: SetFieldsList turns it into FStartError, GetFieldsForTable lets it through.
void TOleDBImporterDM::Reconnect()
{
    adc.Close();
    adc.ConnectionString = WriterOleDbConnectionString(FConnection);
    QString error;
    if (!adc.Open(error))
        throw EZelError(error);
}

// Asks the ODBC catalogue with a logon derived from the connection string, not through adc, so it
// does not depend on adc being open.
void TOleDBImporterDM::GetPKForTable(const QString &TableName, QStringList &PK)
{
    TOdbcLogon logon;
    if (!CatalogueSource(FConnection, logon))
        return;
    QStringList keys;
    QString error;
    // Keys that cannot be read leave every field's PK clear.
    if (logon.ConnectionString.isEmpty())
        OdbcPrimaryKeys(logon.Dsn, logon.UserName, logon.Password, TableName, keys, error);
    else
        OdbcPrimaryKeys(logon.ConnectionString, QString(), QString(), TableName, keys, error);
    // Appended, so names the caller already had in PK stay.
    PK << keys;
}

// Describes a table's columns, or a stored procedure's parameters, in server order with field
// numbers from 1. The connection is opened for this call and closed again, also when the query
// fails or no field is found; both cases raise EZelError.
TZELFieldDefs TOleDBImporterDM::GetFieldsForTable(const QString &TableName)
{
    Reconnect();
    TZELFieldDefs fields;
    if (FConnection.TableType == ttStoredProcedure) {
        const TOdbcLogon &logon = adc.Logon();
        TODBCFieldDescs descs;
        QString error;
        const bool plain = logon.ConnectionString.isEmpty();
        // A logon with a connection string passes it as the source, with user and password empty;
        // otherwise the data source name goes with its logon. A lookup that yields no parameters
        // ends in the exception for an empty field list below.
        OdbcProcedureParams(plain ? logon.Dsn : logon.ConnectionString, QString(),
                            plain ? logon.UserName : QString(), plain ? logon.Password : QString(), TableName,
                            descs, error);
        for (const TODBCFieldDesc &d : descs) {
            TZELFieldDef f;
            f.FieldNo = qint32(fields.size() + 1);
            f.FieldName = d.FieldName;
            f.DataType = AdoFieldClassName(d.ParamType, d.Precision);
            f.Length = d.Length;
            f.Size = d.Length;
            f.Scale = d.Scale;
            fields.push_back(f);
        }
    } else {
        QStringList keys;
        GetPKForTable(TableName, keys);
        // The condition 1=2 is never true, so the query delivers the column descriptions without
        // any rows.
        TAdoDataSet columns(adc);
        // A name typed into the package is quoted where it is no plain or properly quoted name, so
        // that it can only name a table.
        columns.CommandText = QStringLiteral("select * from ") + FStatements.QuotedTableName(TableName) +
                              QStringLiteral(" where 1=2");
        QString error;
        if (!columns.Open(error)) {
            adc.Close();
            throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                            QStringLiteral(" Error: ") + error);
        }
        for (const TAdoFieldDef &def : columns.FieldDefs()) {
            TZELFieldDef f;
            f.FieldNo = qint32(fields.size() + 1);
            f.FieldName = def.Name;
            f.DataType = def.ClassName;
            f.Length = f.Size = def.Size;
            f.Precision = def.Precision;
            // For a column with a precision, def.Size is the scale and not the length. Precision
            // 10 with Size 2 gives Length and Size 10 and Scale 2.
            if (def.Precision != 0) {
                f.Scale = def.Size;
                f.Size = f.Length = def.Precision;
            }
            f.Mandatory = def.Required;
            // Compared without regard to case, because the key names come from the catalogue and
            // the column names from the query, and the two may differ in case.
            f.PK = keys.contains(def.Name, Qt::CaseInsensitive);
            fields.push_back(f);
        }
    }
    // Runs for both sources: the value class and the blob flag are derived from DataType alone,
    // and AssignmentOf later chooses the binding from these two.
    for (TZELFieldDef &f : fields) {
        f.DBDefault.clear();
        f.Remark.clear();
        f.ValFieldType = TypeNameClass(f.DataType);
        f.IsBlob = IsBlobTypeName(f.DataType);
    }
    adc.Close();
    if (fields.empty())
        throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName);
    return fields;
}

// The blob flag is tested first and wins over the value class: a wide string field flagged as blob
// is bound as Blob.
TOleDBImporterDM::TAssignment TOleDBImporterDM::AssignmentOf(const TZELFieldDef &F)
{
    if (F.IsBlob)
        return TAssignment::Blob;
    switch (F.ValFieldType) {
    case zftWideString:
        return TAssignment::WideString;
    case zftDate:
    case zftSmallDateTime:
    case zftTimeStamp:
    case zftTime:
        return TAssignment::DateTime;
    case zftFloat:
        return TAssignment::Float;
    case zftInteger:
    case zftSmallInt:
    case zftTinyInt:
        return TAssignment::Integer;
    default:
        // Every other class (unknown, binary) goes as 8-bit text.
        return TAssignment::String;
    }
}

// Needs the field's entries in FAssignments and FParameters to be set already. The table is
// indexed by the ordinal of TAssignment, so its order must follow that enum: String is the third
// value and finds Unknown.
void TOleDBImporterDM::SetParameterTypes(const TZELFieldDef &F)
{
    // The parameter types by value class; 8-bit text keeps the type its value gives it.
    static const TAdoDataType types[] = {TAdoDataType::Blob,    TAdoDataType::WideString,
                                         TAdoDataType::Unknown, TAdoDataType::DateTime,
                                         TAdoDataType::Float,   TAdoDataType::Integer};
    const TAdoDataType type = types[int(FAssignments[size_t(F.ArrayID)])];
    for (TAdoParameter *parameter : FParameters[size_t(F.ArrayID)]) {
        if (parameter)
            parameter->DataType = type;
    }
}

void TOleDBImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName)
{
    TWriterBase::SetFieldsList(FieldsList, TableName);
    FStartError.clear();
    // A failed connection does not end the method: the command texts and parameter links are still
    // set up, only preparing is skipped, and StartLoad returns the text.
    try {
        if (!RefusedAsReadOnly(FConnection, FStartError))
            Reconnect();
    } catch (const EZelError &e) {
        FStartError = QStringLiteral("Failed to Connect : ") + e.message();
    }
    // -1 stands for no parameter in that statement. It is set again below once the driver's quote
    // is known, so that CreateStatements starts from cleared positions.
    for (TZELFieldDef &f : FieldsList)
        f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
    const bool procedure = FConnection.TableType == ttStoredProcedure;
    if (procedure) {
        // Field i is parameter i of the procedure.
        QStringList markers;
        for (qsizetype i = 0; i < qsizetype(FieldsList.size()); ++i) {
            FieldsList[size_t(i)].InsertPID = qint32(i);
            markers << QLatin1Char(':') + ParameterName(FieldsList[size_t(i)]);
        }
        // Fields numbered 1 to 3 and a target T give {call T(:F1,:F2,:F3)}, the ODBC escape for a
        // procedure call. The markers follow the list's order, which must be the order of the
        // procedure's parameters.
        adsSP.SetCommandText(QStringLiteral("{call ") + FStatements.QuotedTarget() + QLatin1Char('(') +
                             markers.join(QLatin1Char(',')) + QStringLiteral(")}"));
    } else {
        // Without a connection there is no driver to ask, and the statements are built with the
        // configured quote.
        if (adc.Connected()) {
            QString infoError;
            // The driver knows the quote of its identifiers; the configuration can only guess.
            FStatements.UseDriverIdentifierQuote(
                OdbcGetInfoText(adc.Handle(), SQL_IDENTIFIER_QUOTE_CHAR, infoError).trimmed(), FieldsList);
            for (TZELFieldDef &f : FieldsList)
                f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
        }
        int n = 0;
        FStatements.CreateStatements(FieldsList, n, false);
        adsGetCountUpdateKey.SetCommandText(FStatements.CountSQL);
        adsUpdate.SetCommandText(FStatements.UpdateSQL);
        adsDelete.SetCommandText(FStatements.DeleteSQL);
        adsInsert.SetCommandText(FStatements.InsertSQL);
    }

    // Both vectors are indexed by ArrayID, so each field's ArrayID must be below the number of
    // fields. The parameters are looked up only now because the markers come from the command
    // texts set above.
    FAssignments.assign(FieldsList.size(), TAssignment::String);
    FParameters.assign(FieldsList.size(), {nullptr, nullptr, nullptr, nullptr});
    for (const TZELFieldDef &f : FieldsList) {
        const QString name = ParameterName(f);
        // Bound by name, so that user-defined SQL may use the markers in any order.
        FParameters[size_t(f.ArrayID)] = {(procedure ? adsSP : adsInsert).ParamByName(name),
                                          procedure ? nullptr : adsGetCountUpdateKey.ParamByName(name),
                                          procedure ? nullptr : adsDelete.ParamByName(name),
                                          procedure ? nullptr : adsUpdate.ParamByName(name)};
        FAssignments[size_t(f.ArrayID)] = AssignmentOf(f);
        SetParameterTypes(f);
    }

    if (FStartError.isEmpty()) {
        QString error;
        const TTransformationType type = Transformation();
        // The first failure is kept: once FStartError is filled, the remaining prepare calls do
        // nothing.
        auto prepare = [&](TAdoCommand &Command, const char *Name) {
            if (FStartError.isEmpty() && !Command.Prepare(error))
                FStartError =
                    QStringLiteral("Prepare ") + QLatin1String(Name) + QStringLiteral(" Failed : ") + error;
        };
        if (procedure) {
            prepare(adsSP, "Procedure Call");
        } else {
            // ttADDUPDATE prepares insert, count and update, ttADDONLY insert and count, and
            // ttADD, ttUPDATE and ttDELETE one statement each. Executing a command left out here
            // is reported as not prepared.
            if (type == ttADD || type == ttADDONLY || type == ttADDUPDATE)
                prepare(adsInsert, "Insert");
            if (type == ttADDONLY || type == ttADDUPDATE)
                prepare(adsGetCountUpdateKey, "Count");
            if (type == ttADDUPDATE || type == ttUPDATE)
                prepare(adsUpdate, "Update");
            if (type == ttDELETE)
                prepare(adsDelete, "Delete");
        }
    }
    // A row whose key check failed was already reported by CheckUpdateKey and is refused without
    // inserting it. The procedure flag is captured by value, so another TableType takes effect
    // only after SetFieldsList runs again. For a procedure the log names the target instead of the
    // command text.
    FLoadData = [this, procedure] {
        if (TakeKeyCheckFailure())
            return false;
        return procedure ? Execute(adsSP, FConnection.TargetTable) : Execute(adsInsert, QString());
    };
}

// Builds one value by the field's assignment and copies it into each statement that has a
// parameter for the field. Empty text and an empty stamp leave the value null. False means the
// validator refused the value; an integer out of range raises EZelError instead.
bool TOleDBImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    if (!ValidateFieldValue(F))
        return false;
    // at() throws for an ArrayID beyond the fields given to SetFieldsList, before the unchecked
    // index that follows.
    const auto &parameters = FParameters.at(size_t(F.ArrayID));
    const TAssignment assignment = FAssignments[size_t(F.ArrayID)];
    TAdoParameter value;
    switch (assignment) {
    // Unlike the other classes, a blob hands over its bytes even when they are empty.
    case TAssignment::Blob:
        value.SetBlob(F.AnsiStrValue);
        break;
    case TAssignment::WideString:
        if (!F.StrValue.isEmpty())
            value.SetText(F.StrValue);
        break;
    case TAssignment::String:
        if (!F.StrValue.isEmpty())
            value.SetText(AnsiToString(F.AnsiStrValue));
        break;
    case TAssignment::DateTime: {
        const TSQLTimeStamp &t = F.TimeStampValue;
        if (!IsEmptyStamp(t))
            value.SetDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, int(t.Fraction));
        break;
    }
    case TAssignment::Float:
        if (!F.StrValue.isEmpty())
            value.SetFloat(ZelStrToFloat(TrimControls(F.StrValue)));
        break;
    case TAssignment::Integer:
        if (!F.StrValue.isEmpty()) {
            // Parsed as 64 bits first, so that a number too large for 32 bits is refused and not
            // cut: 2147483648 is one above the maximum and raises.
            const qint64 number = ZelStrToInt64(TrimControls(F.StrValue));
            if (number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
                throw EZelError(QLatin1Char('\'') + F.StrValue +
                                QStringLiteral("' is not a valid integer value"));
            value.SetInteger(qint32(number));
        }
        break;
    }
    // Brings F.VarValue in line with what is bound, null included; a date goes in as its text. A
    // blob's VarValue is left as it was.
    if (assignment != TAssignment::Blob) {
        if (value.IsNull)
            F.VarValue = QVariant();
        else if (assignment == TAssignment::Float)
            F.VarValue = value.Float;
        else if (assignment == TAssignment::Integer)
            F.VarValue = value.Integer;
        else if (assignment == TAssignment::DateTime)
            F.VarValue = value.ValueText();
        else
            F.VarValue = value.Text;
    }
    for (TAdoParameter *parameter : parameters) {
        if (!parameter)
            continue;
        // Copying the value overwrites the whole parameter, so its name and the type chosen by
        // SetParameterTypes are saved and put back. Without that, Report would log values without
        // their names.
        const TAdoDataType type = parameter->DataType;
        const QString name = parameter->Name;
        *parameter = value;
        parameter->Name = name;
        parameter->DataType = type;
    }
    return true;
}

// Returns false in every case, so that callers can return its result directly. GLM.Status is left
// at Information, so whoever logs an error next must set the status first.
bool TOleDBImporterDM::Report(const TAdoCommand &Command, const QString &Name, const QString &Error)
{
    ++FErrors;
    Failed = true;
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = Error;
    WriteLogMessage(GLM);
    GLM.Status = QStringLiteral("Information");
    GLM.MessageText = Name.isEmpty() ? Command.CommandText() : Name;
    WriteLogMessage(GLM);
    // The map holds indexes into Parameters, so the values are logged in the map's order and not
    // in that of the parameter list.
    for (int index : Command.PositionMap()) {
        const TAdoParameter &p = Command.Parameters[size_t(index)];
        GLM.MessageText = p.Name + QLatin1Char('=') + p.ValueText();
        WriteLogMessage(GLM);
    }
    return false;
}

bool TOleDBImporterDM::Execute(TAdoCommand &Command, const QString &Name)
{
    QString error;
    if (!Command.Prepared())
        return Report(Command, Name, NotPrepared().trimmed());
    if (Command.Execute(error))
        return true;
    return Report(Command, Name, error);
}

// False means either that no row has the key or that the count failed. KeyCheckFailed records the
// second case, so that the next FLoadData or UpdateData refuses the row; otherwise a failed count
// would look like a new key and the row would be inserted.
bool TOleDBImporterDM::CheckUpdateKey()
{
    // Drops a mark left by an earlier row, which would otherwise refuse this one.
    TakeKeyCheckFailure();
    qint64 count = 0;
    QString error;
    if (!adsGetCountUpdateKey.Prepared() || !adsGetCountUpdateKey.ExecuteScalar(count, error)) {
        KeyCheckFailed();
        return Report(adsGetCountUpdateKey, QString(), error.isEmpty() ? NotPrepared() : error);
    }
    return count != 0;
}

// The mark is taken before anything runs, so a row whose key check failed is not updated and not
// reported a second time.
bool TOleDBImporterDM::UpdateData()
{
    return !TakeKeyCheckFailure() && Execute(adsUpdate, QString());
}

// Looks at no key check, since ttDELETE prepares no count statement.
bool TOleDBImporterDM::DeleteData()
{
    return Execute(adsDelete, QString());
}

// Every line of a chunk, its first included, follows a line break.
void TOleDBImporterDM::RunScriptChunk(const QStringList &Lines)
{
    // The lines A and B become one command, CR LF A CR LF B, sent in a single call; a failure
    // raises EZelError with its text.
    QString command;
    for (const QString &line : Lines)
        command += QStringLiteral("\r\n") + line;
    QString error;
    if (!adc.Execute(command, Load().ScriptTimeOut, error))
        throw EZelError(error);
}

bool TOleDBImporterDM::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    if (!TWriterBase::StartLoad(Settings, Error))
        return false;
    // Tested before the script before the rows, so that this script does not run for a load that
    // cannot start.
    if (!FStartError.isEmpty()) {
        ++FErrors;
        Error = FStartError;
        return false;
    }
    return RunSqlBefore(Error);
}

// The script after runs only when the load was not aborted and the connection is open; if it
// raises, the outcome is a failure with its text. The cleanup below is shared by all three paths.
TWriterLoadOutcome TOleDBImporterDM::FinishLoad(bool ExecutionAborted)
{
    QString error;
    bool result = true;
    bool sqlAfterRun = false;
    if (ExecutionAborted) {
        // The rows written so far stay (there is no transaction), but the load did not succeed.
        GLM.Status = QStringLiteral("Error");
        GLM.MessageText = QStringLiteral("Execution has failed");
        WriteLogMessage(GLM);
        error = GLM.MessageText;
        result = false;
    } else if (adc.Connected()) {
        // Set before the call, so a script that fails halfway still counts as run.
        sqlAfterRun = true;
        try {
            ExecuteSqlAfter();
        } catch (const EZelError &e) {
            ++FErrors;
            error = e.message();
            result = false;
        }
    }
    // The prepared statements live on the connection, so they are released before it closes.
    for (TAdoCommand *command : {&adsInsert, &adsUpdate, &adsDelete, &adsGetCountUpdateKey, &adsSP})
        command->Unprepare();
    adc.Close();
    return LoadOutcome(result, error, sqlAfterRun);
}

// Opens adc itself instead of calling Reconnect, because failures are returned in Error here and
// not raised. A provider that only reads is refused before any connection is opened; either
// failure counts as one error.
bool TOleDBImporterDM::StartSqlScript(QString &Error)
{
    adc.Close();
    adc.ConnectionString = WriterOleDbConnectionString(FConnection);
    if (!RefusedAsReadOnly(FConnection, Error) && adc.Open(Error))
        return true;
    ++FErrors;
    return false;
}

bool TOleDBImporterDM::ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage)
{
    if (adc.Execute(Sql, ScriptTimeOut, ErrorMessage))
        return true;
    ++FErrors;
    return false;
}

bool TOleDBImporterDM::EndSqlScript(QString &)
{
    adc.Close();
    return true;
}

// The kind is built on the first call, and later calls return the same object, so the reference
// stays valid.
const TWriterKind &OleDbWriterKind()
{
    static const TWriterKind kind{dtOleDb, &MakeWriter<TOleDBImporterDM>, QStringLiteral("OLEDB")};
    return kind;
}

} // namespace ferrolin
