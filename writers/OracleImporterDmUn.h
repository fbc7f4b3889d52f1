#pragma once

// The Oracle target writer (dtOracle): rows into one Oracle table, or one call of an Oracle stored
// procedure per row, in the session's one transaction, which FinishLoad commits or rolls back.
//
// Inserts are buffered: by default (array mode) up to BatchSize rows, one value array per statement
// parameter, posted with one array execution; a row the server refuses in a posted batch is named
// and rejected (PendingRows, onRowRejected) while the others are written. A plain add into a table
// may go through the direct-path loader instead (USEDpl): rows are formatted into the loader's
// column array and loaded in blocks of the loader's capacity. Updates, deletes and the key count run
// at once; a key count that could see a row still waiting in the batch posts the batch first, so no
// key is inserted twice and updates follow the source order.
//
// Logon values reach the client as separate attributes; catalogue lookups bind the names they ask
// for.

#include "platform/oracle/OracleDirectPathLoader.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"
#include "writers/WriterBase.h"

#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

class TOracleImporterDm : public TWriterBase
{
public:
    TOracleImporterDm();
    ~TOracleImporterDm() override;

    bool AssignFieldValue(TZELFieldDef &F) override;
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool CheckUpdateKey() override;
    bool UpdateData() override;
    bool DeleteData() override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    bool StartSqlScript(QString &Error) override;
    bool ExecSql(const QString &Sql, int ScriptTimeOut, QString &ErrorMessage) override;
    bool EndSqlScript(QString &Error) override;
    // Breaks off the statement of a script that runs now (it fails with ORA-01013).
    void CancelStatement() override { os.Break(); }
    int PendingRows() const override;
    // Posts the rows waiting in the batch or block; with CommitData or CommitEveryRow commits what
    // the load wrote (the direct path keeps its blocks only when the loader finishes, so with
    // CommitEveryRow it answers false; a load without either is one transaction). False, after the
    // error report, when that fails; it never raises.
    bool Flush() override;

    // The anonymous block that calls a procedure target: "begin NAME ( :F1,:F2 ) ; end;". A field
    // mapped to an SQL function gives its expression in place of a parameter.
    QString CreateProcedureCall(TZELFieldDefs &FieldsList);
    // The load goes through the direct-path loader (known after SetFieldsList).
    bool UsesDirectPath() const { return FConnection.USEDpl; }

private:
    // One cell of a row buffered for the direct path; the loader reads it in place.
    struct TDplRecord
    {
        double DoubleValue = 0;
        qint32 IntegerValue = 0;
        QString StringValue;
        QByteArray AnsiStringValue;
    };
    using TDplRecords = std::vector<TDplRecord>;
    using TLobList = std::vector<std::unique_ptr<TLOBLocator>>;

    void osBeforeLogOn();
    TZELFieldDef CatalogueField(TOracleQuery &Query, int FieldNo, bool Column);
    void DeclareFieldVariable(TOracleQuery &Query, const TZELFieldDef &F);
    // Binds Value to variable Index of Query, through a temporary LOB for a LOB variable.
    void BindValue(TOracleQuery &Query, int Index, const QVariant &Value, TLobList &Lobs);
    void ReportStatementError(const QString &Message, TOracleQuery &Query);
    void RunScriptChunk(const QStringList &Lines) override;

    // Array mode.
    bool AssignArrayValue(TZELFieldDef &F);
    bool LoadArrayRow();
    bool PostArrayBuffer();
    // The key of the current row as a count would compare it, or empty when it cannot match.
    QString CurrentKey() const;
    // Posts the rows waiting in the batch (and commits them when CommitData asks for it).
    bool PostWaitingRows();

    // Direct path.
    void SetupDirectPath(TZELFieldDefs &FieldsList, const QString &TableName);
    void StartDirectPath();
    bool AssignDplValue(TZELFieldDef &F);
    bool LoadDplRow();
    bool PostDplBuffer();
    void SetDplData(const TZELFieldDef &F, const void *Data, int Size);
    bool AssignDplNull(TZELFieldDef &F);
    bool AssignDplInteger(TZELFieldDef &F);
    bool AssignDplFloat(TZELFieldDef &F);
    bool AssignDplDate(TZELFieldDef &F);
    bool AssignDplTimeStamp(TZELFieldDef &F);
    bool AssignDplWideString(TZELFieldDef &F);
    bool AssignDplString(TZELFieldDef &F);

    // A row of a posted batch or block that did not reach the table: logged with its row number and
    // rejected; the row whose LoadData posted the batch fails that LoadData instead.
    void BatchRowFailed(int Index, const QString &Message);
    // Starts a post of the buffered rows; EndPost gives its outcome for the caller of LoadData.
    void BeginPost(bool FromLoadData);
    bool EndPost();

    // The components: the session first, so that everything on it goes before it.
    TOracleSession os;
    TOracleQuery odsGet_ColumnList{os};
    TOracleQuery odsGet_PK{os};
    TOracleQuery odsGet_Parameters{os};
    TOracleQuery odsGetCountUpdateKey{os};
    TOracleQuery odsDelete{os};
    TOracleQuery odsUpdate{os};
    TOracleQuery odsInsert{os};
    TOracleQuery odsExecSql{os};
    TOracleDirectPathLoader odpl{os};

    TLobList ILOBS;
    TLobList ULOBS;
    TLobList CLOBS;
    TLobList DLOBS;

    int InsertNumber = 0;
    std::vector<QVariantList> InsertArray;
    // The source row that last gave each insert parameter, or each loader column, a value.
    std::vector<int> FInsertAssignedRow;
    std::function<bool()> PostBuffer;

    std::vector<TDplRecords> FBuffer;
    std::vector<int> FCellAssignedRow;
    int FFieldsNumber = 0;

    // Source row number and key of every row waiting in the batch.
    std::vector<int> FBatchRecordNo;
    QSet<QString> FBatchKeys;
    // What the current post found; it posts FPostRows rows.
    int FPostRows = 0;
    bool FPostForCurrentRow = false;
    bool FCurrentRowFailed = false;
    bool FUnreportedFailure = false;

    // Why the load cannot start (logon, a field without a column), found by SetFieldsList.
    QString FStartError;
    bool FStarted = false;
};

} // namespace ferrolin
