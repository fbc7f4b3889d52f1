#pragma once

// The SQL Server target writer (dtSqlServer): rows into a SQL Server table, or one call of a stored
// procedure per row, through the SQL Server ODBC driver on a connection with bulk copy enabled.
//
// A plain add into a table goes by bulk copy (UseBulkCopy): every column is bound once to a buffer
// of its own, each row's values are copied into the buffers and the row is sent, with a commit every
// BatchSize rows. A buffer grows (and is bound again) whenever a value needs more room than it has,
// so no value is ever cut or written past its end. Every other load takes the ODBC write path on the
// same connection, with the binding types of the target's catalogue matched to the fields by name.

#include "writers/OdbcWritePathDMUn.h"

#include <vector>

namespace ferrolin {

class TSQLImporterDM : public TOdbcWritePathDM
{
public:
    TSQLImporterDM();

    bool AssignFieldValue(TZELFieldDef &F) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;
    // Bulk copy keeps the rows sent only once their batch ends: ends one.
    bool Flush() override;

    // Bulk copy serves the load: a plain add into a table, no user-defined SQL, no field mapped
    // straight to a blob column or to an SQL function.
    bool UseBulkCopy() const;
    // Rows sent by bulk copy in this load.
    int LoadedRecords() const { return FLoadedRecords; }

private:
    // A field's bind buffer: the length prefix (BulkPrefixLength bytes) and the value's bytes.
    struct TBindBuffer
    {
        std::vector<unsigned char> Bytes;
        // The bulk-copy type it is bound with.
        int Type = 0;
        // The source row that last gave it a value.
        int AssignedRow = -1;
    };

    bool AssignFieldValueBCP(TZELFieldDef &F);
    // The value routine of every field: validator, then the value's bytes (or NULL) into the
    // field's buffer, which grows when it is too small.
    bool PutBulkValue(TZELFieldDef &F);
    bool BindBulkColumn(const TZELFieldDef &F, QString &Error);
    void SetPrefix(TBindBuffer &Buffer, qint64 Length) const;
    bool SendBulkRow();
    bool SendBulkRowBatched();
    // Ends the bulk copy's batch: the server keeps the rows sent so far.
    bool EndBulkBatch();
    // The procedure target as SQL Server names it: the connection's database, the schema, the name.
    QString ProcedureTarget(const QString &Name) const;
    void ReportBulkError(const TZELFieldDef &F, const QString &Text);

    // Compared with the regional decimal separator.
    QChar Separator = QLatin1Char('.');
    int FLoadedRecords = 0;
    std::vector<TBindBuffer> BindBuffer;
    bool FBulkCopy = false;
    // The bulk-copy functions were taken (BcpInit), so the end gives them back.
    bool FBcpTaken = false;
    // Why the binding types could not be found; the load fails with it.
    QString FFieldsError;
};

} // namespace ferrolin
