/*
 * Checks the text form of a package from single lines up to whole files. Lines are split from
 * decoded bytes, recognised by the key before their first equals sign or as a section name, and
 * their values are read as numbers, ordinals, flags or keywords. The writer produces the same
 * lines, so many tests write a value and read it back. Bad numbers and malformed field lines raise
 * EZelError, whereas an unknown keyword or flag returns false and leaves the caller's variable
 * untouched. From the first SQL section on, lines are statements and no longer keys or field
 * blocks.
 */
#include "engine/ZelPackageText.h"

#include "foundation/ZelException.h"

#include <gtest/gtest.h>

#include <functional>

#include <QStringEncoder>

namespace ferrolin {
namespace {

TEST(ZelPackageText, KeysAreRecognisedOnlyAtTheStartOfALine)
{
    // PackageLineKey works on the copy made by PackageKeyCopy, which drops the outer blanks and
    // turns the text to upper case. Blanks around the value do not disturb the key.
    EXPECT_EQ(PackageLineKey(PackageKeyCopy(QStringLiteral("  port= 5 "))), QStringLiteral("PORT"));
    // The first equals sign ends the key, so the PORT=1 inside the SQL text is not taken for a
    // setting.
    EXPECT_EQ(PackageLineKey(PackageKeyCopy(QStringLiteral("SelectStatement=x WHERE PORT=1"))),
              QStringLiteral("SELECTSTATEMENT"));
    // The value is cut from the original line, not from the key copy: it keeps its case, its
    // further equals signs and its trailing blank.
    EXPECT_EQ(PackageLineValue(QStringLiteral(" BDEParameters=a=1;b=2 ")), QStringLiteral("a=1;b=2 "));
    // A section line has text and no equals sign; an empty line is not a section.
    EXPECT_TRUE(IsPackageSectionLine(QStringLiteral("SQLAFTER")));
    EXPECT_FALSE(IsPackageSectionLine(QString()));
    EXPECT_FALSE(IsPackageSectionLine(QStringLiteral("A=B")));
}

TEST(ZelPackageText, NumbersAndOrdinalsAreCheckedWithTheLineInTheMessage)
{
    EXPECT_EQ(PackageIntValue(QStringLiteral("PORT= -12 ")), -12);
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so it needs the unsigned
    // reader.
    EXPECT_EQ(PackageUIntValue(QStringLiteral("NOOFRECORDSTOREAD=4000000000")), 4000000000u);
    EXPECT_EQ(PackageOrdinalValue<TZelFileEncoding>(QStringLiteral("FILEENCODING=2")), ftUTF8);
    // The three ways to fail: no digits, a letter after the digits, and a number too large for 32
    // bits. Each has to raise an error that quotes the line and must not return a partial number
    // such as 5.
    for (const char *bad : {"PORT=", "PORT=5X", "PORT=99999999999"}) {
        try {
            PackageIntValue(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EZelError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(bad))) << error.message().toStdString();
        }
    }
    // A negative number is refused and not wrapped round to 4294967295.
    EXPECT_THROW(PackageUIntValue(QStringLiteral("HEADERLINES=-1")), EZelError);
    // An ordinal has to name a value of the enumeration; 7 lies outside TZelFileEncoding.
    EXPECT_THROW(PackageOrdinalValue<TZelFileEncoding>(QStringLiteral("FILEENCODING=7")), EZelError);
}

// A huge value is cut in the message, which says how long it was: the message stays small.
TEST(ZelPackageText, AHugeValueIsCutInItsMessage)
{
    const QString huge(1000000, QLatin1Char('7'));
    // The first value fails because of its leading x, the second because the number is far out of
    // range. Both error paths have to cut the million digits.
    const std::function<void()> reads[] = {
        [&] { PackageIntValue(QStringLiteral("PORT=x") + huge); },
        [&] { PackageOrdinalValue<TZelFileEncoding>(QStringLiteral("FILEENCODING=") + huge); },
    };
    for (const auto &read : reads) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const EZelError &error) {
            // The bound is on the whole message, so the quoted part and the words around it
            // together stay below 1000 characters.
            EXPECT_LT(error.message().size(), 1000) << error.message().left(200).toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("characters)")))
                << error.message().left(700).toStdString();
        }
    }
}

TEST(ZelPackageText, FlagsMatchExactlyOrByTheirFirstWord)
{
    // The flag goes in and out through this variable: a successful read sets it, and a failed one
    // must leave it as it was. The steps below build on each other's value.
    bool value = true;
    EXPECT_TRUE(ReadPackageFlag(QStringLiteral("COMPRESS=FALSE"), true, value));
    EXPECT_FALSE(value);
    // With true as the second argument the value has to be the exact word, so TRUEX is refused and
    // the FALSE read before remains.
    EXPECT_FALSE(ReadPackageFlag(QStringLiteral("COMPRESS=TRUEX"), true, value));
    EXPECT_FALSE(value);
    // With false a value that merely starts with the word is enough, so TRUEX counts as TRUE. YES
    // starts with neither word and changes nothing.
    EXPECT_TRUE(ReadPackageFlag(QStringLiteral("COUNTRECORDS=TRUEX"), false, value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(ReadPackageFlag(QStringLiteral("COUNTRECORDS=YES"), false, value));
    EXPECT_TRUE(value);
}

TEST(ZelPackageText, KindKeywords)
{
    TDataSourceType source = dsNone;
    // SQLSERVERCE begins with SQLSERVER, so a reader that accepted the shorter keyword first would
    // return the wrong kind.
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=SQLSERVERCE"), source));
    EXPECT_EQ(source, dsSqlServerCE);
    // The reader expects the upper-case key copy, while the writer puts out cBRIGHTPEARL with a
    // small c, as checked below.
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=CBRIGHTPEARL"), source));
    EXPECT_EQ(source, dsBrightPearl);
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=POP3"), source));
    EXPECT_EQ(source, dsEmail);
    // A keyword this program does not know leaves the kind as it was.
    EXPECT_FALSE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=SMS"), source));
    EXPECT_EQ(source, dsEmail);
    EXPECT_EQ(SourceTypeKeyword(dsODATA), QStringLiteral("ODATA"));
    // A kind without a keyword of its own is written as TEXT, so it does not come back as itself
    // when read.
    EXPECT_EQ(SourceTypeKeyword(dsSMS), QStringLiteral("TEXT"));
    EXPECT_EQ(SourceTypeKeyword(dsBrightPearl), QStringLiteral("cBRIGHTPEARL"));

    TDataTargetType target = dtOracle;
    // The second argument decides whether UNKNOWN is accepted. With false the line is not
    // recognised and dtOracle stays; with true it sets dtNone.
    EXPECT_FALSE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=UNKNOWN"), false, target));
    EXPECT_EQ(target, dtOracle);
    EXPECT_TRUE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=UNKNOWN"), true, target));
    EXPECT_EQ(target, dtNone);
    EXPECT_TRUE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=SQLSERVERCE"), true, target));
    EXPECT_EQ(target, dtSqlServerCE);
    EXPECT_EQ(TargetTypeKeyword(dtText), QStringLiteral("UNKNOWN"));

    // ADD is the beginning of ADDONLY and ADDUPDATE, so the round trip also shows that the whole
    // keyword is compared.
    const std::pair<const char *, TTransformationType> transformations[] = {{"ADD", ttADD},
                                                                            {"ADDONLY", ttADDONLY},
                                                                            {"ADDUPDATE", ttADDUPDATE},
                                                                            {"UPDATE", ttUPDATE},
                                                                            {"DELETE", ttDELETE}};
    for (const auto &[keyword, kind] : transformations) {
        TTransformationType read = ttDELETE;
        EXPECT_EQ(TransformationKeyword(kind), QString::fromLatin1(keyword));
        EXPECT_TRUE(ReadTransformationKeyword(
            QStringLiteral("TRANSFORMATIONTYPE=") + QString::fromLatin1(keyword), read));
        EXPECT_EQ(read, kind) << keyword;
    }
}

// Packages name their kinds by these keywords: each kind writes its keyword and reads back from it.
TEST(ZelPackageText, EveryKindKeepsItsKeyword)
{
    const std::pair<const char *, TDataSourceType> sources[] = {
        {"ODBC", dsODBC},
        {"EXCEL", dsExcel},
        {"ACCESS", dsAccess},
        {"DBF", dsDbf},
        {"SQLSERVERCE", dsSqlServerCE},
        {"SQLSERVER", dsSqlServer},
        {"ORACLE", dsOracle},
        {"MYSQL", dsMySql},
        {"INTERBASE", dsInterbase},
        {"POSTGRESQL", dsPostgreSQL},
        {"OLEDB", dsOleDb},
        {"SQLITE", dsSqLite},
        {"RSS", dsRSS},
        {"GOOGLESPREADSHEET", dsGoogleSpreadsheet},
        {"EVENTLOG", dsEventLog},
        {"QVX", dsQVX},
        {"QVD", dsQVD},
        {"XML", dsXML},
        {"JDBC", dsJDBC},
        {"SALESFORCE", dsSalesForce},
        {"cBRIGHTPEARL", dsBrightPearl},
        {"BDE", dsBDE},
        {"FILESYSTEM", dsFileSystem},
        {"APPLICATION", dsApplication},
        {"POP3", dsEmail},
        {"IMAP4", dsImap},
        {"MSMQ", dsMQ},
        {"SLEMMA", dsSlemma},
        {"CLARION", dsClarion},
        {"ACTIVEDIRECTORY", dsActiveDirectory},
        {"JSON", dsJson},
        {"HL7", dsHL7},
        {"FTP", dsFTP},
        {"HTTP", dsHTTP},
        {"ODATA", dsODATA},
        {"TWITTER", dsTwitter},
        {"TEXT", dsText},
    };
    for (const auto &[keyword, kind] : sources) {
        EXPECT_EQ(SourceTypeKeyword(kind), QString::fromLatin1(keyword)) << keyword;
        // Starts from dsNone for each keyword, a kind that is not in the table, so the expected
        // value can come only from the read.
        TDataSourceType read = dsNone;
        // The keyword is turned to upper case because the reader works on key copies; this matters
        // for cBRIGHTPEARL.
        EXPECT_TRUE(ReadSourceTypeKeyword(
            QStringLiteral("DATASOURCETYPE=") + QString::fromLatin1(keyword).toUpper(), read));
        EXPECT_EQ(read, kind) << keyword;
    }
    // These kinds share the fallback keyword TEXT with dsText, so a package cannot tell them
    // apart.
    for (TDataSourceType kind : {dsNone, dsEntered, dssInsert, dsSMS, dsTDE, dsSugarCRM, dsSMTP, dsPOP3})
        EXPECT_EQ(SourceTypeKeyword(kind), QStringLiteral("TEXT")) << kind;

    const std::pair<const char *, TDataTargetType> targets[] = {
        {"ODBC", dtODBC},
        {"ORACLE", dtOracle},
        {"SQLSERVERCE", dtSqlServerCE},
        {"SQLSERVER", dtSqlServer},
        {"MYSQL", dtMySql},
        {"INTERBASE", dtInterbase},
        {"POSTGRESQL", dtPostgreSQL},
        {"OLEDB", dtOleDb},
        {"SQLITE", dtSqLite},
        {"BDE", dtBDE},
        {"APPLICATION", dtApplication},
        {"SALESFORCE", dtSalesForce},
        {"SLEMMA", dtSlemma},
    };
    // Read with false, so UNKNOWN would not be accepted here; the kinds without a keyword are
    // checked on the writing side below.
    for (const auto &[keyword, kind] : targets) {
        EXPECT_EQ(TargetTypeKeyword(kind), QString::fromLatin1(keyword)) << keyword;
        TDataTargetType read = dtNone;
        EXPECT_TRUE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=") + QString::fromLatin1(keyword),
                                          false, read));
        EXPECT_EQ(read, kind) << keyword;
    }
    for (TDataTargetType kind : {dtNone, dtText, dtXML, dtExcel, dtTDE})
        EXPECT_EQ(TargetTypeKeyword(kind), QStringLiteral("UNKNOWN")) << kind;
}

TEST(ZelPackageText, SourceFieldLinesKeepAnyName)
{
    // The names contain the very characters that delimit the line. With the name p=[1,2] the
    // positions 11 and 30 still have to come from the last bracket pair, so the name cannot be
    // ended at the first equals sign.
    const QString names[] = {QStringLiteral("[CITY]"), QStringLiteral("City"),    QStringLiteral("a=b"),
                             QStringLiteral("x,y"),    QStringLiteral("p=[1,2]"), QString()};
    for (const QString &name : names) {
        // Starts as a question mark so that the empty name has to be stored by the read.
        QString read = QStringLiteral("?");
        qint32 start = 0;
        qint32 end = 0;
        ReadPackageSourceFieldLine(PackageSourceFieldLine(name, 11, 30), read, start, end);
        EXPECT_EQ(read, name);
        EXPECT_EQ(start, 11);
        EXPECT_EQ(end, 30);
    }
    QString name;
    qint32 start = 0;
    qint32 end = 0;
    // A good line has a leading colon, the name, and two numbers in brackets after an equals sign.
    // These lack, in turn, the second number, the opening bracket, a numeric start, the colon and
    // the closing bracket.
    for (const char *bad : {":NAME=[1]", ":NAME=1,2]", ":N=[a,2]", "NAME=[1,2]", ":N=[1,23"})
        EXPECT_THROW(ReadPackageSourceFieldLine(QString::fromLatin1(bad), name, start, end), EZelError)
            << bad;
}

TEST(ZelPackageText, LineSplittingAndMultiLineValues)
{
    // The three kinds of line break may be mixed in one text. A break at the very end closes the
    // last line and adds no empty one, while an empty line in the middle is kept.
    EXPECT_EQ(
        SplitPackageLines(QStringLiteral("a\r\nb\nc\rd\r\n")),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(SplitPackageLines(QStringLiteral("a\n\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(SplitPackageLines(QString()).isEmpty());
    // The first break found decides: the later CR LF does not count. A text without a break gets
    // CR LF.
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("a\nb\r\n")), QStringLiteral("\n"));
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("a\rb")), QStringLiteral("\r"));
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("ab")), QStringLiteral("\r\n"));

    TPackageTextWriter w;
    // The last argument says whether an empty value still writes its bare key. With false nothing
    // is written, so the three calls give one Filter line and two SelectStatement lines.
    w.AddMultiLine("SelectStatement=", QString(), false);
    w.AddMultiLine("Filter=", QString(), true);
    w.AddMultiLine("SelectStatement=", QStringLiteral("SELECT a\r\nFROM t\r\n"), false);
    EXPECT_EQ(w.lines(), (QStringList{QStringLiteral("Filter="), QStringLiteral("SelectStatement=SELECT a"),
                                      QStringLiteral("SelectStatement=FROM t")}));
    // Joining ends each line of the statement with CR LF, the last one included, which restores
    // the text split above. A filter gets no break at its end.
    EXPECT_EQ(JoinPackageSelectStatement({QStringLiteral("SELECT a"), QStringLiteral("FROM t")}),
              QStringLiteral("SELECT a\r\nFROM t\r\n"));
    EXPECT_EQ(JoinPackageFilter({QStringLiteral("[A] > 1")}), QStringLiteral("[A] > 1"));
}

TEST(ZelPackageText, WriterRefusesValuesThatWouldForgeLines)
{
    TPackageTextWriter w;
    // Escaping keeps the value on one line: the comma becomes \c, the carriage return \n and the
    // line feed \l.
    w.AddEscaped("Calculated=", QStringLiteral("a,\r\nb"));
    EXPECT_EQ(w.lines().last(), QStringLiteral("Calculated=a\\c\\n\\lb"));
    try {
        // AddKey does not escape. Written as it stands, this value would put Port=1 on a line of
        // its own, which a reader takes for a setting, so the writer refuses it and names the key.
        w.AddKey("Default=", QStringLiteral("x\nPort=1"));
        ADD_FAILURE();
    } catch (const EZelError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Default="))) << error.message().toStdString();
    }
    EXPECT_THROW(w.AddSourceField(QStringLiteral("a\rb"), 1, 2), EZelError);
    // The refused values left nothing behind: the escaped line from the start is still the only
    // one.
    EXPECT_EQ(w.lines().size(), 1);
}

TEST(ZelPackageText, LinePassCollectsSqlBlocksOnce)
{
    // Port= appears once in each section on purpose: only the first is a setting, the other two
    // are lines of SQL text. The section names carry blanks and mixed case, which the pass has to
    // ignore.
    const QStringList lines = {
        QStringLiteral("Datasource"),   QStringLiteral("Port=1"),
        QStringLiteral(" SqlBefore "),  QString(),
        QStringLiteral("COMMIT"),       QStringLiteral("  "),
        QStringLiteral("Port=2"),       QStringLiteral(" SqlAfter "),
        QStringLiteral("DROP TABLE t"), QStringLiteral("Port=3"),
    };
    QStringList seen;
    QStringList before;
    QStringList after;
    RunPackageLinePass(
        lines,
        [&](const QString &Section, const QString &KeyCopy, const QString &) {
            seen << Section + ":" + KeyCopy;
        },
        before, after);
    // The callback gets the section and the key copy in upper case, and is no longer called once a
    // SQL section has begun.
    EXPECT_EQ(seen, QStringList{QStringLiteral("DATASOURCE:PORT=1")});
    // The empty line of the block is dropped, but the line of two blanks is kept as it is.
    EXPECT_EQ(before,
              (QStringList{QStringLiteral("COMMIT"), QStringLiteral("  "), QStringLiteral("Port=2")}));
    EXPECT_EQ(after, (QStringList{QStringLiteral("DROP TABLE t"), QStringLiteral("Port=3")}));

    before.clear();
    after.clear();
    // The callback may be null when the caller wants just the SQL blocks.
    RunPackageLinePass({QStringLiteral("SqlBefore"), QStringLiteral("A")}, nullptr, before, after);
    EXPECT_EQ(before, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(after.isEmpty());
}

TEST(ZelPackageText, FieldBlocks)
{
    TPackageTextWriter w;
    TPackageFieldBlock first;
    first.Mapping = QStringLiteral("Mapped To");
    first.MappedTo = QStringLiteral("[A]");
    // The comma and the line break here, and the backslash in Notes, have to survive escaping:
    // each value takes one line in the block and must read back unchanged.
    first.Expression = QStringLiteral("x,\r\ny");
    first.Key = true;
    first.Notes = QStringLiteral("n\\1");
    w.AddFieldBlock(QStringLiteral("Name"), first);
    TPackageFieldBlock second;
    second.Mapping = QStringLiteral("Calculated");
    w.AddFieldBlock(QStringLiteral("name"), second);
    w.AddFieldBlock(QStringLiteral(" NAME "), second);
    QStringList lines = w.lines();
    ASSERT_EQ(lines.size(), 33);

    QString warning;
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("Name"), warning), 0);
    EXPECT_TRUE(warning.isEmpty());
    // An exact match wins over the earlier block that differs in case, and then nothing is
    // reported.
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("name"), warning), 11);
    EXPECT_TRUE(warning.isEmpty());
    // No exact match among three: the first counts, and the duplicate is reported.
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("nAme"), warning), 0);
    EXPECT_TRUE(warning.contains(QStringLiteral("3 field blocks"))) << warning.toStdString();
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("Other"), warning), -1);

    TPackageFieldBlock read;
    ReadPackageFieldBlock(lines, 0, read);
    EXPECT_EQ(read.Mapping, first.Mapping);
    EXPECT_EQ(read.MappedTo, first.MappedTo);
    EXPECT_EQ(read.Expression, first.Expression);
    EXPECT_EQ(read.Notes, first.Notes);
    EXPECT_TRUE(read.Key);

    // Lines that lack their key, and lines past the end, leave the values as they were.
    TPackageFieldBlock kept;
    kept.IfError = QStringLiteral("Set To Null");
    kept.Key = true;
    // The list ends after three lines. Mapping is read from the second, the third has an unknown
    // key, and IfError and Key have no line at all, so both keep the values set above.
    ReadPackageFieldBlock(
        {QStringLiteral("Field=X"), QStringLiteral("Mapping=Script"), QStringLiteral("Oops=1")}, 0, kept);
    EXPECT_EQ(kept.Mapping, QStringLiteral("Script"));
    EXPECT_EQ(kept.IfError, QStringLiteral("Set To Null"));
    EXPECT_TRUE(kept.Key);
}

// Lines of the SQL blocks are statements: one reading "Field=..." is neither a block nor a duplicate.
TEST(ZelPackageText, FieldBlocksEndAtTheSqlBlocks)
{
    TPackageTextWriter w;
    w.AddFieldBlock(QStringLiteral("ID"), TPackageFieldBlock());
    QStringList lines = w.lines();
    // The section line is recognised despite its blanks and its case. Had the search gone on past
    // it, Field=ID would count as a second block and raise the warning, and Field=Other would be
    // found.
    lines << QStringLiteral(" sqlBefore ") << QStringLiteral("Field=ID") << QStringLiteral("Field=Other");
    QString warning;
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("ID"), warning), 0);
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
    EXPECT_EQ(FindPackageFieldBlock(lines, QStringLiteral("Other"), warning), -1);
    EXPECT_EQ(FindPackageFieldBlock({QStringLiteral("SqlAfter"), QStringLiteral("Field=Other")},
                                    QStringLiteral("Other"), warning),
              -1);
}

TEST(ZelPackageText, FileBytes)
{
    const QString text = QStringLiteral("Description=Größe\r\nDatasource");
    // Writing puts the UTF-8 byte-order mark in front and places the line break between lines
    // only, so the text comes back without a break at its end.
    EXPECT_EQ(EncodePackageLines(SplitPackageLines(text), QStringLiteral("\r\n")),
              QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    EXPECT_EQ(DecodePackageBytes(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
    // Both byte orders of UTF-16 are told apart by the mark, which must not appear in the decoded
    // text.
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        EXPECT_EQ(DecodePackageBytes(bytes), text);
    }
    // Without a byte-order mark the bytes are in the 8-bit code page (Windows-1252 here).
    EXPECT_EQ(DecodePackageBytes(QByteArray("Gr\xF6\xDF"
                                            "e")),
              QStringLiteral("Größe"));
    // A file that cannot be opened raises an error and is not read as an empty package.
    EXPECT_THROW(LoadPackageFile(QStringLiteral("/nonexistent/dir/p.qpk")), EZelError);
}

} // namespace
} // namespace ferrolin
