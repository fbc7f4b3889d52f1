/*
 * Drives the editor's model in both directions between settings and package text. Most tests put
 * values straight into the fields, call EncodeScript to rebuild Script, and compare whole lines of
 * it; ParseScript takes the lines back into the fields. Encoding can also change the settings,
 * since gaps it fills are stored in the connection, and it throws EZelError for values that would
 * break the line structure.
 */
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
    const QString dir = makeTempDir();
    QString text = GoldenText("unknown_lf.qpk");
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // The saved file must follow the break found in the text set here, so the expected bytes are
    // that same text behind one UTF-8 byte-order mark.
    Editor.SetScript(text);
    Editor.SavePackageFile(dir + QStringLiteral("/cr.qpk"));
    EXPECT_EQ(CheckedReadBytes(dir + QStringLiteral("/cr.qpk")), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

TEST_F(PackageWriter, EveryKindIsWrittenByItsKeywordAndReadBack)
{
    for (int kind = dsNone; kind <= dsJson; ++kind) {
        TImpEdModel source;
        source.FRConnection.ConnectionType = TDataSourceType(kind);
        source.FWConnection.ConnectionType = TDataTargetType(kind);
        source.EncodeScript();
        const QString sourceKeyword = SourceTypeKeyword(TDataSourceType(kind));
        const QString targetKeyword = TargetTypeKeyword(TDataTargetType(kind));
        EXPECT_TRUE(source.Script.contains(QStringLiteral("DataSourceType=") + sourceKeyword)) << kind;
        EXPECT_TRUE(source.Script.contains(QStringLiteral("DataTargetType=") + targetKeyword)) << kind;

        TImpEdModel read;
        // With this flag off, a reader can keep the connection kind it already held, and the
        // comparisons below would fail.
        read.FParseConnection = true;
        read.Script = source.Script;
        read.ParseScript();
        // Kinds without a keyword of their own do not survive the round trip: such a source is
        // written as TEXT and comes back as dsText, such a target as UNKNOWN and comes back as
        // dtNone.
        EXPECT_EQ(read.FRConnection.ConnectionType, sourceKeyword == QLatin1String("TEXT") ? dsText : kind);
        EXPECT_EQ(read.FWConnection.ConnectionType,
                  targetKeyword == QLatin1String("UNKNOWN") ? dtNone : kind);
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
    // The first width belongs to no range. The others hold 7 per character plus 6: 76 gives 10
    // characters, 146 gives 20 and 13 gives 1, hence [1,10], [11,30] and [31,31]. Columns beyond
    // the single named field get an empty name.
    Editor.ColWidths = {64, 76, 146, 13};
    Editor.EncodeScript();
    // One more line stands between the heading and the first range, hence the 2.
    const qsizetype first = Editor.Script.indexOf(QStringLiteral("SourceFields")) + 2;
    EXPECT_EQ(Editor.Script.mid(first, 4),
              (QStringList{QStringLiteral(":[ID]=[1,10]"), QStringLiteral(":=[11,30]"),
                           QStringLiteral(":=[31,31]"), QString()}));

    // Ranges read back as widths; ranges that do not lie end to end are closed up on the next write.
    Editor.Script.replace(first, QStringLiteral(":[ID]=[5,9]"));
    Editor.ParseScript();
    // [5,9] spans 5 characters, so its width is 5 * 7 + 6 = 41. The start position 5 is not kept,
    // which is why the next write begins at 1 and the 20-character column moves to [6,25].
    EXPECT_EQ(Editor.ColWidths, (std::vector<int>{64, 41, 146, 13}));
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script.at(first), QStringLiteral(":[ID]=[1,5]"));
    EXPECT_EQ(Editor.Script.at(first + 1), QStringLiteral(":=[6,25]"));
}

TEST_F(PackageWriter, GapsOfTheReaderConfigurationAreFilled)
{
    Editor.FRConnection.TextLayout.Delimiter.clear();
    Editor.FRConnection.TextLayout.Quote.clear();
    Editor.FRConnection.Blocks = 0;
    // USESSL is True for mode 1 alone, so mode 3 is written here as False.
    Editor.FRConnection.Tls.Mode = 3;
    Editor.EncodeScript();
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Delimiter= ")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Quote= ")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("Blocks=1")));
    EXPECT_TRUE(Editor.Script.contains(QStringLiteral("USESSL=False")));
    // The filled values also land in the connection itself, so settings and text agree after
    // encoding.
    EXPECT_EQ(Editor.FRConnection.TextLayout.Delimiter, QStringLiteral(" "));
    EXPECT_EQ(Editor.FRConnection.Blocks, 1u);
}

TEST_F(PackageWriter, ClosedMappingTableAndBlankSqlLines)
{
    // A statement of blanks only is written as an empty line, while the indent of a real statement
    // stays. The number of lines is kept, and an empty SqlAfter still leaves one empty line under
    // its heading.
    Editor.SqlBefore = {QStringLiteral("   "), QStringLiteral("  UPDATE t SET a = 1"), QString()};
    Editor.EncodeScript();
    const qsizetype target = Editor.Script.indexOf(QStringLiteral("TargetObjectType=Table"));
    EXPECT_EQ(Editor.Script.mid(target + 1), (QStringList{QString(), QString(), QStringLiteral("SqlBefore"),
                                                          QString(), QStringLiteral("  UPDATE t SET a = 1"),
                                                          QString(), QStringLiteral("SqlAfter"), QString()}));
}

// A value with a line break would forge further lines: the package is refused, with the key named,
// and the text view keeps what it held.
TEST_F(PackageWriter, RefusesLineBreaksInPlainValues)
{
    Editor.EncodeScript();
    const QStringList before = Editor.Script;
    Editor.FWConnection.Description = QStringLiteral("first\r\nPort=1");
    try {
        Editor.EncodeScript();
        ADD_FAILURE();
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Description=")))
            << error.message().toStdString();
    }
    // A refused encoding must not leave a half-built text behind.
    EXPECT_EQ(Editor.Script, before);

    // Removes the first cause of refusal, so that the next ones can come only from the SQL.
    Editor.FWConnection.Description.clear();
    // A statement line reading "SqlAfter" would move the lines after it to the SQL after the rows.
    for (const QStringList &sql : {QStringList{QStringLiteral("DELETE FROM t"), QStringLiteral(" sqlafter ")},
                                   QStringList{QStringLiteral("UPDATE t\r\nSET a = 1")}}) {
        Editor.SqlBefore = sql;
        try {
            Editor.EncodeScript();
            ADD_FAILURE() << sql.join(QLatin1Char('|')).toStdString();
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("SqlBefore")))
                << error.message().toStdString();
        }
        EXPECT_EQ(Editor.Script, before);
    }
    Editor.SqlBefore.clear();
    // The same word is accepted here, because the SqlAfter section is already open and the line
    // cannot move anything.
    Editor.SqlAfter = {QStringLiteral("SqlAfter")};
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script.last(), QStringLiteral("SqlAfter"));

    TFieldMaps fields(1);
    fields[0].FieldName = QStringLiteral("two\nlines");
    EXPECT_THROW(Editor.SetSourceFields(fields), EZelError);
    // The refused list must not stay in the model, where it would make later encodings fail.
    EXPECT_TRUE(Editor.FSourceFields.empty());
}

} // namespace
} // namespace ferrolin::test
