/*
 * Passes each row and the closing Finish call on to the entries of Outputs, and sends log messages
 * to FWriteToLog when one is set.
 */
#include "foundation/TrOUn.h"

#include "foundation/ZelSettings.h"

namespace ferrolin {

TTrO::TTrO() = default;

TTrO::~TTrO()
{
    FOutputData.clear();
    Outputs.clear();
    MapObject = nullptr;
}

void TTrO::SetData(const TTrValues &Row)
{
    SetInputs(Row);
}

void TTrO::SetInputs(const TTrValues &Row)
{
    for (size_t i = 0; i < Outputs.size(); ++i) {
        // An output without a matching entry in IParamerIds gets -1. PID is set before the row is
        // handed over.
        Outputs[i]->PID = i < IParamerIds.size() ? IParamerIds[i] : -1;
        Outputs[i]->SetData(Row);
    }
}

bool TTrO::Prepare()
{
    Rejected = false;
    Discarded = false;
    AbortExecution = false;
    return true;
}

void TTrO::Finish()
{
    for (TTrO *output : Outputs)
        output->Finish();
}

void TTrO::UpdateMapObject() {}

void TTrO::InternalWriteToLog(const TLogMessage &LogMessage)
{
    if (FWriteToLog)
        FWriteToLog(LogMessage);
}

void TTrO::InternalSimpleWriteToLog(const QString &Status, const QString &Message)
{
    // GLM is reused from call to call, so its other fields go out as they were last left.
    GLM.Status = Status;
    GLM.MessageText = Message;
    InternalWriteToLog(GLM);
}

QString TTrO::LocalReplaceVariables(const QString &Name) const
{
    return ExpandPathMacros(Name);
}

} // namespace ferrolin
