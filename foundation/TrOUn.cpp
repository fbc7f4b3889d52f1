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
    for (size_t I = 0; I < Outputs.size(); ++I) {
        Outputs[I]->PID = I < IParamerIds.size() ? IParamerIds[I] : -1;
        Outputs[I]->SetData(Row);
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
    for (TTrO *Output : Outputs)
        Output->Finish();
}

void TTrO::UpdateMapObject() {}

void TTrO::InternalWriteToLog(const TLogMessage &LogMessage)
{
    if (FWriteToLog)
        FWriteToLog(LogMessage);
}

void TTrO::InternalSimpleWriteToLog(const QString &Status, const QString &Message)
{
    GLM.Status = Status;
    GLM.MessageText = Message;
    InternalWriteToLog(GLM);
}

QString TTrO::LocalReplaceVariables(const QString &Name) const
{
    return ExpandPathMacros(Name);
}

} // namespace ferrolin
