#pragma once

// What a run is told: the package text as the engine read it (source fields, filter, SQL before and
// after, the reader's and the writer's configurations, the field blocks), the host's run options, the
// system parameters, and the target fields a run builds from the writer's field list and the
// package's field blocks.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// Positions of the system parameters that calculations read through GETSYSTEMVARIABLE.
enum TSystemParameter : int
{
    spComputerName,
    spOSUserName,
    spDBUserName,
    spBlockNumber,
    spLineNumber,
    spRecordNumber,
    spSystemDate,
    spSourceFileName,
    spSourceTableName,
    spOutputRecordNumber,
    spSourceFileCreationDate,
    spCount
};

// The names of the system parameters, by position.
const QStringList &SystemParameterNames();

class TZelPackageConfig
{
public:
    TZelPackageConfig();

    // Reads a package text. Raises EZelError naming the line for a text that is no package or a damaged
    // one, a value that does not convert and an unknown target kind or transformation; the package
    // then counts as not decoded.
    void DecodeScript(const QStringList &AScript);
    bool GoodScript() const { return FGoodScript; }

    // Run options; the package text sets AbortOnError and WriteRejected too.
    QString RejectedFile;
    bool WriteRejected = false;
    bool AbortOnError = false;
    // Also read the logon keys of the package text.
    bool ParseConnection = false;
    // Map and report rows through onPreview; never write them.
    bool CheckData = false;

    TReaderConnection &RConnection() { return FRConnection; }
    const TReaderConnection &RConnection() const { return FRConnection; }
    TWriterConnection &WConnection() { return FWConnection; }
    const TWriterConnection &WConnection() const { return FWConnection; }

    const QString &Filter() const { return FFilter; }
    const QStringList &SqlBefore() const { return FSqlBefore; }
    const QStringList &SqlAfter() const { return FSqlAfter; }
    // The rows' values are put into the source fields where a stage reads them by name.
    TFieldMaps &SourceFields() { return FSourceFields; }
    const TFieldMaps &SourceFields() const { return FSourceFields; }
    StringArray &Parameters() { return FParameters; }

    // Takes the writer's fields of the target table as the target fields, each with its mapping
    // from the package and the source field it is mapped to.
    void BuildTargetFields(TZELFieldDefs WriterFields);
    TZELFieldDefs &TargetFields() { return FTargetFields; }
    const TZELFieldDefs &TargetFields() const { return FTargetFields; }
    // Fills the mapping of one target field from its block in the package text; a field without a
    // block keeps the mapping it has.
    void ReadFieldMapping(TZELFieldDef &TF);
    // The fields of the package's field blocks that map a value (any mapping but "Not Mapped") and
    // that the target fields do not have, as the blocks name them.
    QStringList MappedFieldsNotInTarget() const;
    // Doubtful field blocks found while the target fields were built, for the run to log.
    const QStringList &FieldWarnings() const { return FFieldWarnings; }

private:
    QStringList FScript;
    bool FGoodScript = false;
    TFieldMaps FSourceFields;
    StringArray FParameters;
    QStringList FSqlBefore;
    QStringList FSqlAfter;
    QString FFilter;
    TReaderConnection FRConnection;
    TWriterConnection FWConnection;
    TZELFieldDefs FTargetFields;
    QStringList FFieldWarnings;
};

} // namespace ferrolin
