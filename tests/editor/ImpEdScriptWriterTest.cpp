#include "EditorFixture.h"

#include "editor/ImpEdScriptWriter.h"
#include "engine/ZelPackageText.h"

namespace ferrolin::test {
namespace {

class PackageWriter : public EditorFixture
{};

// A package written with CR alone keeps CR alone.
TEST_F(PackageWriter, KeepsALineBreakOfCrAlone)
{
    const QString Dir = makeTempDir();
    QString Text = GoldenText("unknown_lf.qpk");
    Text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    Editor.SetScript(Text);
    Editor.SavePackageFile(Dir + QStringLiteral("/cr.qpk"));
    EXPECT_EQ(ReadBytes(Dir + QStringLiteral("/cr.qpk")), QByteArray("\xEF\xBB\xBF") + Text.toUtf8());
}

TEST_F(PackageWriter, EveryKindIsWrittenByItsKeywordAndReadBack)
{
    for (int Kind = dsNone; Kind <= dsJson; ++Kind) {
        TImpEdModel Source;
        Source.FRConnection.ConnectionType = TDataSourceType(Kind);
        Source.FWConnection.ConnectionType = TDataTargetType(Kind);
        Source.EncodeScript();
        const QString SourceKeyword = SourceTypeKeyword(TDataSourceType(Kind));
        const QString TargetKeyword = TargetTypeKeyword(TDataTargetType(Kind));
        EXPECT_TRUE(Source.Script.contains(QStringLiteral("DataSourceType=") + SourceKeyword)) << Kind;
        EXPECT_TRUE(Source.Script.contains(QStringLiteral("DataTargetType=") + TargetKeyword)) << Kind;

        TImpEdModel Read;
        Read.FParseConnection = true;
        Read.Script = Source.Script;
        Read.ParseScript();
        EXPECT_EQ(Read.FRConnection.ConnectionType, SourceKeyword == QLatin1String("TEXT") ? dsText : Kind);
        EXPECT_EQ(Read.FWConnection.ConnectionType,
                  TargetKeyword == QLatin1String("UNKNOWN") ? dtNone : Kind);
    }
    // The table's keywords for the kinds that have their own.
    EXPECT_EQ(SourceTypeKeyword(dsEmail), QStringLiteral("POP3"));
    EXPECT_EQ(SourceTypeKeyword(dsMQ), QStringLiteral("MSMQ"));
    EXPECT_EQ(SourceTypeKeyword(dsODATA), QStringLiteral("ODATA"));
    EXPECT_EQ(SourceTypeKeyword(dsSMS), QStringLiteral("TEXT"));
    EXPECT_EQ(TargetTypeKeyword(dtSlemma), QStringLiteral("SLEMMA"));
    EXPECT_EQ(TargetTypeKeyword(dtJson), QStringLiteral("UNKNOWN"));
}

TEST_F(PackageWriter, ColumnWidthsBecomeConsecutiveRanges)
{
    Editor.FSourceFields.resize(1);
    Editor.FSourceFields[0].FieldName = QStringLiteral("[ID]");
    Editor.ColWidths = {64, 76, 146, 13};
    Editor.EncodeScript();
    const qsizetype First = Editor.Script.indexOf(QStringLiteral("SourceFields")) + 2;
    EXPECT_EQ(Editor.Script.mid(First, 4),
              (QStringList{QStringLiteral(":[ID]=[1,10]"), QStringLiteral(":=[11,30]"),
                           QStringLiteral(":=[31,31]"), QString()}));

    // Ranges read back as widths; ranges that do not lie end to end are closed up on the next write.
    Editor.Script.replace(First, QStringLiteral(":[ID]=[5,9]"));
    Editor.ParseScript();
    EXPECT_EQ(Editor.ColWidths, (std::vector<int>{64, 41, 146, 13}));
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script.at(First), QStringLiteral(":[ID]=[1,5]"));
    EXPECT_EQ(Editor.Script.at(First + 1), QStringLiteral(":=[6,25]"));
}

TEST_F(PackageWriter, GapsOfTheReaderConfigurationAreFilled)
{
    Editor.FRConnection.TextLayout.Delimiter.clear();
    Editor.FRConnection.TextLayout.Quote.clear();
    Editor.FRConnection.Blocks = 0;
    Editor.FRConnection.Tls.Mode = 3;
    Editor.EncodeScript();
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Delimiter= ")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Quote= ")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Blocks=1")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("USESSL=False")));
    EXPECT_EQ(Editor.FRConnection.TextLayout.Delimiter, QStringLiteral(" "));
    EXPECT_EQ(Editor.FRConnection.Blocks, 1u);
}

TEST_F(PackageWriter, ClosedMappingTableAndBlankSqlLines)
{
    Editor.SqlBefore = {QStringLiteral("   "), QStringLiteral("  UPDATE t SET a = 1"), QString()};
    Editor.EncodeScript();
    const qsizetype Target = Editor.Script.indexOf(QStringLiteral("TargetObjectType=Table"));
    EXPECT_EQ(Editor.Script.mid(Target + 1), (QStringList{QString(), QString(), QStringLiteral("SqlBefore"),
                                                          QString(), QStringLiteral("  UPDATE t SET a = 1"),
                                                          QString(), QStringLiteral("SqlAfter"), QString()}));
}

// A value with a line break would forge further lines: the package is refused, with the key named,
// and the text view keeps what it held.
TEST_F(PackageWriter, RefusesLineBreaksInPlainValues)
{
    Editor.EncodeScript();
    const QStringList Before = Editor.Script;
    Editor.FWConnection.Description = QStringLiteral("first\r\nPort=1");
    try {
        Editor.EncodeScript();
        ADD_FAILURE();
    } catch (const EZelError &Error) {
        EXPECT_TRUE(Error.message().contains(QStringLiteral("Description=")))
            << Error.message().toStdString();
    }
    EXPECT_EQ(Editor.Script, Before);

    Editor.FWConnection.Description.clear();
    // A statement line reading "SqlAfter" would move the lines after it to the SQL after the rows.
    for (const QStringList &Sql : {QStringList{QStringLiteral("DELETE FROM t"), QStringLiteral(" sqlafter ")},
                                   QStringList{QStringLiteral("UPDATE t\r\nSET a = 1")}}) {
        Editor.SqlBefore = Sql;
        try {
            Editor.EncodeScript();
            ADD_FAILURE() << Sql.join(QLatin1Char('|')).toStdString();
        } catch (const EZelError &Error) {
            EXPECT_TRUE(Error.message().contains(QStringLiteral("SqlBefore")))
                << Error.message().toStdString();
        }
        EXPECT_EQ(Editor.Script, Before);
    }
    Editor.SqlBefore.clear();
    Editor.SqlAfter = {QStringLiteral("SqlAfter")};
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script.last(), QStringLiteral("SqlAfter"));

    TFieldMaps Fields(1);
    Fields[0].FieldName = QStringLiteral("two\nlines");
    EXPECT_THROW(Editor.SetSourceFields(Fields), EZelError);
    EXPECT_TRUE(Editor.FSourceFields.empty());
}

} // namespace
} // namespace ferrolin::test
