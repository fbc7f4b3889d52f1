#pragma once

// What the engine hands a writer for one load, and what the writer hands back at its end.

#include "foundation/ZelTypesConnections.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// The transformation type the loads of Target do: a stored procedure is called once per row, as by
// ttADD, whatever the configuration asks. A writer decides it once, when it is given its
// configuration (TImporterDM::Transformation); its statements and the engine's write stage follow it.
inline TTransformationType LoadTransformation(const TWriterConnection &Target)
{
    return Target.TableType == ttStoredProcedure ? ttADD : Target.TransformationType;
}

// The engine's settings of one load, handed to StartLoad; the writer reads them, unchanged, until
// FinishLoad (TWriterBase::Load).
struct TWriterLoadSettings
{
    // The file a bulk load writes the rows its target refused to (empty: none).
    QString ErrorLog;
    // Statements run on the target before the first row and after the last (not after an aborted
    // load).
    QStringList SqlBefore;
    QStringList SqlAfter;
    // A batching writer stops at the first failed batch.
    bool AbortOnError = false;
    // Seconds a statement of SqlBefore or SqlAfter may run (0: no limit).
    int ScriptTimeOut = 0;
    // The source tells the sender of each row that its row is stored (a listener), after Flush:
    // every row must then be committed, so a load that would run in one transaction lets each
    // statement take effect as it runs, as CommitData asks for.
    bool CommitEveryRow = false;
};

// What a load came to, as FinishLoad returns it.
struct TWriterLoadOutcome
{
    // FinishLoad succeeded; when not, Error is the message the user sees.
    bool Finished = true;
    QString Error;
    // Failures of the load (failed statements and preparations, caught exceptions).
    int Errors = 0;
    // The load's writes were undone (its transaction was rolled back): nothing the engine counted
    // as written is in the target. A writer whose statements take effect at once never sets it.
    bool RolledBack = false;
    // The statements run after the last row: the settings' SqlAfter as the writer ran them (also when
    // one of them failed); empty where they were not run (an aborted load, a failed start, a target
    // that runs no script).
    QStringList SqlAfter;
};

} // namespace ferrolin
