#pragma once

// The base of every target writer. One writer serves one target (a table or a stored procedure) for
// one load. The import engine, the package editor and the preview drive writers only through the
// virtual operations below, in this order: GetFieldsForTable, SetFieldsList, StartLoad, per row
// AssignFieldValue and the row operation of the transformation type, FinishLoad.
//
// The base class is complete for the host-application target (dtApplication: every row goes to
// onWriteData as one TAB-separated line). It knows no database connection: the ODBC write path
// (OdbcWritePathDMUn.h) and every native writer bring their own. The catalogue lookups of
// GetFieldsForTable and GetPKForTable go through ODBC, for every kind that does not override them.
//
// A new target kind is a descendant in its own unit plus one entry in the writer kind table
// (WriterKind.h says how).

#include "foundation/ZelTypes.h"
#include "writers/RowWrite.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace ferrolin {

// Text without leading and trailing blanks and control characters (codes up to 32); a non-breaking
// space stays.
QString TrimControls(const QString &Text);
// The same part of Text, without a copy.
QStringView TrimmedControls(QStringView Text);

// Numbers as the writers read them: optional sign and decimal digits (64 bits); a decimal number with
// the regional decimal separator and no thousands separators. Any other text raises EZelError.
qint64 ZelStrToInt64(QStringView Text);
double ZelStrToFloat(QStringView Text);
// What the validators read in a number's text (without the blanks around it), for those who hand
// the value on without the validators' copy of it.
// True when Text is already the general text form of its number: an optional minus, at most 15
// significant digits and at most 15 integer digits without leading zeros, no trailing zeros after
// the regional decimal separator, not below 0.00001.
bool IsGeneralFloatText(QStringView Text);
// The general text form of a plain decimal number (an optional minus, digits and at most one
// regional decimal separator, at most 15 significant and 15 integer digits, not below 0.00001),
// written at Out (room for GeneralTextRoom characters); its length, or -1 for any other text.
constexpr qsizetype GeneralTextRoom = 40;
qsizetype GeneralDecimalText(QStringView Text, QChar *Out);
// Text as an integer (an optional sign and decimal digits) within [Min, Max]; Plain tells whether
// Text is its plain form (no plus sign, no leading zeros, not "-0"). False for any other text.
bool ReadInteger(QStringView Text, qint64 Min, qint64 Max, qint64 &Value, bool &Plain);

// What a field's validator checks, as it stands for the current load.
struct TFieldValidation
{
    enum class TKind : char
    {
        Accept,      // nothing (besides Mandatory)
        Application, // the host-application target's copy of the field
        Text,        // at most Length characters
        Float,       // a decimal number
        Integer      // an integer within [Min, Max]
    };
    TKind Kind = TKind::Accept;
    // A null value is refused.
    bool Mandatory = false;
    // Float: an exact decimal column, which keeps every digit of a text.
    bool ExactDecimal = false;
    qint64 Min = 0;
    qint64 Max = 0;
};

class TImporterDM
{
public:
    TImporterDM();
    virtual ~TImporterDM();

    TImporterDM(const TImporterDM &) = delete;
    TImporterDM &operator=(const TImporterDM &) = delete;

    // The writer interface, in the order of its slots. The base versions of the operations that need
    // a database (ExecuteScript, CheckUpdateKey, UpdateData, DeleteData and the SQL-script
    // operations) fail with a message: the base has no connection to run them on.
    virtual void SetConnection(const TWriterConnection &Value);
    virtual void ExecuteScript(QStringList &Sql);
    virtual bool AssignFieldValue(TZELFieldDef &F);
    virtual void GetPKForTable(const QString &TableName, QStringList &PK);
    virtual TZELFieldDefs GetFieldsForTable(const QString &TableName);
    virtual bool StartLoad(QString &Error);
    virtual bool CheckData(TZELFieldDefs &Data);
    virtual bool CheckUpdateKey();
    virtual bool LoadData();
    virtual bool UpdateData();
    virtual bool DeleteData();
    virtual bool FinishLoad(QString &Error);
    // Puts every row taken so far into the target during the load: the rows held in batches are
    // sent (their verdicts given) and what the load wrote is committed. False, after the error
    // report, when that fails. The base writes every row as it takes it.
    virtual bool Flush() { return true; }
    virtual void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName);
    virtual bool StartSqlScript(QString &Error);
    virtual bool ExecSql(const QString &Sql, QString &ErrorMessage);
    virtual bool EndSqlScript(QString &Error);

    const TWriterConnection &Connection() const { return FConnection; }
    const QString &ApplicationTargetFields() const { return FApplicationTargetFields; }
    void SetApplicationTargetFields(const QString &Value);

    bool ValidateFieldValue(TZELFieldDef &F);
    void WriteLogMessage(const TLogMessage &LogMessage);
    QString ReplaceScriptVariables(const QString &Value);
    bool HasMappedBlobs() const;
    bool HasSqlFunctionFields() const;
    bool IsMappedField(const QString &Name) const;

    // Statement builder. ODBC chooses "?" markers bound by position; otherwise ":F" + FieldNo.
    QString CreateStatements(TZELFieldDefs &FieldsList, int &N, bool ODBC);
    QString CreateInsertStatement(TZELFieldDefs &FieldsList, int &N, bool ODBC);
    QString CreateODBCProcedureCall(TZELFieldDefs &FieldsList, int &N);
    QString CreateCountStatement(TZELFieldDefs &FieldsList, bool ODBC);
    QString CreateDeleteStatement(TZELFieldDefs &FieldsList, bool ODBC);
    QString CreateUpdateStatement(TZELFieldDefs &FieldsList, bool ODBC);

    // Validators: True accepts the value; False rejects the row after a report to the log. A value
    // that is no number of the required kind raises EZelError.
    bool ValidateDummy(TZELFieldDef &F);
    bool ValidateApplicationField(TZELFieldDef &F);
    bool ValidateMandatory(TZELFieldDef &F);
    bool ValidateString(TZELFieldDef &F);
    bool ValidateStringM(TZELFieldDef &F);
    bool ValidateFloat(TZELFieldDef &F);
    bool ValidateFloatM(TZELFieldDef &F);
    bool ValidateInteger(TZELFieldDef &F);
    bool ValidateIntegerM(TZELFieldDef &F);
    bool ValidateBIGINT(TZELFieldDef &F);
    bool ValidateBIGINTM(TZELFieldDef &F);
    bool ValidateSmallInt(TZELFieldDef &F);
    bool ValidateSmallIntM(TZELFieldDef &F);
    bool ValidateTinyInt(TZELFieldDef &F);
    bool ValidateTinyIntM(TZELFieldDef &F);

    TWriteToLog onWriteToLog;
    TWriteData onWriteData;
    TOnReplaceVariables OnReplaceVariables;

    // Rows that a writer takes in batches: LoadData (or UpdateData, DeleteData) accepts a row, and
    // the target's verdict on it comes when its batch is sent. PendingRows is the number of the
    // last accepted rows whose verdict is still open (0 for a writer that writes every row at
    // once); a row of them that the target refuses is reported through onRowRejected with its
    // SourceRecordNo and the target's message, once, before it leaves the pending rows. Every
    // other row that leaves them is written: as the operation that accepted it says (inserted,
    // updated or deleted, as one row), unless onRowWritten said otherwise before it left.
    virtual int PendingRows() const { return 0; }
    // What a pending row did in the target, once its batch told: inserted, or updated or deleted
    // Rows target rows (0: it matched none).
    std::function<void(int SourceRecordNo, TRowWrite Write, qint64 Rows)> onRowWritten;
    // The writer reads the values of its fields in the 8-bit code page (AnsiStrValue) as well as
    // their text; the engine converts every value for such a writer only.
    virtual bool UsesAnsiValues() const { return true; }
    std::function<void(int SourceRecordNo, const QString &Message)> onRowRejected;

    // The value path: a field's value handed over as a view of its text (Null: the field has
    // none), without a copy into the field. The routine does what AssignFieldValue does for the
    // field when its StrValue holds Text, its ValueIsNull is Null and its VarValue is clear. When
    // it accepts the value it leaves the field's StrValue, VarValue and ErrorMessage as they were;
    // when it refuses the value or raises, they are set (StrValue holds Text) as AssignFieldValue
    // would leave them.
    using TValueRoutine = bool (*)(TImporterDM &Writer, TZELFieldDef &F, QStringView Text, bool Null);
    // F's routine for the load that StartLoad began, chosen once; null where F's values go only
    // through AssignFieldValue.
    virtual TValueRoutine ValueRoutine(const TZELFieldDef &F);

    // Set by the import engine around a load.
    QString ErrorLog;
    int SourceRecordNo = 0;
    QStringList SqlBefore;
    QStringList SqlAfter;
    bool ExecutionAborted = false;
    bool AbortOnError = false;
    int ScriptTimeOut = 0;
    // Failures of the load (failed statements and preparations, caught exceptions); StartLoad resets it.
    int Errors = 0;
    // Rows the last UpdateData or DeleteData changed in the target; -1 when the writer cannot tell,
    // and the engine then counts the source row as one. A writer that can tell sets it with every
    // update and delete, so that a row that matched no target row is not counted as written.
    qint64 RowsAffected = -1;
    // FinishLoad undid the load's writes (its transaction was rolled back): nothing the engine
    // counted as written is in the target. StartLoad clears it; a writer whose statements take
    // effect at once never sets it.
    bool RolledBack = false;
    // The connection to the target broke during the load (the server went away or ended the
    // session): nothing more can be written, and the rows after the failure are not the target's
    // to refuse. StartLoad clears it.
    bool ConnectionLost = false;

    // The statement texts of the statement builder; the editor shows them as the starting point of
    // user-defined SQL.
    QString InsertSQL;
    QString CountSQL;
    QString UpdateSQL;
    QString DeleteSQL;

protected:
    // --- What descendants build on -----------------------------------------------------------------
    // The configuration as SetConnection stored it; SetFieldsList turns a procedure target's
    // transformation into ttADD.
    TWriterConnection FConnection;
    // Key fields counted by StartLoad (not for ttADD).
    int FKeyCount = 0;
    // Row counter of the writers that send rows in batches.
    int FCurrentRecord = 0;
    // A statement failed during the load; a writer with one transaction rolls back at its end.
    bool Failed = false;
    // The insert routine behind LoadData; SetFieldsList sets the host-application row here, a
    // descendant its own insert after calling the base.
    TLoadData FLoadData;
    // One validator per field, by ArrayID (SetFieldsList chooses them).
    TValidateFields FValidationFunctions;
    // What F's validator checks (for the load StartLoad began).
    TFieldValidation FieldValidation(const TZELFieldDef &F) const;
    // One assignment routine per field, by ArrayID; sized by SetFieldsList, filled by descendants.
    TValidateFields FAssigmentFunctions;
    // The per-field routine of a descendant's AssignFieldValue, chosen at StartLoad.
    TValidateField FAssignFieldValue;
    // The caller's own field list (shared, not copied): later changes of a value are seen here. Null
    // before SetFieldsList.
    TZELFieldDefs *FFieldsList = nullptr;
    TPZELFieldDefs FPFieldsList;
    // Log records: FLM for the validators' reports, GLM for failed statements.
    TLogMessage FLM;
    TLogMessage GLM;

    // Column name as the statements write it: the target's identifier quotes, embedded quote
    // characters doubled, so that no field name can change what a statement does.
    QString QuotedName(const QString &Name) const;
    // The target table or procedure: dot-separated parts that are plain identifiers or already
    // properly quoted stay as written; any other part is quoted.
    QString QuotedTarget() const;
    // The ODBC data source of the target, as the catalogue lookups and an ODBC load connect to it:
    // ServerName (a data source name or a connection string) for dtODBC, else the writer's
    // connection string. A connection string of the SQLite driver without a busy time-out of its
    // own gets one (TimeOut seconds, 30 when TimeOut is 0), so that a database locked by another
    // connection ends in the driver's "database is locked" instead of a long silent wait.
    QString TargetOdbcSource() const;
    // Any table name by the same rule.
    QString QuotedTableName(const QString &Name) const;
    // The quote a connected driver reports for identifiers, where the configuration could only
    // guess (the double-quote default): the statements are built again with it, in "?" form.
    void UseDriverIdentifierQuote(const QString &Quote);

    // A statement of the load failed: logs Name + " failed: " + Diagnostics as an error, sets Failed
    // and counts the error. Returns false, the result of the row operation.
    bool StatementFailed(const char *Name, const QString &Diagnostics);
    // The diagnostics of an operation that has no prepared statement.
    static QString NotPrepared();
    // A key check that fails rejects its row: CheckUpdateKey calls KeyCheckFailed, and the insert or
    // update that the engine then calls for the same row returns false at once when
    // TakeKeyCheckFailure says so, so a key that could not be checked is never written twice.
    void KeyCheckFailed() { FKeyCheckFailed = true; }
    bool TakeKeyCheckFailure() { return std::exchange(FKeyCheckFailed, false); }

private:
    QString StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                          bool BlankBeforeMarker);
    QStringList KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                              bool BlankBeforeMarker);
    // The validators, by the member routine each runs.
    enum class TValidator : char
    {
        Dummy,
        Application,
        Mandatory,
        String,
        StringM,
        Float,
        FloatM,
        Integer,
        IntegerM,
        BigInt,
        BigIntM,
        SmallInt,
        SmallIntM,
        TinyInt,
        TinyIntM
    };
    TValidator ChooseValidator(const TZELFieldDef &F) const;
    TValidateField ValidatorRoutine(TValidator V);
    std::vector<TValidator> FValidators;
    void ReportRejected(const TZELFieldDef &F, const QString &Text);
    bool MandatoryPresent(const TZELFieldDef &F);
    bool NormaliseInteger(TZELFieldDef &F, qint64 Min, qint64 Max);
    bool SendApplicationRow();
    // Why the base cannot run SQL on this target.
    QString NoDatabaseText() const;

    QString FP;
    QString FSQ;
    QString FEQ;
    QString FApplicationTargetFields;
    bool FKeyCheckFailed = false;
};

} // namespace ferrolin
