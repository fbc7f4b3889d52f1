#pragma once

// What every target writer shares: the configuration, the field list, the load state, the
// validators that check each value against its column, and the catalogue lookups. It knows no
// database connection: the ODBC write path (OdbcWritePathDMUn.h) and every native writer bring
// their own. The catalogue lookups of GetFieldsForTable and GetPKForTable go through ODBC, for
// every kind that does not override them. The base versions of the operations that need a
// database (CheckUpdateKey, UpdateData, DeleteData, the insert of LoadData and the SQL-script
// operations) fail with a message: the base has no connection to run them on.

#include "foundation/ZelODBCFieldDesc.h"
#include "writers/ImporterDMUn.h"
#include "writers/StatementBuilder.h"

#include <utility>
#include <vector>

namespace ferrolin {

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
        Accept, // nothing (besides Mandatory)
        Text,   // at most Length characters
        Float,  // a decimal number
        Integer // an integer within [Min, Max]
    };
    TKind Kind = TKind::Accept;
    // A null value is refused.
    bool Mandatory = false;
    // Float: an exact decimal column, which keeps every digit of a text.
    bool ExactDecimal = false;
    qint64 Min = 0;
    qint64 Max = 0;
};

class TWriterBase : public TImporterDM
{
public:
    TWriterBase();
    ~TWriterBase() override;

    void SetConnection(const TWriterConnection &Value) override;
    const TWriterConnection &Connection() const override { return FConnection; }
    TTransformationType Transformation() const override { return FTransformation; }
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    void GetPKForTable(const QString &TableName, QStringList &PK) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    // Keeps Settings for the load, clears the load's counters and refuses a key field that is not
    // mapped; a descendant calls it first.
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetSourceRecordNo(int Value) override { SourceRecordNo = Value; }
    bool AssignFieldValue(TZELFieldDef &F) override;
    bool CheckData(TZELFieldDefs &Data) override;
    bool CheckUpdateKey() override;
    bool LoadData() override;
    bool UpdateData() override;
    bool DeleteData() override;
    qint64 RowsAffected() const override { return FRowsAffected; }
    int Errors() const override { return FErrors; }
    int PendingRows() const override { return 0; }
    // The base writes every row as it takes it.
    bool Flush() override { return true; }
    bool ConnectionLost() const override { return FConnectionLost; }
    QString ConnectionLostReason() const override { return FLostReason; }
    bool UsesAnsiValues() const override { return true; }
    TValueRoutine ValueRoutine(const TZELFieldDef &F) override;
    TValueRoutine DateValueRoutine(const TZELFieldDef &F) override;
    bool StartSqlScript(QString &Error) override;
    bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) override;
    bool EndSqlScript(QString &Error) override;

    // Runs a script of statements on the target: its variables replaced (Sql keeps the replaced
    // lines, so that the log shows what ran), then chunk by chunk as SplitSqlChunks splits it at
    // the connection's separator lines, or at blank lines without a separator. A failed chunk
    // raises EZelError and the chunks after it are not run.
    void ExecuteScript(QStringList &Sql);

    // The field's validator: True accepts the value; False rejects the row after a report to the
    // log. A value that is no number of the required kind raises EZelError.
    bool ValidateFieldValue(TZELFieldDef &F);
    void WriteLogMessage(const TLogMessage &LogMessage);
    QString ReplaceScriptVariables(const QString &Value);
    bool HasMappedBlobs() const;
    bool HasSqlFunctionFields() const;
    bool IsMappedField(const QString &Name) const;
    // The statements of the target as the writer built them.
    const TStatementBuilder &Statements() const { return FStatements; }

protected:
    // --- What descendants build on -----------------------------------------------------------------
    // The configuration as SetConnection stored it.
    TWriterConnection FConnection;
    // The statements of the target, built from FConnection.
    TStatementBuilder FStatements{FConnection};
    // The engine's settings of the load StartLoad began.
    const TWriterLoadSettings &Load() const { return FLoad; }
    // The source row of the current values.
    int SourceRecordNo = 0;
    // Failures of the load (failed statements and preparations, caught exceptions); StartLoad
    // resets it.
    int FErrors = 0;
    // What RowsAffected says; StartLoad sets it to -1.
    qint64 FRowsAffected = -1;
    // The load's writes were undone; StartLoad clears it, FinishLoad reports it.
    bool FRolledBack = false;
    // What ConnectionLost and ConnectionLostReason say; StartLoad clears them.
    bool FConnectionLost = false;
    QString FLostReason;
    // Key fields counted by StartLoad (not for ttADD).
    int FKeyCount = 0;
    // Row counter of the writers that send rows in batches.
    int FCurrentRecord = 0;
    // A statement failed during the load; a writer with one transaction rolls back at its end.
    bool Failed = false;
    // The insert routine behind LoadData; SetFieldsList sets the base's refusal here, a descendant
    // its own insert after calling the base.
    TLoadData FLoadData;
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

    // The ODBC data source of the target, as the catalogue lookups and an ODBC load connect to it:
    // ServerName (a data source name or a connection string) for dtODBC, else the writer's
    // connection string. A connection string of the SQLite driver without a busy time-out of its
    // own gets one (TimeOut seconds, 30 when TimeOut is 0), so that a database locked by another
    // connection ends in the driver's "database is locked" instead of a long silent wait.
    QString TargetOdbcSource() const;
    // The fields of a target whose columns (or parameters) are Descs; Keys names its key columns.
    static TZELFieldDefs FieldsFromDescs(const TODBCFieldDescs &Descs, const QStringList &Keys);

    // The settings' SqlBefore, run at the start of the load: false with Error (and the error
    // counted) when it failed.
    bool RunSqlBefore(QString &Error);
    // The settings' SqlBefore and SqlAfter as ExecuteScript runs them; they raise EZelError as it
    // does. The SqlAfter as run (its variables replaced) is what LoadOutcome names.
    void ExecuteSqlBefore();
    void ExecuteSqlAfter();
    // The outcome of a load that ended with Finished and Error; it names the settings' SqlAfter, as
    // ExecuteSqlAfter ran them, only when SqlAfterRun tells that the load ran them.
    TWriterLoadOutcome LoadOutcome(bool Finished, const QString &Error, bool SqlAfterRun) const;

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
    // Why the base cannot run SQL on this target.
    virtual QString NoDatabaseText() const;
    // Runs one chunk of a script (never blank); the base has no database and raises EZelError.
    virtual void RunScriptChunk(const QStringList &Lines);
    // The validator of a decimal column without its mandatory check: the text normalised to the
    // general form of its number (the converted value in VarValue); raises EZelError for a text
    // that is no number.
    bool ValidateFloat(TZELFieldDef &F);

private:
    // The validators, one per field by ArrayID (SetFieldsList chooses them), each a member routine
    // of the table in ValidatorRoutine.
    enum class TValidator : char
    {
        Dummy,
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
    bool ValidateDummy(TZELFieldDef &F);
    bool ValidateMandatory(TZELFieldDef &F);
    bool ValidateString(TZELFieldDef &F);
    bool ValidateStringM(TZELFieldDef &F);
    bool ValidateFloatM(TZELFieldDef &F);
    bool ValidateInteger(TZELFieldDef &F);
    bool ValidateIntegerM(TZELFieldDef &F);
    bool ValidateBIGINT(TZELFieldDef &F);
    bool ValidateBIGINTM(TZELFieldDef &F);
    bool ValidateSmallInt(TZELFieldDef &F);
    bool ValidateSmallIntM(TZELFieldDef &F);
    bool ValidateTinyInt(TZELFieldDef &F);
    bool ValidateTinyIntM(TZELFieldDef &F);
    void ReportRejected(const TZELFieldDef &F, const QString &Text);
    bool MandatoryPresent(const TZELFieldDef &F);
    bool NormaliseInteger(TZELFieldDef &F, qint64 Min, qint64 Max);

    TTransformationType FTransformation = ttADD;
    TWriterLoadSettings FLoad;
    // The settings' SqlAfter, its variables replaced once ExecuteSqlAfter ran it.
    QStringList FSqlAfterRun;
    std::vector<TValidator> FValidators;
    TValidateFields FValidationFunctions;
    bool FKeyCheckFailed = false;
};

} // namespace ferrolin
