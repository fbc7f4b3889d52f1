#pragma once

// The base of every target writer. One writer serves one target (a table or a stored procedure) for
// one load. The import engine, the package editor and the preview drive writers only through the
// virtual operations below, in this order: GetFieldsForTable, SetFieldsList, StartLoad, per row
// AssignFieldValue and the row operation of the transformation type, FinishLoad.
//
// The base class is complete for two targets: the host application (dtApplication, every row goes
// to onWriteData as one TAB-separated line) and the generic ODBC write path that the ODBC and SQL
// Server writers take over.

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <sqltypes.h>

namespace ferrolin {

// Text without leading and trailing blanks and control characters (codes up to 32); a non-breaking
// space stays.
QString TrimControls(const QString &Text);

// Numbers as the writers read them: optional sign and decimal digits (64 bits); a decimal number with
// the regional decimal separator and no thousands separators. Any other text raises EZelError.
qint64 ZelStrToInt64(const QString &Text);
double ZelStrToFloat(const QString &Text);

class TImporterDM
{
public:
    TImporterDM();
    virtual ~TImporterDM();

    TImporterDM(const TImporterDM &) = delete;
    TImporterDM &operator=(const TImporterDM &) = delete;

    // The writer interface, in the order of its slots.
    virtual void SetConnection(const TWriterConnection &Value);
    virtual void ExecuteScript(QStringList &Sql);
    virtual bool AssignFieldValue(TZELFieldDef &F);
    virtual void GetPKForTable(const QString &tablename, QStringList &pk);
    virtual TZELFieldDefs GetFieldsForTable(const QString &tablename);
    virtual bool StartLoad(QString &Error);
    virtual bool CheckData(TZELFieldDefs &Data);
    virtual bool CheckUpdateKey();
    virtual bool LoadData();
    virtual bool UpdateData();
    virtual bool DeleteData();
    virtual bool FinishLoad(QString &Error);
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

    // The ODBC write path, for the descendants that write through ODBC: a descendant's StartLoad
    // connects FHENV/FHDBC and calls PrepareOdbcStatements; its FinishLoad calls FinishOdbcLoad.
    bool PrepareOdbcStatements(QString &Error);
    bool BindOdbcParameter(TZELFieldDef &F);
    bool ExecuteInsert();
    bool FinishOdbcLoad(QString &Error);

    TWriteToLog onWriteToLog;
    TWriteData onWriteData;
    TOnReplaceVariables OnReplaceVariables;

    // Load state shared with the import engine and the descendants.
    TWriterConnection FConnection;
    QString ErrorLog;
    int Errors = 0;
    int SourceRecordNo = 0;
    QStringList SqlBefore;
    QStringList SqlAfter;
    bool ExecutionAborted = false;
    TODBCFieldDescs CountFieldDescs;
    bool AbortOnError = false;
    int ScriptTimeOut = 0;
    TLogMessage FLM;
    TLogMessage GLM;

    int FKeyCount = 0;
    int FCurrentRecord = 0;
    bool Failed = false;
    SQLHENV FHENV = nullptr;
    SQLHDBC FHDBC = nullptr;
    SQLHSTMT FHSMT = nullptr;
    SQLHSTMT FCHSMT = nullptr;
    SQLHSTMT FUHSMT = nullptr;
    SQLHSTMT FDHSMT = nullptr;
    // The load's start failed after connecting (script before, preparation): the end rolls back and
    // skips the script after.
    bool FStartFailed = false;
    // The connection runs one transaction for the load.
    bool FTransaction = false;
    QString InsertSQL;
    QString CountSQL;
    QString UpdateSQL;
    QString DeleteSQL;
    TLoadData FLoadData;
    TValidateFields FValidationFunctions;
    TValidateFields FAssigmentFunctions;
    TValidateField FAssignFieldValue;
    // The caller's own field list (shared, not copied); null before SetFieldsList.
    TZELFieldDefs *FFieldsList = nullptr;
    TPZELFieldDefs FPFieldsList;

protected:
    // Column name as the statements write it: the target's identifier quotes, embedded quote
    // characters doubled, so that no field name can change what a statement does.
    QString QuotedName(const QString &Name) const;
    // The target table or procedure: dot-separated parts that are plain identifiers or already
    // properly quoted stay as written; any other part is quoted.
    QString QuotedTarget() const;
    // The quote a connected driver reports for identifiers, where the configuration could only
    // guess (the double-quote default): the statements are built again with it.
    void UseDriverIdentifierQuote(const QString &Quote);

private:
    QString StatementItem(TZELFieldDef &F, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                          bool BlankBeforeMarker);
    QStringList KeyConditions(TZELFieldDefs &FieldsList, bool ODBC, qint32 TZELFieldDef::*PID, int &Position,
                              bool BlankBeforeMarker);
    TValidateField ChooseValidator(const TZELFieldDef &F);
    void ReportRejected(const TZELFieldDef &F, const QString &Text);
    bool MandatoryPresent(const TZELFieldDef &F);
    bool NormaliseInteger(TZELFieldDef &F, qint64 Min, qint64 Max);
    bool SendApplicationRow();
    bool ExecuteStatement(SQLHSTMT Stmt, const char *Name);
    void ExecuteChunk(const QString &Chunk);
    void FreeStatements();

    QString FP;
    QString FSQ;
    QString FEQ;
    QString FApplicationTargetFields;
    // The last count statement failed: the insert or update of the row is not executed.
    bool FCountFailed = false;
};

} // namespace ferrolin
