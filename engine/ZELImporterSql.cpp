// SQL on the target outside a run: one statement, or a script of statements between separator
// lines, through the current writer's SQL-script operations.

#include "engine/ZELImporter.h"

#include "foundation/ZelToolsStrings.h"
#include "writers/ImporterDMUn.h"

namespace ferrolin {

bool tZELImporter::ExecSql(const QString &Sql, QString &ErrorMessage, qint32)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql..."));
    InternalSimpleWriteToLog(QStringLiteral("Information"), Sql);
    if (!Importer) {
        ErrorMessage = QStringLiteral("Please select appropriate connection type");
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
        return false;
    }
    Importer->ScriptTimeOut = ScriptTimeOut;
    ErrorMessage.clear();
    const bool Result = Importer->ExecSql(Sql, ErrorMessage);
    if (!ErrorMessage.isEmpty())
        InternalSimpleWriteToLog(QStringLiteral("Error"), ErrorMessage);
    else
        InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Done!"));
    return Result;
}

qint32 tZELImporter::ExecSqlScript(const QString &Sql, const QString &Separator, bool StopOnError)
{
    InternalSimpleWriteToLog(QStringLiteral("Information"), QStringLiteral("Executing Sql Script..."));
    if (!Importer) {
        InternalSimpleWriteToLog(QStringLiteral("Error"),
                                 QStringLiteral("Please select appropriate connection type"));
        CloseLogFile();
        return 1;
    }
    QString Error;
    if (!Importer->StartSqlScript(Error)) {
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to connect ") + Error);
        CloseLogFile();
        return 1;
    }
    qint32 Failures = 0;
    for (const QStringList &Chunk : SqlScriptChunks(Sql, Separator)) {
        QString ErrorMessage;
        if (!ExecSql(Chunk.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), ErrorMessage,
                     ScriptTimeOut)) {
            ++Failures;
            if (StopOnError)
                break;
        }
    }
    if (!Importer->EndSqlScript(Error))
        InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("Failed to disconnect ") + Error);
    CloseLogFile();
    return Failures;
}

} // namespace ferrolin
