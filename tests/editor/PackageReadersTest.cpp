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
    const QByteArray golden = CheckedReadBytes(GoldenPath(Name()));
    Editor.OpenPackageFile(GoldenPath(Name()));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
    Editor.SavePackageFile(dir + QStringLiteral("/first.qpk"));
    EXPECT_EQ(CheckedReadBytes(dir + QStringLiteral("/first.qpk")), golden);

    TImpEdModel second;
    second.FParseConnection = true;
    second.OnGetTargetFields = Editor.OnGetTargetFields;
    second.OpenPackageFile(QStringLiteral("\"") + dir + QStringLiteral("/first.qpk\""));
    second.SavePackageFile(dir + QStringLiteral("/second.qpk"));
    EXPECT_EQ(CheckedReadBytes(dir + QStringLiteral("/second.qpk")), golden);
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

// The settings of the reader dialog that only the newer keys carry, set apart from a new
// configuration's values; Seed varies them from case to case.
void SetDialogOnlySettings(TReaderConnection &C, int Seed)
{
    C.Tls.Mode = 1 + Seed % 4; // 1 through "USESSL=", 2 to 4 through "TLS="
    C.Description = QStringLiteral("reader %1").arg(Seed);
    C.RIncludeReaderName = true;
    C.DataPort = 2000 + Seed;
    C.DataPortFrom = 50000;
    C.DataPortTo = 50010 + Seed;
    C.Passive = true;
    C.KeepAlive = Seed % 2 == 0;
    C.UseHostCommand = true;
    C.AutoLogin = Seed % 2 == 1;
    C.GoogleSpreadSheetNo = Seed + 1;
    C.ResponseFile = QStringLiteral("/srv/ack %1.hl7").arg(Seed);
    C.Service.BasicAuthentication = true;
    C.Proxy.Server = QStringLiteral("proxy.example");
    C.Proxy.Port = 3128;
    C.Proxy.UserName = QStringLiteral("pu");
    C.Proxy.Password = QStringLiteral("p=w;%1").arg(Seed);
    C.ReduceMemory = true;
}

auto DialogOnlySettings(const TReaderConnection &C)
{
    return std::make_tuple(C.Tls.Mode, C.Description, C.RIncludeReaderName, C.DataPort, C.DataPortFrom,
                           C.DataPortTo, C.Passive, C.KeepAlive, C.UseHostCommand, C.AutoLogin,
                           C.GoogleSpreadSheetNo, C.ResponseFile, C.Service.BasicAuthentication,
                           C.Proxy.Server, C.Proxy.Port, C.Proxy.UserName, C.Proxy.Password, C.ReduceMemory);
}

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
        SetDialogOnlySettings(saved.FRConnection, int(i));
        saved.EncodeScript();

        TImpEdModel editor;
        editor.FParseConnection = true;
        editor.Script = saved.Script;
        editor.ParseScript();
        EXPECT_EQ(editor.FRConnection.ConnectionType, source);
        EXPECT_EQ(editor.FWConnection.ConnectionType, target);
        EXPECT_EQ(DialogOnlySettings(editor.FRConnection), DialogOnlySettings(saved.FRConnection));

        tZELImporter engine;
        engine.ParseConnection = true;
        engine.DecodeScript(saved.Script);
        EXPECT_EQ(engine.RConnection().ConnectionType, source);
        EXPECT_EQ(engine.WConnection().ConnectionType, target);
        EXPECT_EQ(DialogOnlySettings(engine.RConnection()), DialogOnlySettings(saved.FRConnection));
    }
}

// "USESSL=" stays as it always was, so older programs read the packages; the modes it cannot carry
// follow in "TLS=", which wins wherever it stands. The newer keys are written only where they differ
// from a new configuration, and a text without them gives that configuration's values back.
TEST_F(PackageReaders, TlsModesAndTheNewerKeys)
{
    const QStringList golden = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
    // The lines of the source section that begin with Start.
    const auto linesOf = [](const TImpEdModel &Model, const QString &Start) {
        const qsizetype fields = Model.Script.indexOf(QLatin1String(PackageSourceFields));
        return Model.Script.mid(0, fields).filter(QRegularExpression(QStringLiteral("^") + Start));
    };
    const struct
    {
        qint32 Tls;
        QStringList Lines;
    } modes[] = {{0, {"USESSL=False"}},
                 {1, {"USESSL=True"}},
                 {2, {"USESSL=False", "TLS=2"}},
                 {3, {"USESSL=False", "TLS=3"}},
                 {4, {"USESSL=False", "TLS=4"}}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.Tls);
        TImpEdModel saved;
        saved.FRConnection.ConnectionType = dsFTP;
        saved.FRConnection.Tls.Mode = m.Tls;
        saved.EncodeScript();
        EXPECT_EQ(linesOf(saved, QStringLiteral("(USESSL|TLS)=")), m.Lines);
        Editor.FRConnection.Tls.Mode = 9;
        Editor.Script = saved.Script;
        Editor.ParseScript();
        EXPECT_EQ(Editor.FRConnection.Tls.Mode, m.Tls);
    }

    // A default configuration writes none of the newer keys: the golden packages keep their bytes.
    TImpEdModel plain;
    plain.EncodeScript();
    EXPECT_TRUE(linesOf(plain, QStringLiteral("(TLS|ReaderName|DataPort|Passive|Proxy|ResponseFile|"
                                              "ReduceMemory|GoogleSpreadSheetNo)"))
                    .isEmpty());

    // Hand-written: "TLS=" ahead of "USESSL=" still wins; a text without the newer keys gives the
    // defaults back to a reader that held other values; with connection parsing off, the TLS mode and
    // the proxy stay as the host set them.
    const qsizetype timeout = golden.indexOf(QRegularExpression(QStringLiteral("Timeout=.*")));
    ASSERT_GT(timeout, 0);
    QStringList handWritten = golden;
    handWritten.insert(timeout, QStringLiteral(" tls=3"));
    handWritten.insert(timeout, QStringLiteral("ResponseFile=/r.hl7"));
    for (const bool parse : {true, false}) {
        SCOPED_TRACE(parse);
        TReaderConnection held;
        SetDialogOnlySettings(held, 1);
        for (const bool tlsLine : {true, false}) {
            const QStringList &text = tlsLine ? handWritten : golden;
            Editor.FParseConnection = parse;
            Editor.FRConnection = held;
            Editor.Script = text;
            Editor.ParseScript();
            tZELImporter engine;
            engine.ParseConnection = parse;
            engine.SetRConnection(held);
            engine.DecodeScript(text);
            for (const TReaderConnection &read : {Editor.FRConnection, engine.RConnection()}) {
                EXPECT_EQ(read.Tls.Mode, parse ? (tlsLine ? 3 : 0) : held.Tls.Mode);
                EXPECT_EQ(read.Proxy.Password, parse ? QString() : held.Proxy.Password);
                EXPECT_EQ(read.ResponseFile, tlsLine ? QStringLiteral("/r.hl7") : QString());
                EXPECT_FALSE(read.ReduceMemory);
                EXPECT_EQ(read.Description, QString());
            }
        }
    }

    // A mode no source knows is refused, naming the line.
    QStringList unknown = golden;
    unknown.insert(timeout, QStringLiteral("TLS=7"));
    Editor.FParseConnection = true;
    Editor.Script = unknown;
    EXPECT_THROW(
        try { Editor.ParseScript(); } catch (const EZelError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"TLS=7\": 7 is not a TLS mode (0 to 4)")))
                << e.message().toStdString();
            throw;
        },
        EZelError);
    tZELImporter engine;
    engine.ParseConnection = true;
    EXPECT_THROW(engine.DecodeScript(unknown), EZelError);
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
