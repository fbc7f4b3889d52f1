#pragma once

// The Slemma target writer (dtSlemma): the rows go into a temporary comma-separated file, which
// FinishLoad uploads as data of the Slemma object and deletes. The upload adds to the object's
// data; the service offers no way to update or delete single rows, so only the transformation
// type Add is accepted (any other upload would replace the object's data).

#include "writers/WriterBase.h"

#include <QFile>

#include <memory>

namespace ferrolin {

class TSlemmaImporterDM : public TWriterBase
{
public:
    ~TSlemmaImporterDM() override;

    bool AssignFieldValue(TZELFieldDef &F) override;
    TZELFieldDefs GetFieldsForTable(const QString &TableName) override;
    bool StartLoad(const TWriterLoadSettings &Settings, QString &Error) override;
    bool LoadData() override;
    bool UpdateData() override;
    TWriterLoadOutcome FinishLoad(bool ExecutionAborted) override;
    void SetFieldsList(TZELFieldDefs &FieldsList, const QString &TableName) override;

    void ApplyConnection();
    QString FileName() const { return FFileName; }

private:
    void WriteLine(const QStringList &Values);
    void RemoveFile();

    QString FFileName;
    std::unique_ptr<QFile> FTargetFile;
};

// One value of a comma-separated line: quoted (with inner quotes doubled) when it holds the
// delimiter, a quote or a line break.
QString CsvValue(const QString &Value);

} // namespace ferrolin
