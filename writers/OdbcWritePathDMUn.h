#pragma once

// The ODBC write path: the writer base of the targets reached through ODBC (the ODBC writer, and
// the SQL Server writer whenever it does not bulk copy). Prepared statements with "?" markers,
// values validated and bound field by field for every row, one transaction per load unless
// CommitData asks for a commit per statement, and the SQL scripts before and after the rows run
// on the same connection.
//
// What a descendant contributes, and when:
//   SetFieldsList  call this class's version first, then give every field its binding types
//                  (ODBCDataType, ValueType, ParamType, Size) and build the statements in "?" form.
//   StartLoad      call this class's version first (false: return its Error), then ConnectOdbc,
//                  then PrepareOdbcStatements, whose result is the load's start.
//   AssignFieldValue  BindOdbcParameter.
//   FinishLoad     FinishOdbcLoad.
// Everything else of the writer interface is done here. The handles belong to this class; a
// descendant that needs the connection for more (bulk copy, driver information) asks OdbcConnection.

#include "writers/WriterBase.h"

#include "foundation/ZelODBCFieldDesc.h"
#include "odbc/ODBCUnStatements.h"

namespace ferrolin {

class TOdbcWritePathDM : public TWriterBase
{
public:
    TOdbcWritePathDM();
    // A writer freed in the middle of a load (a run its host discarded) rolls the load back and
    // closes its connection: the driver keeps a connection with an open transaction, and with it
    // the target's locks, for as long as the process lives.
    ~TOdbcWritePathDM() override;

    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool CheckUpdateKey() override;
    bool UpdateData() override;
    bool DeleteData() override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    // A script connects to the configured data source: for dtODBC ServerName with UserName and
    // Password, for every other kind the writer's ODBC connection string.
    bool StartSqlScript(QString &Error) override;
    bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) override;
    bool EndSqlScript(QString &Error) override;
    // Cancels the statement of a script that runs now (SQLCancel).
    void CancelStatement() override { FRunningScript.Cancel(); }
    // Every statement has taken effect, unless the load runs in one transaction, which only its
    // end commits.
    bool Flush() override { return !FTransaction; }

protected:
    void RunScriptChunk(const QStringList &Lines) override;
    // Connects the load's environment and connection: Source is a data source name with User and
    // Password, or a connection string with both empty. False with the driver's text in Error.
    bool ConnectOdbc(const QString &Source, const QString &User, const QString &Password, QString &Error);
    // Connects them to a SQL Server, with bulk copy enabled on the connection.
    bool ConnectBulkCopy(const QString &UserName, const QString &Password, const QString &Database,
                         const QString &Server, QString &Error);
    // Closes the connection (a descendant that ends its load without FinishOdbcLoad).
    void Disconnect();
    // The open connection; null before ConnectOdbc and after the load's end.
    SQLHDBC OdbcConnection() const { return FHDBC; }
    SQLHENV OdbcEnvironment() const { return FHENV; }

    // Gives every field the binding types (Length, ODBCDataType, Precision, ValueType, ParamType,
    // Size) of the catalogue's description of the same name, the exact name first, then without
    // regard to case. Returns why values could not be bound ("Cannot get list of fields for table
    // ..."): the catalogue lookup failed (Described false, with its CatalogueError), or a field that
    // gets values has no description. Empty when nothing is missing.
    static QString TakeBindingTypes(TZELFieldDefs &Fields, const TODBCFieldDescs &Descs, bool Described,
                                    const QString &TableName, const QString &CatalogueError);

    // The transaction (unless CommitData), the script before and the statements of the
    // transformation type. False with the preparation's text in Error; the script before raises.
    bool PrepareOdbcStatements(QString &Error);
    // Validator, conversion and bind of one field for every statement in which it has a parameter.
    bool BindOdbcParameter(TZELFieldDef &F);
    bool ExecuteInsert();
    // Script after (unless aborted), commit or roll back, free the statements, disconnect: the
    // load's outcome.
    TWriterLoadOutcome FinishOdbcLoad(bool ExecutionAborted);

    // The driver's row count of an update is the number of rows the update found, so UpdateData
    // reports it as RowsAffected; a descendant clears it for a database that counts only the rows
    // whose values changed. Deletes always report their row count.
    bool FUpdateRowCountMatches = true;

private:
    bool ExecuteStatement(SQLHSTMT Stmt, const char *Name);
    bool CountRowsAffected(SQLHSTMT Stmt);
    void FreeStatements();

    SQLHENV FHENV = nullptr;
    SQLHDBC FHDBC = nullptr;
    SQLHSTMT FHSMT = nullptr;
    SQLHSTMT FCHSMT = nullptr;
    SQLHSTMT FUHSMT = nullptr;
    SQLHSTMT FDHSMT = nullptr;
    // The load's start failed (or has not passed its preparation yet): the end rolls back and skips
    // the script after.
    bool FStartFailed = false;
    // The connection runs one transaction for the load.
    bool FTransaction = false;
    // Receives the count statement's one column, bound as an 8-byte floating-point number.
    TODBCFieldDescs CountFieldDescs;
    TOdbcRunningStatement FRunningScript;
};

} // namespace ferrolin
