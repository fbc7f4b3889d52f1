#pragma once

// Package texts for tests, laid out as the package editor writes them: the description line,
// the source section, the source fields, the target section, one field block per mapping and the SQL
// before and after the rows. Keys a test gives are written as they stand, so a test can also hand the
// engine lines that the editor would never write.

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin::test {

// One mapping row; Expression and Key are set apart when needed.
struct TTestBlock
{
    TTestBlock(QString Field, QString Mapping = "Mapped To", QString MappedTo = "", QString Format = "",
               QString Default = "", QString IfNull = "Ignore", QString IfError = "Reject")
        : Field(std::move(Field))
    {
        Block.Mapping = std::move(Mapping);
        Block.MappedTo = std::move(MappedTo);
        Block.Format = std::move(Format);
        Block.Default = std::move(Default);
        Block.IfNull = std::move(IfNull);
        Block.IfError = std::move(IfError);
    }

    QString Field;
    TPackageFieldBlock Block;
};

struct TTestPackage
{
    // Source fields lie end to end, ten characters each.
    TTestPackage(QStringList SourceFields = {}, std::vector<TTestBlock> Blocks = {},
                 QStringList SourceKeys = {}, QStringList TargetKeys = {})
        : SourceFields(std::move(SourceFields))
        , Blocks(std::move(Blocks))
        , SourceKeys(std::move(SourceKeys))
        , TargetKeys(std::move(TargetKeys))
    {}

    QStringList SourceFields;
    std::vector<TTestBlock> Blocks;
    // Key lines of the source section, after its kind.
    QStringList SourceKeys;
    // Key lines of the target section, after its kind, table and transformation.
    QStringList TargetKeys;
    QStringList SqlBefore;
    QStringList SqlAfter;
    QString SourceType = "TEXT";
    QString TargetType = "APPLICATION";
    QString TargetTable = "T";
    QString Transformation = "ADD";

    // The source keys of a delimited UTF-8 text file with one header line, ends of line CR LF or LF.
    static QStringList DelimitedFileKeys(const QString &File)
    {
        return {"Delimited=True",
                "Delimiter=,",
                "Quote=\"",
                "HeaderLines=1",
                "FileEncoding=2",
                "SourceFile=" + File,
                "LineTerminator={CR}+{LF},{LF}"};
    }

    QStringList Lines() const
    {
        TPackageTextWriter text;
        text.AddLine("Description=test");
        text.AddLine(PackageDatasource);
        text.AddLine(QString());
        text.AddKey("DataSourceType=", SourceType);
        for (const QString &line : SourceKeys)
            text.AddLine(line);
        text.AddLine(QString());
        text.AddLine(PackageSourceFields);
        text.AddLine(QString());
        qint32 pos = 1;
        for (const QString &name : SourceFields) {
            text.AddSourceField(name, pos, pos + 9);
            pos += 10;
        }
        text.AddLine(QString());
        text.AddLine(PackageDataTarget);
        text.AddLine(QString());
        text.AddKey("DataTargetType=", TargetType);
        text.AddKey("TargetTable=", TargetTable);
        text.AddKey("TransformationType=", Transformation);
        for (const QString &line : TargetKeys)
            text.AddLine(line);
        text.AddLine(QString());
        for (const TTestBlock &block : Blocks)
            text.AddFieldBlock(block.Field, block.Block);
        for (const auto &[section, sql] :
             {std::pair{PackageSqlBefore, &SqlBefore}, {PackageSqlAfter, &SqlAfter}}) {
            text.AddLine(QString());
            text.AddLine(section);
            text.AddLine(QString());
            for (const QString &line : *sql)
                text.AddLine(line);
        }
        return text.lines();
    }

    // The package as a file as the editor saves it: UTF-8 with a byte-order mark, CR LF line ends.
    void Write(const QString &FileName) const
    {
        QFile file(FileName);
        if (file.open(QIODevice::WriteOnly))
            file.write("\xEF\xBB\xBF" + Lines().join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
};

// Runs the package text Lines as the unattended runner does (its logon keys read), with the run log
// Dir/run.log and the rejected records Dir/rejected.tab. Configure sees the engine once its writer exists.
inline bool RunPackage(tZELImporter &Engine, const QStringList &Lines, const QString &Dir, QString &Error,
                       const std::function<void(tZELImporter &)> &Configure = {})
{
    Engine.ParseConnection = true;
    Engine.DecodeScript(Lines);
    Engine.WriteLog = true;
    Engine.SetLogFile(Dir + QStringLiteral("/run.log"));
    Engine.RejectedFile = Dir + QStringLiteral("/rejected.tab");
    Engine.SetRConnection(Engine.RConnection());
    Engine.CreateWriter();
    if (Configure)
        Configure(Engine);
    return Engine.ImportData(Error);
}

} // namespace ferrolin::test
