#pragma once

// The event types through which the reader, the engine and the writers call their hosts; every
// holder tests for emptiness before a call.

#include "foundation/ZelTypesConnections.h"
#include "foundation/ZelTypesFields.h"
#include "foundation/ZelTypesLog.h"
#include "foundation/ZelTypesRows.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace ferrolin {

using TWriteToLog = std::function<void(const TLogMessage &LogMessage)>;
using TSetOutPuts = std::function<void(const TTrValues &Outputs, bool Rejected)>;
using TSetData = std::function<void(const TTrValues &Value)>;
using TSetDataEvent = std::function<void(const TTrValues &Value)>;
using TSetDataAEvent = std::function<void(const TTrValues &Value, bool &Abort)>;
using TProgresEvent = std::function<void(TStatusInfo &Value, bool &StopLoad)>;
using TPreviewEvent =
    std::function<void(const TZELFieldDefs &Data, bool &StopLoad, bool Rejected, qint32 RecNo, qint32 Step)>;
using TOnChangeProperties = std::function<void()>;
using TOnReplaceVariables = std::function<QString(const QString &Value)>;
using TOnGetVariable = std::function<QString(const QString &VariableName)>;
using TOnSetVariable = std::function<void(const QString &VariableName, const QString &VariableValue)>;
using TGetRConnection = std::function<void(TReaderConnection &Connection)>;
using TGetWConnection = std::function<void(TWriterConnection &Connection)>;
using TWriteData = std::function<void(const QString &Data)>;
using TWriteDataRow = std::function<void()>;
using TRejectRecord = std::function<void()>;
using TLoadData = std::function<bool()>;
using TValidateField = std::function<bool(TZELFieldDef &F)>;
using TValidateFields = std::vector<TValidateField>;
using TSaveToDbEvent = std::function<void(const QStringList &Script)>;
using TSaveToStreamEvent = std::function<void(QIODevice &Stream)>;
// The date parser chosen for a field's mask: a plain routine.
using TFormatStrToDate2 = void (*)(QString &Str, TZELFieldDef &TF);

} // namespace ferrolin
