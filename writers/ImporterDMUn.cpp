// The writer base: configuration, field list, load state, the catalogue lookups, and the
// host-application target.

#include "writers/ImporterDMUn.h"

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

// Part is one complete identifier between Start and End, written as QuoteIdentifier writes it.
bool IsQuotedIdentifier(const TNamePart &Part, const QString &Start, const QString &End)
{
    // The part's name is quoted afresh and must give back exactly the text as written, so a part
    // with stray characters around its quotes, or quotes written in another way, does not pass. An
    // empty name is refused first.
    return !Part.Name.isEmpty() && QuoteIdentifier(Part.Name, Start, End) == Part.Written;
}

// The value class of a column. Type names the class table does not know (PostgreSQL's INT2, INT8,
// FLOAT8, ...) would be checked as text against their digit count; the SQL type that the
// catalogue reports for them says what they hold.
TZelFieldType ValueClass(const QString &DataType, qint16 SqlType)
{
    // The type name wins whenever the table gives it a class other than text. Text may mean a real
    // text column or an unknown name, so only that answer goes on to the SQL type: a name classed
    // as text but reported as -5 becomes an integer.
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
    // Class can only be zftString here, so character, date and any other unlisted codes stay text.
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
    // The keyword must stand at the start or after a semicolon, and the search stays within its
    // value: "Driver={SQLite3 ODBC Driver}" matches, "Database=sqlite.db" does not.
    static const QRegularExpression sqliteDriver(QStringLiteral("(^|;)\\s*DRIVER\\s*=\\s*\\{?[^;]*sqlite"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Anchored in the same way, so a longer keyword such as "LoginTimeout=" does not count as the
    // busy time-out.
    static const QRegularExpression timeOut(QStringLiteral("(^|;)\\s*TIMEOUT\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    return sqliteDriver.match(Source).hasMatch() && !timeOut.match(Source).hasMatch();
}

} // namespace

// The result is a view into the caller's text and must not outlive it. Everything up to code 32
// goes, which takes in blank, tab, CR and LF; a no-break space (160) stays.
QStringView TrimmedControls(QStringView Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text.at(first).unicode() <= 32)
        ++first;
    // The test against first stops a text of nothing but blanks at an empty view instead of
    // running past its start.
    while (last > first && Text.at(last - 1).unicode() <= 32)
        --last;
    return Text.sliced(first, last - first);
}

QString TrimControls(const QString &Text)
{
    const QStringView trimmed = TrimmedControls(Text);
    // Trimming only removes characters, so equal sizes mean an unchanged text; Text is then
    // returned as it is, sharing its data without a new allocation.
    return trimmed.size() == Text.size() ? Text : trimmed.toString();
}

TImporterDM::TImporterDM() = default;

TImporterDM::~TImporterDM() = default;

// The quotes and the prefix are derived from the configuration here, so this comes before anything
// that quotes names, and before SetFieldsList, which picks validators by connection type. The
// prefix is filled for dtBDE only: "orders" gives "orders.".
void TImporterDM::SetConnection(const TWriterConnection &Value)
{
    FConnection = Value;
    FSQ = IdentifierStartQuote(Value);
    FEQ = IdentifierEndQuote(Value);
    FP = Value.ConnectionType == dtBDE ? Value.TargetTable + QLatin1Char('.') : QString();
}

void TImporterDM::SetApplicationTargetFields(const QString &Value)
{
    FApplicationTargetFields = Value;
}

// Replaces the standard double quote by the one the driver reports. It acts only once
// SetFieldsList has set the list, and leaves a target that already uses other quotes alone.
void TImporterDM::UseDriverIdentifierQuote(const QString &Quote)
{
    if (FSQ != QLatin1String("\"") || Quote.isEmpty() || Quote == FSQ || !FFieldsList)
        return;
    FSQ = FEQ = Quote;
    // The statements are built again because their texts contain quoted names. The numbers kept
    // for the earlier texts are cleared first, so that none is carried over into the new ones.
    for (TZELFieldDef &f : *FFieldsList)
        f.InsertPID = f.UpdatePID = f.DeletePID = f.CountPID = -1;
    int n = 0;
    CreateStatements(*FFieldsList, n, true);
}

QString TImporterDM::QuotedName(const QString &Name) const
{
    return QuoteIdentifier(Name, FSQ, FEQ);
}

QString TImporterDM::QuotedTarget() const
{
    // A procedure's group number (";1" after its name) stays outside the quotes.
    QString target = FConnection.TargetTable;
    QString group;
    // For a procedure "dbo.Load;2" the group is ";2" and the name to quote "dbo.Load". For a table
    // the same ending is part of the name and is quoted with it.
    static const QRegularExpression groupNumber(QStringLiteral(";\\d+$"));
    const QRegularExpressionMatch match = groupNumber.match(target);
    if (FConnection.TableType == ttStoredProcedure && match.hasMatch()) {
        group = match.captured();
        target.chop(group.size());
    }
    return QuotedTableName(target) + group;
}

QString TImporterDM::QuotedTableName(const QString &Name) const
{
    // Plain and properly quoted parts stay as written; anything else is quoted whole, so that the
    // name cannot carry SQL of its own.
    QStringList parts;
    // Double quotes are accepted as proper quoting even where the target uses other ones. A part
    // that fails the tests is quoted from its written form, so any quote characters in it become
    // part of the name.
    for (const TNamePart &part : ScanQualifiedName(Name, QStringLiteral("."))) {
        // An empty part is the default of its place (a SQL Server "db..name").
        if (part.Written.isEmpty() || IsPlainIdentifier(part.Written) || IsQuotedIdentifier(part, FSQ, FEQ) ||
            IsQuotedIdentifier(part, QStringLiteral("\""), QStringLiteral("\"")))
            parts << part.Written;
        else
            parts << QuotedName(part.Written);
    }
    return parts.join(QLatin1Char('.'));
}

QString TImporterDM::TargetOdbcSource() const
{
    // For dtODBC the server name already is the data source; for the other types a connection
    // string is built from the configuration.
    QString source = FConnection.ConnectionType == dtODBC ? FConnection.ServerName
                                                          : WriterOdbcConnectionString(FConnection);
    if (NeedsSqliteBusyTimeOut(source)) {
        // Zero or a negative time-out means the default. The driver is given milliseconds, so 30
        // becomes "Timeout=30000"; the product is taken in 64 bits because more than 2147483
        // seconds would overflow 32.
        const qint32 seconds = FConnection.TimeOut > 0 ? FConnection.TimeOut : DefaultBusyTimeOutSeconds;
        if (!source.trimmed().endsWith(QLatin1Char(';')))
            source += QLatin1Char(';');
        source += QStringLiteral("Timeout=") + QString::number(qint64(seconds) * 1000);
    }
    return source;
}

// Appends to PK without clearing it. The host application, Access and OLE DB are not asked at all,
// so for them nothing is added. Only dtODBC passes the user name and password separately.
void TImporterDM::GetPKForTable(const QString &TableName, QStringList &PK)
{
    QString error;
    QStringList keys;
    // Keys that cannot be read leave every field's PK clear.
    if (FConnection.ConnectionType == dtODBC) {
        OdbcPrimaryKeys(TargetOdbcSource(), FConnection.UserName, FConnection.Password, TableName, keys,
                        error);
    } else if (FConnection.ConnectionType != dtApplication && FConnection.ConnectionType != dtAccess &&
               FConnection.ConnectionType != dtOleDb) {
        OdbcPrimaryKeys(TargetOdbcSource(), QString(), QString(), TableName, keys, error);
    }
    PK << keys;
}

// Builds the field list in two steps: descriptions come from the host's own list or the catalogue,
// then each is turned into a field definition with its key flag and value class. Key lookup
// failures are tolerated, but a failed field lookup raises.
TZELFieldDefs TImporterDM::GetFieldsForTable(const QString &TableName)
{
    const bool procedure = FConnection.TableType == ttStoredProcedure;
    QStringList keys;
    // Procedures have parameters and the host application has no catalogue, so neither is asked
    // for keys.
    if (!procedure && FConnection.ConnectionType != dtApplication)
        GetPKForTable(TableName, keys);

    TODBCFieldDescs descs;
    if (FConnection.ConnectionType == dtApplication) {
        // The host gives its field names separated by tabs, with double quotes around a name where
        // needed. They carry no length, scale or SQL type, so every one is described as STRING.
        const StringArray names =
            SplitQuotedString(FApplicationTargetFields, QStringLiteral("\t"), QStringLiteral("\""));
        for (qsizetype i = 0; i < names.size(); ++i) {
            TODBCFieldDesc d;
            d.FieldNo = qint32(i + 1);
            d.FieldName = names[i];
            d.DataType = QStringLiteral("STRING");
            descs.push_back(d);
        }
    } else {
        const bool odbc = FConnection.ConnectionType == dtODBC;
        const QString source = TargetOdbcSource();
        const QString user = odbc ? FConnection.UserName : QString();
        const QString password = odbc ? FConnection.Password : QString();
        QString error;
        const bool described =
            procedure ? OdbcProcedureParams(source, QString(), user, password, TableName, descs, error)
                      : OdbcTableColumns(source, QString(), user, password, TableName, descs, error);
        if (!described)
            throw EZelError(QStringLiteral("Cannot get list of fields for table ") + TableName +
                            QStringLiteral(" Error: ") + error);
    }

    TZELFieldDefs result(descs.size());
    for (size_t i = 0; i < descs.size(); ++i) {
        const TODBCFieldDesc &d = descs[i];
        TZELFieldDef &f = result[i];
        // Numbers follow the order of the result, starting at 1, whatever the description said.
        // ValidateApplicationField relies on this when it takes FieldNo - 1 as the index into the
        // list.
        f.FieldNo = qint32(i + 1);
        f.FieldName = d.FieldName;
        // Upper case is needed by the comparisons below and by the validators, which compare
        // DataType with upper-case names.
        f.DataType = d.DataType.toUpper();
        // A GUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
        f.Length = f.DataType == QLatin1String("UNIQUEIDENTIFIER") ? 36 : d.Length;
        // Length 0 on a variable-length type means that no limit was reported, so the column is
        // treated as a blob. ChooseValidator then gives it no length check.
        f.IsBlob = IsBlobTypeName(f.DataType) ||
                   (f.Length == 0 &&
                    (f.DataType == QLatin1String("VARCHAR") || f.DataType == QLatin1String("NVARCHAR") ||
                     f.DataType == QLatin1String("VARBINARY")));
        f.Scale = d.Scale;
        f.Mandatory = d.Mandatory;
        f.DBDefault = d.Default;
        f.Remark = d.Remark;
        // Case is ignored because the key list and the column list come from separate catalogue
        // calls.
        f.PK = keys.contains(f.FieldName, Qt::CaseInsensitive);
        f.ValFieldType = ValueClass(f.DataType, d.ParamType);
    }
    return result;
}

// The base only validates, which may also normalise StrValue and set VarValue.
bool TImporterDM::AssignFieldValue(TZELFieldDef &F)
{
    return ValidateFieldValue(F);
}

TImporterDM::TValueRoutine TImporterDM::ValueRoutine(const TZELFieldDef &)
{
    return nullptr;
}

bool TImporterDM::ValidateFieldValue(TZELFieldDef &F)
{
    // ArrayID is the position that SetFieldsList gave the field, so that call must come first, and
    // a copy of a field still finds its validator.
    return FValidationFunctions.at(F.ArrayID)(F);
}

// Resets what the previous load left, then checks the keys. Inserts need none; any other
// transformation is refused without at least one key field, or with a key that has no mapping. No
// field list counts as no key.
bool TImporterDM::StartLoad(QString &Error)
{
    Errors = 0;
    FKeyCount = 0;
    RowsAffected = -1;
    RolledBack = false;
    ConnectionLost = false;
    if (FConnection.TransformationType != ttADD) {
        QStringList unmapped;
        if (FFieldsList) {
            for (const TZELFieldDef &f : *FFieldsList) {
                // Unmapped keys are counted too, so that a load whose keys all lack a mapping gets
                // the message naming them instead of the one saying that no key was specified.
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
    // Reached only when the load may start; a refused start leaves the flag as it was.
    ExecutionAborted = false;
    return true;
}

bool TImporterDM::CheckData(TZELFieldDefs &Data)
{
    bool result = true;
    // The call stands before "&& result" on purpose: every field is validated even after one has
    // failed, so all bad values of a row are reported together. The other order would stop at the
    // first.
    for (TZELFieldDef &f : Data)
        result = AssignFieldValue(f) && result;
    return result;
}

// The host application takes rows only; for the other operations the base has no statement.
bool TImporterDM::CheckUpdateKey()
{
    // Leaves a mark that the insert and update paths take up through TakeKeyCheckFailure, so that
    // one row does not produce a second error for the same cause.
    KeyCheckFailed();
    return StatementFailed("Count", NotPrepared());
}

bool TImporterDM::UpdateData()
{
    // When the key check already failed, the row is refused without a further report; otherwise
    // the failure is reported here.
    return !TakeKeyCheckFailure() && StatementFailed("Update", NotPrepared());
}

bool TImporterDM::DeleteData()
{
    return StatementFailed("Delete", NotPrepared());
}

QString TImporterDM::NotPrepared()
{
    return QStringLiteral(" the statement is not prepared");
}

// Logs the failure, marks the writer as failed and counts the error. It returns false every time,
// so that callers can end with it as their own result.
bool TImporterDM::StatementFailed(const char *Name, const QString &Diagnostics)
{
    GLM.Status = QStringLiteral("Error");
    GLM.MessageText = QLatin1String(Name) + QStringLiteral(" failed: ") + Diagnostics;
    WriteLogMessage(GLM);
    Failed = true;
    ++Errors;
    return false;
}

QString TImporterDM::NoDatabaseText() const
{
    return FConnection.ConnectionType == dtApplication
               ? QStringLiteral("The host application target has no database to run SQL on")
               : QStringLiteral("This target has no database connection to run SQL on");
}

void TImporterDM::ExecuteScript(QStringList &Sql)
{
    // Variables are replaced before the test, so a script that comes out empty or blank passes
    // quietly even without a database; anything else raises.
    if (!ReplaceScriptVariables(Sql.join(QStringLiteral("\r\n"))).trimmed().isEmpty())
        throw EZelError(NoDatabaseText());
}

bool TImporterDM::StartSqlScript(QString &Error)
{
    Error = NoDatabaseText();
    return false;
}

bool TImporterDM::ExecSql(const QString &, QString &ErrorMessage)
{
    ErrorMessage = NoDatabaseText();
    return false;
}

bool TImporterDM::EndSqlScript(QString &)
{
    // Nothing was opened by StartSqlScript, so there is nothing to close and no failure to report.
    return true;
}

bool TImporterDM::LoadData()
{
    // The routine is empty until SetFieldsList has chosen one; the first test turns a call before
    // that into a plain false, where calling an empty function would throw.
    return FLoadData && FLoadData();
}

bool TImporterDM::FinishLoad(QString &)
{
    return true;
}

// Keeps a pointer to the caller's list, not a copy: the list must outlive its use here and keep
// its size, since the validator arrays match it by position. Calling it again replaces the
// routines and the pointer.
void TImporterDM::SetFieldsList(TZELFieldDefs &FieldsList, const QString &)
{
    // A procedure is only ever called, once per row, so it counts as an insert; StartLoad then
    // asks for no key fields.
    if (FConnection.TableType == ttStoredProcedure)
        FConnection.TransformationType = ttADD;
    if (FConnection.ConnectionType == dtApplication)
        FLoadData = [this] { return SendApplicationRow(); };
    else
        FLoadData = [this] { return !TakeKeyCheckFailure() && StatementFailed("Insert", NotPrepared()); };
    FValidationFunctions.assign(FieldsList.size(), TValidateField());
    FValidators.assign(FieldsList.size(), TValidator::Dummy);
    FAssigmentFunctions.assign(FieldsList.size(), TValidateField());
    for (size_t i = 0; i < FieldsList.size(); ++i) {
        TZELFieldDef &f = FieldsList[i];
        // The choice depends on the field's type, length, default and mapping at this moment. A
        // later change to these, for example mapping a mandatory field, has no effect until this
        // method runs again.
        FValidators[i] = ChooseValidator(f);
        FValidationFunctions[i] = ValidatorRoutine(FValidators[i]);
        f.Format = f.Format.toUpper();
        f.ArrayID = int(i);
    }
    FFieldsList = &FieldsList;
}

void TImporterDM::WriteLogMessage(const TLogMessage &LogMessage)
{
    if (onWriteToLog)
        onWriteToLog(LogMessage);
}

QString TImporterDM::ReplaceScriptVariables(const QString &Value)
{
    // Without a handler from the host only path macros are expanded.
    return OnReplaceVariables ? OnReplaceVariables(Value) : ExpandPathMacros(Value);
}

bool TImporterDM::HasMappedBlobs() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if (f.MappingType == fmtMappedTo && f.IsBlob)
                return true;
        }
    }
    return false;
}

bool TImporterDM::HasSqlFunctionFields() const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            if (f.MappingType == fmtSqlFunction)
                return true;
        }
    }
    return false;
}

bool TImporterDM::IsMappedField(const QString &Name) const
{
    if (FFieldsList) {
        for (const TZELFieldDef &f : *FFieldsList) {
            // Calculated fields count as mapped, those filled by an SQL function do not. Names are
            // compared with case, unlike the key match in GetFieldsForTable.
            if ((f.MappingType == fmtMappedTo || f.MappingType == fmtCalculation) && f.FieldName == Name)
                return true;
        }
    }
    return false;
}

bool TImporterDM::SendApplicationRow()
{
    // Without a receiver nothing is written, so the row must not count as inserted.
    if (!onWriteData) {
        GLM.Status = QStringLiteral("Error");
        GLM.MessageText = QStringLiteral("Record/Line:") + QString::number(SourceRecordNo) +
                          QStringLiteral(" Insert failed: no host application receives the rows");
        WriteLogMessage(GLM);
        return false;
    }
    QString line;
    if (FFieldsList) {
        // Every field gets its place, mapped or not, so the receiver can go by position: the
        // values "1", empty and "x" give "1", two tabs and "x".
        for (size_t i = 0; i < FFieldsList->size(); ++i) {
            if (i > 0)
                line += QLatin1Char('\t');
            line += (*FFieldsList)[i].StrValue;
        }
    }
    onWriteData(line);
    return true;
}

} // namespace ferrolin
