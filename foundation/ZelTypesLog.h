#pragma once

// What the core reports outwards: run-log lines, progress, and the entries of the script language's
// catalogue.

#include "foundation/ZelTypesEnumerations.h"

#include <QString>

namespace ferrolin {

struct TLogMessage
{
    QString Status;
    QString ObjectName;
    QString ObjectType;
    QString FunctionName;
    QString FunctionType;
    qint32 FieldNo = 0;
    QString FieldName;
    QString DataType;
    QString ValueBefore;
    QString ValueAfter;
    QString ExecutionResultType;
    QString ActionTaken;
    QString MessageText;

    bool operator==(const TLogMessage &) const = default;
};

struct TStatusInfo
{
    bool CurrentObject = false;
    QString Source;
    QString Target;
    QString Started;
    QString OperationType;
    QString TimeL;
    QString Time;
    QString RecSec;
    QString Records;
    QString Inserted;
    QString Updated;
    QString Deleted;
    QString Rejected;
    QString Filtered;
    QString Errors;
    qint64 Max = 0;
    qint64 Position = 0;

    bool operator==(const TStatusInfo &) const = default;
};

// One entry of the script language's catalogue.
struct TZelFunction
{
    QString Name;
    QString Example;
    QString Description;
    TZelFunctionType FunctionType = zeftAll;
};

} // namespace ferrolin
