// The package text as both of its readers see it: the editor and the import engine read every golden
// package into the same settings, and the editor saves it back byte for byte; every kind a dialog can
// choose survives saving and reopening; a damaged text is refused by both, naming what is wrong.

#include "EditorFixture.h"

#include "engine/ZELImporter.h"
#include "engine/ZelPackageText.h"
#include "foundation/ZelToolsEnums.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cctype>
#include <functional>

namespace ferrolin::test {
namespace {

std::vector<std::string> GoldenFiles()
{
    std::vector<std::string> names;
    const QDir dir(sourceDir() + QStringLiteral("/tests/editor/data"));
    for (const QString &name : dir.entryList({QStringLiteral("*.qpk")}, QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// The lines that the keys read by both readers give from one reader's settings: two readers that
// agree on every key give the same lines.
QStringList SharedKeyLines(const TPackageRecords &Records)
{
    TPackageTextWriter text;
    for (const TPackageKey &key : PackageKeys()) {
        const TDataSourceType kind = Records.Reader->ConnectionType;
        if (PackageKeyIsRead(key, prEngine, true, kind) && PackageKeyIsRead(key, prEditor, true, kind))
            key.Write(text, key.Key, Records);
    }
    return text.lines();
}

class GoldenPackage : public EditorFixture, public ::testing::WithParamInterface<std::string>
{
protected:
    const char *Name() const { return GetParam().c_str(); }
};

// Opening a package and saving it gives the same bytes, and so does a second round through a fresh
// editor: every key in its order, the byte-order mark, and the file's own line break.
TEST_P(GoldenPackage, SavesBackByteForByte)
{
    const QString dir = makeTempDir();
    const QByteArray golden = ReadBytes(GoldenPath(Name()));
    Editor.OpenPackageFile(GoldenPath(Name()));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    Editor.SavePackageFile(dir + QStringLiteral("/first.qpk"));
    EXPECT_EQ(ReadBytes(dir + QStringLiteral("/first.qpk")), golden);

    TImpEdModel second;
    second.FParseConnection = true;
    second.OnGetTargetFields = Editor.OnGetTargetFields;
    second.OpenPackageFile(QStringLiteral("\"") + dir + QStringLiteral("/first.qpk\""));
    second.SavePackageFile(dir + QStringLiteral("/second.qpk"));
    EXPECT_EQ(ReadBytes(dir + QStringLiteral("/second.qpk")), golden);
}

// The engine runs what the editor shows: the same configurations, source fields, SQL and mappings.
TEST_P(GoldenPackage, EngineAndEditorReadTheSameSettings)
{
    const QStringList lines = LoadPackageFile(GoldenPath(Name()));
    Editor.Script = lines;
    Editor.ParseScript();
    tZELImporter engine;
    engine.ParseConnection = true;
    engine.DecodeScript(lines);

    TReaderConnection reader = engine.RConnection();
    TWriterConnection writer = engine.WConnection();
    QString filter = engine.Filter();
    const TPackageRecords engineRecords{
        &reader,       &writer, &filter, &engine.AbortOnError, &engine.WriteRejected, &reader.RDelimiter,
        &reader.RQuote};
    const TPackageRecords editorRecords{
        &Editor.FRConnection,   &Editor.FWConnection,       &Editor.FFilter,           &Editor.FAbortOnError,
        &Editor.FWriteRejected, &Editor.FRejectedDelimeter, &Editor.FRejectedQualifier};
    EXPECT_EQ(SharedKeyLines(engineRecords), SharedKeyLines(editorRecords));

    ASSERT_EQ(engine.SourceFields().size(), Editor.FSourceFields.size());
    for (size_t i = 0; i < Editor.FSourceFields.size(); ++i) {
        const TFieldMap &field = engine.SourceFields()[i];
        EXPECT_EQ(field.FieldName, Editor.FSourceFields[i].FieldName);
        EXPECT_EQ(field.StartPos, Editor.GetColumnStartPos(int(i) + 1));
        EXPECT_EQ(field.EndPos, Editor.GetColumnEndPos(int(i) + 1) - 1);
    }
    EXPECT_EQ(engine.SqlBefore(), Editor.SqlBefore);
    EXPECT_EQ(engine.SqlAfter(), Editor.SqlAfter);

    ASSERT_EQ(Editor.FieldsList.size(), Editor.FieldDefs.size());
    for (size_t i = 0; i < Editor.FieldsList.size(); ++i) {
        const TMappingRow &row = Editor.FieldsList[i];
        SCOPED_TRACE(row.Field.toStdString());
        TZELFieldDef field;
        field.FieldName = row.Field;
        engine.ReadFieldMapping(field);
        EXPECT_EQ(field.MappingType, Editor.FieldDefs[i].MappingType);
        EXPECT_EQ(field.MappedTo, row.MappedTo);
        EXPECT_EQ(field.Expression, row.Expression);
        EXPECT_EQ(field.Format, row.DateFormat);
        EXPECT_EQ(field.Default, row.Default);
        EXPECT_EQ(IfNullToStr(field.IfNull), row.IfNull);
        EXPECT_EQ(OnErrorToStr(field.IfError), row.IfError);
        EXPECT_EQ(field.Key, row.Key);
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, GoldenPackage, ::testing::ValuesIn(GoldenFiles()),
                         [](const ::testing::TestParamInfo<std::string> &Info) {
                             // Test names take letters, digits and underscores only.
                             std::string name = Info.param.substr(0, Info.param.rfind('.'));
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

class PackageReaders : public EditorFixture
{};

// Every source kind the reader dialog offers and every target kind the writer dialog can choose (and
// BDE and the host application, which a package may name) comes back from both readers.
TEST_F(PackageReaders, EveryKindADialogCanChooseSurvivesSavingAndReopening)
{
    const TDataSourceType sources[] = {dsText,
                                       dsXML,
                                       dsExcel,
                                       dsQVX,
                                       dsQVD,
                                       dsEventLog,
                                       dsAccess,
                                       dsDbf,
                                       dsODBC,
                                       dsJDBC,
                                       dsOleDb,
                                       dsSqlServer,
                                       dsSqlServerCE,
                                       dsOracle,
                                       dsMySql,
                                       dsPostgreSQL,
                                       dsInterbase,
                                       dsSqLite,
                                       dsFileSystem,
                                       dsEmail,
                                       dsImap,
                                       dsHL7,
                                       dsGoogleSpreadsheet,
                                       dsActiveDirectory,
                                       dsHTTP,
                                       dsFTP,
                                       dsRSS,
                                       dsSlemma,
                                       dsSalesForce,
                                       dsODATA,
                                       dsMQ,
                                       dsTwitter,
                                       dsJson,
                                       dsBrightPearl,
                                       dsClarion,
                                       dsBDE,
                                       dsApplication};
    const TDataTargetType targets[] = {dtODBC,   dtOleDb, dtSqLite,     dtSqlServer, dtSqlServerCE,
                                       dtOracle, dtMySql, dtPostgreSQL, dtInterbase, dtSalesForce,
                                       dtSlemma, dtBDE,   dtApplication};
    const size_t cases = std::max(std::size(sources), std::size(targets));
    for (size_t i = 0; i < cases; ++i) {
        const TDataSourceType source = sources[i % std::size(sources)];
        const TDataTargetType target = targets[i % std::size(targets)];
        SCOPED_TRACE(testing::Message() << "source " << int(source) << ", target " << int(target));
        TImpEdModel saved;
        saved.FRConnection.ConnectionType = source;
        saved.FWConnection.ConnectionType = target;
        saved.EncodeScript();

        TImpEdModel editor;
        editor.FParseConnection = true;
        editor.Script = saved.Script;
        editor.ParseScript();
        EXPECT_EQ(editor.FRConnection.ConnectionType, source);
        EXPECT_EQ(editor.FWConnection.ConnectionType, target);

        tZELImporter engine;
        engine.ParseConnection = true;
        engine.DecodeScript(saved.Script);
        EXPECT_EQ(engine.RConnection().ConnectionType, source);
        EXPECT_EQ(engine.WConnection().ConnectionType, target);
    }
}

// Packages written before the new keywords read as they always did: "TEXT" is a text source, and a
// word that names no kind leaves the kind as it was.
TEST_F(PackageReaders, OldAndUnknownSourceKeywordsReadAsBefore)
{
    QStringList lines = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
    const struct
    {
        const char *Line;
        TDataSourceType ParsedKind;
    } cases[] = {{"DataSourceType=TEXT", dsText}, {"DataSourceType=SMS", dsNone}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        lines.replaceInStrings(QRegularExpression(QStringLiteral("^DataSourceType=.*$")),
                               QLatin1String(c.Line));
        for (const bool parse : {true, false}) {
            const TDataSourceType before = parse ? c.ParsedKind : dsODBC;
            Editor.FParseConnection = parse;
            Editor.FRConnection.ConnectionType = dsODBC;
            Editor.Script = lines;
            Editor.ParseScript();
            tZELImporter engine;
            engine.ParseConnection = parse;
            TReaderConnection reader;
            reader.ConnectionType = dsODBC;
            engine.SetRConnection(reader);
            engine.DecodeScript(lines);
            const TDataSourceType expected = c.ParsedKind == dsText ? dsText : before;
            EXPECT_EQ(Editor.FRConnection.ConnectionType, expected) << parse;
            EXPECT_EQ(engine.RConnection().ConnectionType, expected) << parse;
        }
    }
}

struct TDamage
{
    const char *What;
    std::function<QStringList(QStringList)> Damage;
    // Parts of the message: the line and what is wrong with it.
    QStringList Message;
    // The text is no package at all: the editor keeps the package it had.
    bool NoPackage = false;
};

QStringList Replaced(QStringList Lines, const QString &Line, const QString &By)
{
    Lines[Lines.indexOf(Line)] = By;
    return Lines;
}

// A damaged package is refused by both readers with a message naming the line or the text; a text
// that is no package at all changes nothing of the package being edited.
TEST_F(PackageReaders, DamagedPackagesAreRefusedNamingWhatIsWrong)
{
    const QStringList golden = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
    const qsizetype amount = golden.indexOf(QStringLiteral("Field=amount"));
    const TDamage cases[] = {
        {"empty", [](QStringList) { return QStringList(); }, {"The package text is empty"}, true},
        {"blank lines",
         [](QStringList) {
             return QStringList{QString(), QStringLiteral("  ")};
         },
         {"The package text is empty"},
         true},
        {"UTF-16 without byte-order mark",
         [](QStringList Lines) {
             QStringEncoder encoder(QStringConverter::Utf16LE);
             return SplitPackageLines(DecodePackageBytes(encoder.encode(Lines.join(QStringLiteral("\r\n")))));
         },
         {"Package line 1 holds a NUL character", "byte-order mark"},
         true},
        {"binary bytes",
         [](QStringList) {
             return SplitPackageLines(DecodePackageBytes(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
         },
         {"Package line 3 holds a NUL character"},
         true},
        {"words",
         [](QStringList) {
             return QStringList{QStringLiteral("just some words"), QStringLiteral("x=1")};
         },
         {"no \"Datasource\" section"},
         true},
        {"no target section",
         [](QStringList Lines) {
             return Replaced(Lines, QStringLiteral("DataTarget"), QStringLiteral("Data Target"));
         },
         {"no \"DataTarget\" section"},
         true},
        {"source field without =",
         [](QStringList Lines) {
             return Replaced(Lines, QStringLiteral(":[ID]=[1,10]"), QStringLiteral(":id"));
         },
         {QStringLiteral("Package line %1: \":id\" is not a valid source field line")
              .arg(golden.indexOf(QStringLiteral(":[ID]=[1,10]")) + 1)}},
        {"cut inside a field block",
         [amount](QStringList Lines) { return Lines.mid(0, amount + 4); },
         {QStringLiteral("Package line %1: \"Field=amount\": the package ends inside this field block")
              .arg(amount + 1),
          "3 of its 8 lines"}},
        {"unknown target kind",
         [](QStringList Lines) {
             return Replaced(Lines, QStringLiteral("DataTargetType=SQLITE"),
                             QStringLiteral("DataTargetType=Merge"));
         },
         {"\"DATATARGETTYPE=MERGE\": Merge is not a known target type"}},
        {"unknown transformation",
         [](QStringList Lines) {
             return Replaced(Lines, QStringLiteral("TransformationType=ADDUPDATE"),
                             QStringLiteral("TransformationType=MERGE"));
         },
         {"\"TRANSFORMATIONTYPE=MERGE\": MERGE is not a known transformation type"}},
        {"empty transformation",
         [](QStringList Lines) {
             return Replaced(Lines, QStringLiteral("TransformationType=ADDUPDATE"),
                             QStringLiteral("TransformationType="));
         },
         {"\"TRANSFORMATIONTYPE=\": an empty value is not a known transformation type"}},
    };
    for (const TDamage &c : cases) {
        SCOPED_TRACE(c.What);
        const QStringList lines = c.Damage(golden);
        Editor.SetScript(GoldenText("unknown_lf.qpk"));
        const QString before = Editor.FRConnection.SourceFile;
        Editor.Script = lines;
        try {
            Editor.ParseScript();
            ADD_FAILURE() << "the editor read it";
        } catch (const EZelError &error) {
            for (const QString &part : c.Message)
                EXPECT_TRUE(error.message().contains(part)) << error.message().toStdString();
            if (c.NoPackage) {
                EXPECT_EQ(Editor.FRConnection.SourceFile, before);
            }
        }
        tZELImporter engine;
        try {
            engine.DecodeScript(lines);
            ADD_FAILURE() << "the engine read it";
        } catch (const EZelError &error) {
            for (const QString &part : c.Message)
                EXPECT_TRUE(error.message().contains(part)) << error.message().toStdString();
        }
        EXPECT_FALSE(engine.GoodScript());
    }
}

} // namespace
} // namespace ferrolin::test
