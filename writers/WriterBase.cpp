// The writer base: configuration, field list, load state, the catalogue lookups.

#include "writers/WriterBase.h"

#include "foundation/SqlScript.h"
#include "foundation/ZelException.h"
#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "foundation/ZelToolsStrings.h"
#include "odbc/ODBCUnCatalogue.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// The value class of a column. Type names the class table does not know (PostgreSQL's INT2, INT8,
// FLOAT8, ...) would be checked as text against their digit count; the SQL type that the
// catalogue reports for them says what they hold.
TZelFieldType ValueClass(const QString &DataType, qint16 SqlType)
{
    // The type name decides first; the SQL type is asked only when the name gives the string
    // class. INT8 reported with -5 becomes zftInteger this way, while a real text column, whose
    // SQL type has no case below, stays zftString.
    const TZelFieldType Class = TypeNameClass(DataType);
    if (Class != zftString)
        return Class;
    switch (SqlType) {
    case 4:  // SQL_INTEGER
    case -5: // SQL_BIGINT
        return zftInteger;
    case 5: // SQL_SMALLINT
        return zftSmallInt;
    case -6: // SQL_TINYINT
    case -7: // SQL_BIT
        return zftTinyInt;
    case 2: // SQL_NUMERIC
    case 3: // SQL_DECIMAL
    case 6: // SQL_FLOAT
    case 7: // SQL_REAL
    case 8: // SQL_DOUBLE
        return zftFloat;
    default:
        return Class;
    }
}

// How long the SQLite driver waits for a database another connection has locked, unless the
// configuration or the connection string says otherwise; its own default (100 s for every
// connection and every statement) looks like a hang.
constexpr qint32 DefaultBusyTimeOutSeconds = 30;

// A connection string names the SQLite driver and sets no busy time-out ("Timeout=") of its own.
bool NeedsSqliteBusyTimeOut(const QString &Source)
{
    // The driver's name must follow its own DRIVER key: [^;]* cannot cross a semicolon, so
    // "Driver={SQLite3 ODBC Driver}" matches and "Driver={Other};Database=sqlite.db" does not.
    static const QRegularExpression sqliteDriver(QStringLiteral("(^|;)\\s*DRIVER\\s*=\\s*\\{?[^;]*sqlite"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // The key must open the string or follow a semicolon, so a longer key that merely ends in
    // "timeout" does not count as one.
    static const QRegularExpression timeOut(QStringLiteral("(^|;)\\s*TIMEOUT\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    return sqliteDriver.match(Source).hasMatch() && !timeOut.match(Source).hasMatch();
}

} // namespace

TWriterBase::TWriterBase() = default;

TWriterBase::~TWriterBase() = default;

void TWriterBase::SetConnection(const TWriterConnection &Value)
{
    FConnection = Value;
    FTransformation = LoadTransformation(Value);
    FStatements.UseConnectionQuotes();
}

QString TWriterBase::TargetOdbcSource() const
{
    // For dtODBC the Server entry of the logon is itself the connection source; for the other
    // kinds the string is built from the configuration.
    QString source = FConnection.ConnectionType == dtODBC ? FConnection.Logon.Server
                                                          : WriterOdbcConnectionString(FConnection);
    if (NeedsSqliteBusyTimeOut(source)) {
        // A configured time-out of zero or less counts as not set and gives way to the default.
        const qint32 seconds =
            FConnection.Logon.TimeOut > 0 ? FConnection.Logon.TimeOut : DefaultBusyTimeOutSeconds;
        // Trailing blanks are ignored in the test, so a string ending in "; " gets no second
        // semicolon.
        if (!source.trimmed().endsWith(QLatin1Char(';')))
            source += QLatin1Char(';');
        // The value is written in milliseconds: 30 seconds give "Timeout=30000". The product is
        // taken in 64 bits because a large qint32 number of seconds times 1000 would overflow.
        source += QStringLiteral("Timeout=") + QString::number(qint64(seconds) * 1000);
    }
    return source;
}

// Appends the key columns to PK and keeps what it already holds. For dtAccess and dtOleDb no
// lookup is made, so nothing is added; a lookup error is dropped here and does not reach the
// caller.
void TWriterBase::GetPKForTable(const QString &TableName, QStringList &PK)
{
    QString error;
    QStringList keys;
    // Keys that cannot be read leave every field's PK clear.
    if (FConnection.ConnectionType == dtODBC) {
        OdbcPrimaryKeys(TargetOdbcSource(), FConnection.Logon.UserName, FConnection.Logon.Password, TableName,
                        keys, error);
    } else if (FConnection.ConnectionType != dtAccess && FConnection.ConnectionType != dtOleDb) {
        OdbcPrimaryKeys(TargetOdbcSource(), QString(), QString(), TableName, keys, error);
    }
    PK << keys;
}

TZELFieldDefs TWriterBase::GetFieldsForTable(const QString &TableName)
{
    const bool procedure = FConnection.TableType == ttStoredProcedure;
    QStringList keys;
    // A procedure has parameters and no primary key, so its fields all keep PK clear.
    if (!procedure)
        GetPKForTable(TableName, keys);

    TODBCFieldDescs descs;
    const bool odbc = FConnection.ConnectionType == dtODBC;
    const QString source = TargetOdbcSource();
    const QString user = odbc ? FConnection.Logon.UserName : QString();
    const QString password = odbc ? FConnection.Logon.Password : QString();
    QString error;
    const bool described =
        procedure ? OdbcProcedureParams(source, QString(), user, password, TableName, descs, error)
                  : OdbcTableColumns(source, QString(), user, password, TableName, descs, error);
    // Unlike unreadable keys, an unreadable column list ends the call with an exception: without
    // it there are no fields to return.
    if (!described)
        throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                        QStringLiteral(" Error: ") + error);
    return FieldsFromDescs(descs, keys);
}

TZELFieldDefs TWriterBase::FieldsFromDescs(const TODBCFieldDescs &Descs, const QStringList &Keys)
{
    TZELFieldDefs result(Descs.size());
    for (size_t i = 0; i < Descs.size(); ++i) {
        const TODBCFieldDesc &d = Descs[i];
        TZELFieldDef &f = result[i];
        // FieldNo counts from 1 in catalogue order; the ArrayID that SetFieldsList gives counts
        // from 0.
        f.FieldNo = qint32(i + 1);
        f.FieldName = d.FieldName;
        f.DataType = d.DataType.toUpper();
        // 36 is the length of a GUID written as text: 32 hexadecimal digits and 4 hyphens.
        f.Length = f.DataType == QLatin1String("UNIQUEIDENTIFIER") ? 36 : d.Length;
        // A variable-length type with length 0 has no declared limit and is treated as a blob:
        // VARCHAR with length 0 is one, VARCHAR with length 50 is not unless IsBlobTypeName says
        // so. The comparisons rely on DataType being in upper case already.
        f.IsBlob = IsBlobTypeName(f.DataType) ||
                   (f.Length == 0 &&
                    (f.DataType == QLatin1String("VARCHAR") || f.DataType == QLatin1String("NVARCHAR") ||
                     f.DataType == QLatin1String("VARBINARY")));
        f.Scale = d.Scale;
        f.Mandatory = d.Mandatory;
        f.DBDefault = d.Default;
        f.Remark = d.Remark;
        f.PK = Keys.contains(f.FieldName, Qt::CaseInsensitive);
        f.ValFieldType = ValueClass(f.DataType, d.ParamType);
    }
    return result;
}

bool TWriterBase::AssignFieldValue(TZELFieldDef &F)
{
    return ValidateFieldValue(F);
}

TWriterBase::TValueRoutine TWriterBase::ValueRoutine(const TZELFieldDef &)
{
    return nullptr;
}

TWriterBase::TValueRoutine TWriterBase::DateValueRoutine(const TZELFieldDef &)
{
    return nullptr;
}

bool TWriterBase::ValidateFieldValue(TZELFieldDef &F)
{
    // The validator is found by position, so F must carry the ArrayID from the latest
    // SetFieldsList; that call must come before any value is validated.
    return FValidationFunctions.at(F.ArrayID)(F);
}

bool TWriterBase::StartLoad(const TWriterLoadSettings &Settings, QString &Error)
{
    FLoad = Settings;
    // A working copy: ExecuteScript replaces its lines with the expanded text, while the settings
    // in FLoad keep the script as given.
    FSqlAfterRun = Settings.SqlAfter;
    FErrors = 0;
    FKeyCount = 0;
    FRowsAffected = -1;
    FRolledBack = false;
    FConnectionLost = false;
    FLostReason.clear();
    // A plain add needs no key. For the other transformations the field list must be set before
    // this call; without one the key count stays 0 and the load is refused.
    if (FTransformation != ttADD) {
        QStringList unmapped;
        if (FFieldsList) {
            for (const TZELFieldDef &f : *FFieldsList) {
                // Unmapped keys are counted too, so a target whose only key is unmapped gets the
                // message that names the field, not the one about a missing key.
                FKeyCount += f.Key ? 1 : 0;
                if (f.Key && f.MappingType == fmtNotMapped)
                    unmapped << f.FieldName;
            }
        }
        if (FKeyCount == 0) {
            Error = QStringLiteral("No Update Key Field Was specified");
            return false;
        }
        // The statements take their conditions from the mapped keys only: an unmapped key would
        // widen them, up to every row of the target.
        if (!unmapped.isEmpty()) {
            Error = (unmapped.size() == 1 ? QStringLiteral("Key field %1 is not mapped")
                                          : QStringLiteral("Key fields %1 are not mapped"))
                        .arg(unmapped.join(QStringLiteral(", "))) +
                    QStringLiteral(": a key field must be mapped, or the statements would reach rows that "
                                   "the key does not name");
            return false;
        }
    }
    return true;
}

bool TWriterBase::CheckData(TZELFieldDefs &Data)
{
    bool result = true;
    for (TZELFieldDef &f : Data)
        result = AssignFieldValue(f) && result;
    return result;
}

// The host application takes rows only; for the other operations the base has no statement.
bool TWriterBase::CheckUpdateKey()
{
    // The mark is set so that the update or insert that follows can ask TakeKeyCheckFailure and
    // return false without logging and counting a second error for the row.
    KeyCheckFailed();
    return StatementFailed("Count", NotPrepared());
}

bool TWriterBase::UpdateData()
{
    return !TakeKeyCheckFailure() && StatementFailed("Update", NotPrepared());
}

bool TWriterBase::DeleteData()
{
    return StatementFailed("Delete", NotPrepared());
}

QString TWriterBase::NotPrepared()
{
    return QStringLiteral(" the statement is not prepared");
}

// Returns false so that a row operation can report and fail in one expression. Each call adds one
// to FErrors, so a failure must be reported here once only.
bool TWriterBase::StatementFailed(const char *Name, const QString &Diagnostics)
{
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = QLatin1String(Name) + QStringLiteral(" failed: ") + Diagnostics;
    WriteLogMessage(GLM);
    Failed = true;
    ++FErrors;
    return false;
}

QString TWriterBase::NoDatabaseText() const
{
    return QStringLiteral("This target has no database connection to run SQL on");
}

// Variables are replaced in the whole text before it is split, so a replaced value may bring in
// separators and further statements. Sql receives the expanded lines before the first chunk runs
// and keeps them when a chunk throws.
void TWriterBase::ExecuteScript(QStringList &Sql)
{
    const QString lineBreak = QStringLiteral("\r\n");
    const QString text = ReplaceScriptVariables(Sql.join(lineBreak));
    // Splitting an empty text would give a list with one empty line, hence the separate case.
    Sql = text.isEmpty() ? QStringList() : text.split(lineBreak);
    for (const QStringList &chunk :
         SplitSqlChunks(text, FConnection.Sql.Separator, DbDialectOf(FConnection.ConnectionType).Syntax)) {
        // A stop request is seen between chunks only; the chunks before it have already run.
        if (StopRequest && StopRequest->load())
            throw EZelError(QStringLiteral("Execution Aborted"));
        RunScriptChunk(chunk);
    }
}

void TWriterBase::RunScriptChunk(const QStringList &)
{
    throw EZelError(NoDatabaseText());
}

bool TWriterBase::StartSqlScript(QString &Error)
{
    Error = NoDatabaseText();
    return false;
}

bool TWriterBase::ExecSql(const QString &, int, QString &ErrorMessage)
{
    ErrorMessage = NoDatabaseText();
    return false;
}

bool TWriterBase::EndSqlScript(QString &)
{
    return true;
}

bool TWriterBase::LoadData()
{
    // Before SetFieldsList has set the routine this returns false rather than calling an empty
    // function.
    return FLoadData && FLoadData();
}

// The base runs no script after the rows.
TWriterLoadOutcome TWriterBase::FinishLoad(bool)
{
    return LoadOutcome(true, QString(), false);
}

bool TWriterBase::RunSqlBefore(QString &Error)
{
    // Turns a script's EZelError into a result and a message. It must run after StartLoad, which
    // supplies the script and sets the error count to 0. Other exceptions pass through.
    try {
        ExecuteSqlBefore();
    } catch (const EZelError &e) {
        ++FErrors;
        Error = e.message();
        return false;
    }
    return true;
}

void TWriterBase::ExecuteSqlBefore()
{
    // A copy, since ExecuteScript overwrites its argument; FSqlAfterRun is handed over directly so
    // that LoadOutcome can return the text as it was run.
    QStringList sql = FLoad.SqlBefore;
    ExecuteScript(sql);
}

void TWriterBase::ExecuteSqlAfter()
{
    ExecuteScript(FSqlAfterRun);
}

TWriterLoadOutcome TWriterBase::LoadOutcome(bool Finished, const QString &Error, bool SqlAfterRun) const
{
    TWriterLoadOutcome outcome;
    outcome.Finished = Finished;
    outcome.Error = Error;
    outcome.Errors = FErrors;
    outcome.RolledBack = FRolledBack;
    if (SqlAfterRun)
        outcome.SqlAfter = FSqlAfterRun;
    return outcome;
}

// Prepares one validator per field, in arrays parallel to FieldsList and indexed by ArrayID. The
// list is kept by address, not copied: it must outlive its use here, and adding or reordering
// fields calls for a new call.
void TWriterBase::SetFieldsList(TZELFieldDefs &FieldsList, const QString &)
{
    FLoadData = [this] { return !TakeKeyCheckFailure() && StatementFailed("Insert", NotPrepared()); };
    FValidationFunctions.assign(FieldsList.size(), TValidateField());
    FValidators.assign(FieldsList.size(), TValidator::Dummy);
    FAssigmentFunctions.assign(FieldsList.size(), TValidateField());
    for (size_t i = 0; i < FieldsList.size(); ++i) {
        TZELFieldDef &f = FieldsList[i];
        FValidators[i] = ChooseValidator(f);
        FValidationFunctions[i] = ValidatorRoutine(FValidators[i]);
        f.Format = f.Format.toUpper();
        f.ArrayID = int(i);
    }
    FFieldsList = &FieldsList;
}

void TWriterBase::WriteLogMessage(const TLogMessage &LogMessage)
{
    if (onWriteToLog)
        onWriteToLog(LogMessage);
}

QString TWriterBase::ReplaceScriptVariables(const QString &Value)
{
    // A handler takes the place of the path macros' expansion; they are not expanded in addition
    // to it.
    return OnReplaceVariables ? OnReplaceVariables(Value) : ExpandPathMacros(Value);
}

bool TWriterBase::HasMappedBlobs() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if (f.MappingType == fmtMappedTo && f.IsBlob)
                return true;
        }
    }
    return false;
}

bool TWriterBase::HasSqlFunctionFields() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if (f.MappingType == fmtSqlFunction)
                return true;
        }
    }
    return false;
}

// Calculated fields count as mapped, fields filled by an SQL function do not. The name is compared
// with its case, unlike the key names in FieldsFromDescs.
bool TWriterBase::IsMappedField(const QString &Name) const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if ((f.MappingType == fmtMappedTo || f.MappingType == fmtCalculation) && f.FieldName == Name)
                return true;
        }
    }
    return false;
}

} // namespace ferrolin
