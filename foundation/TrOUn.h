#pragma once

#include "foundation/ZelTypes.h"

#include <QString>

#include <vector>

namespace ferrolin {

// Base of a transformation object: receives rows, hands each one on to the consumers linked behind
// it, keeps a log record of its own and sends log messages to its log event. The data reader
// derives from it. Consumers are referenced, not owned.
class TTrO
{
public:
    TTrO();
    virtual ~TTrO();

    TTrO(const TTrO &) = delete;
    TTrO &operator=(const TTrO &) = delete;

    // Hands the row to every entry of Outputs in link order, after setting its PID to the entry's
    // IParamerIds value (-1 for an entry that has none).
    virtual void SetData(const TTrValues &Row);
    // Clears Rejected, Discarded and AbortExecution for a new run.
    virtual bool Prepare();
    // Ends a run: Finish of every entry of Outputs, in link order.
    virtual void Finish();
    virtual void UpdateMapObject();

    // The chaining of SetData, whatever a descendant overrides.
    void SetInputs(const TTrValues &Row);

    // Passes the record to onWriteToLog when one is assigned; otherwise the message is dropped.
    void InternalWriteToLog(const TLogMessage &LogMessage);
    // Sets GLM's Status and MessageText, keeps its other fields, and logs GLM.
    void InternalSimpleWriteToLog(const QString &Status, const QString &Message);
    // The text with the path macro expanded; the default variable replacement of the reader.
    QString LocalReplaceVariables(const QString &Name) const;

    const TWriteToLog &onWriteToLog() const { return FWriteToLog; }
    void SetOnWriteToLog(const TWriteToLog &Value) { FWriteToLog = Value; }
    const TSetOutPuts &onSetOutPuts() const { return FSetOutPuts; }
    void SetOnSetOutPuts(const TSetOutPuts &Value) { FSetOutPuts = Value; }
    bool WriteToRejected() const { return FWriteToRejected; }
    const TTrValues &OutputData() const { return FOutputData; }
    void SetOutputData(const TTrValues &Value) { FOutputData = Value; }

    int ObjectID = 0;
    bool Rejected = false;
    bool Discarded = false;
    bool AbortExecution = false;
    std::vector<TTrO *> Outputs;
    std::vector<int> OParamerIds;
    // For each entry of Outputs, the parameter number under which it receives the rows.
    std::vector<int> IParamerIds;
    // The parameter number under which this object receives its rows; set by its producer.
    int PID = 0;
    void *MapObject = nullptr;
    TLogMessage GLM;

protected:
    TWriteToLog FWriteToLog;
    bool FWriteToRejected = false;
    TSetOutPuts FSetOutPuts;
    TSetData FSetData;
    TTrValues FOutputData;
};

} // namespace ferrolin
