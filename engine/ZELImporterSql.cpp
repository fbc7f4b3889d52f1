// SQL on the target outside a run: one statement, or a script of statements between separator
// lines, through the current writer's SQL-script operations.

#include "engine/ZELImporter.h"

#include "foundation/ZelToolsStrings.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

// Sends SQL text to the target through the current writer and logs the text and its outcome.
// ExecSqlScript opens a session with StartSqlScript, passes each chunk to ExecSql and closes with
// EndSqlScript, so the outcome is logged per chunk. Both methods need Importer to be set and
// report its absence as a failure.
bool tZELImporter::ExecSql(const QString &Sql, QString &ErrorMessage, qint32)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql..."));
    InternalSimpleWriteToLog(QStringLiteral("Information"), Sql);
    if (!Importer) {
        ErrorMessage = QStringLiteral("Please select appropriate connection type");
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
        return false;
    }
    ErrorMessage.clear();
    const bool result = Importer->ExecSql(Sql, ScriptTimeOut, ErrorMessage);
    // The log follows ErrorMessage while the caller gets the writer's result, so a message that
    // comes with true is logged as an error yet not counted as a failure by ExecSqlScript.
    if (!ErrorMessage.isEmpty())
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
    else
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Done!"));
    return result;
}

// Returns the number of failed chunks, or 1 when there is no writer or the session cannot start.
// If chunks 1 and 3 of 4 fail, the result is 2, but with StopOnError it is 1 and chunks 2 to 4 do
// not run.
qint32 tZELImporter::ExecSqlScript(const QString &Sql, const QString &Separator, bool StopOnError)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql Script..."));
    if (!Importer) {
        InternalSimpleWriteToLog(QStringLiteral("Error"),
                                 QStringLiteral("Please select appropriate connection type"));
        CloseLogFile();
        return 1;
    }
    QString error;
    if (!Importer->StartSqlScript(error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to connect ") + error);
        CloseLogFile();
        return 1;
    }
    qint32 failures = 0;
    for (const QStringList &chunk : SqlScriptChunks(Sql, Separator)) {
        QString errorMessage;
        if (!ExecSql(chunk.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), errorMessage,
                     ScriptTimeOut)) {
            ++failures;
            if (StopOnError)
                break;
        }
    }
    // Also reached after an early stop, so the session is still ended; a failure here is logged
    // but not counted.
    if (!Importer->EndSqlScript(error))
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to disconnect ") + error);
    CloseLogFile();
    return failures;
}

} // namespace ferrolin
