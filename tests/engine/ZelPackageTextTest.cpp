#include "engine/ZelPackageText.h"

#include "foundation/ZelException.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

namespace ferrolin {
namespace {

TEST(ZelPackageText, KeysAreRecognisedOnlyAtTheStartOfALine)
{
    EXPECT_EQ(PackageLineKey(PackageKeyCopy(QStringLiteral("  port= 5 "))), QStringLiteral("PORT"));
    EXPECT_EQ(PackageLineKey(PackageKeyCopy(QStringLiteral("SelectStatement=x WHERE PORT=1"))),
              QStringLiteral("SELECTSTATEMENT"));
    EXPECT_EQ(PackageLineValue(QStringLiteral(" BDEParameters=a=1;b=2 ")), QStringLiteral("a=1;b=2 "));
    EXPECT_TRUE(IsPackageSectionLine(QStringLiteral("SQLAFTER")));
    EXPECT_FALSE(IsPackageSectionLine(QString()));
    EXPECT_FALSE(IsPackageSectionLine(QStringLiteral("A=B")));
}

TEST(ZelPackageText, NumbersAndOrdinalsAreCheckedWithTheLineInTheMessage)
{
    EXPECT_EQ(PackageIntValue(QStringLiteral("PORT= -12 ")), -12);
    EXPECT_EQ(PackageUIntValue(QStringLiteral("NOOFRECORDSTOREAD=4000000000")), 4000000000u);
    EXPECT_EQ(PackageOrdinalValue<TZelFileEncoding>(QStringLiteral("FILEENCODING=2")), ftUTF8);
    for (const char *Bad : {"PORT=", "PORT=5X", "PORT=99999999999"}) {
        try {
            PackageIntValue(QString::fromLatin1(Bad));
            ADD_FAILURE() << Bad;
        } catch (const EZelError &Error) {
            EXPECT_TRUE(Error.message().contains(QString::fromLatin1(Bad))) << Error.message().toStdString();
        }
    }
    EXPECT_THROW(PackageUIntValue(QStringLiteral("HEADERLINES=-1")), EZelError);
    EXPECT_THROW(PackageOrdinalValue<TZelFileEncoding>(QStringLiteral("FILEENCODING=7")), EZelError);
}

TEST(ZelPackageText, FlagsMatchExactlyOrByTheirFirstWord)
{
    bool Value = true;
    EXPECT_TRUE(ReadPackageFlag(QStringLiteral("COMPRESS=FALSE"), true, Value));
    EXPECT_FALSE(Value);
    EXPECT_FALSE(ReadPackageFlag(QStringLiteral("COMPRESS=TRUEX"), true, Value));
    EXPECT_FALSE(Value);
    EXPECT_TRUE(ReadPackageFlag(QStringLiteral("COUNTRECORDS=TRUEX"), false, Value));
    EXPECT_TRUE(Value);
    EXPECT_FALSE(ReadPackageFlag(QStringLiteral("COUNTRECORDS=YES"), false, Value));
    EXPECT_TRUE(Value);
}

TEST(ZelPackageText, KindKeywords)
{
    TDataSourceType Source = dsNone;
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=SQLSERVERCE"), Source));
    EXPECT_EQ(Source, dsSqlServerCE);
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=CBRIGHTPEARL"), Source));
    EXPECT_EQ(Source, dsBrightPearl);
    EXPECT_TRUE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=POP3"), Source));
    EXPECT_EQ(Source, dsEmail);
    // A keyword this program does not know leaves the kind as it was.
    EXPECT_FALSE(ReadSourceTypeKeyword(QStringLiteral("DATASOURCETYPE=SMS"), Source));
    EXPECT_EQ(Source, dsEmail);
    EXPECT_EQ(SourceTypeKeyword(dsODATA), QStringLiteral("ODATA"));
    EXPECT_EQ(SourceTypeKeyword(dsSMS), QStringLiteral("TEXT"));
    EXPECT_EQ(SourceTypeKeyword(dsBrightPearl), QStringLiteral("cBRIGHTPEARL"));

    TDataTargetType Target = dtOracle;
    EXPECT_FALSE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=UNKNOWN"), false, Target));
    EXPECT_EQ(Target, dtOracle);
    EXPECT_TRUE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=UNKNOWN"), true, Target));
    EXPECT_EQ(Target, dtNone);
    EXPECT_TRUE(ReadTargetTypeKeyword(QStringLiteral("DATATARGETTYPE=SQLSERVERCE"), true, Target));
    EXPECT_EQ(Target, dtSqlServerCE);
    EXPECT_EQ(TargetTypeKeyword(dtText), QStringLiteral("UNKNOWN"));

    const std::pair<const char *, TTransformationType> Transformations[] = {{"ADD", ttADD},
                                                                            {"ADDONLY", ttADDONLY},
                                                                            {"ADDUPDATE", ttADDUPDATE},
                                                                            {"UPDATE", ttUPDATE},
                                                                            {"DELETE", ttDELETE}};
    for (const auto &[Keyword, Kind] : Transformations) {
        TTransformationType Read = ttDELETE;
        EXPECT_EQ(TransformationKeyword(Kind), QString::fromLatin1(Keyword));
        EXPECT_TRUE(ReadTransformationKeyword(
            QStringLiteral("TRANSFORMATIONTYPE=") + QString::fromLatin1(Keyword), Read));
        EXPECT_EQ(Read, Kind) << Keyword;
    }
}

TEST(ZelPackageText, SourceFieldLinesKeepAnyName)
{
    const QString Names[] = {QStringLiteral("[CITY]"), QStringLiteral("City"),    QStringLiteral("a=b"),
                             QStringLiteral("x,y"),    QStringLiteral("p=[1,2]"), QString()};
    for (const QString &Name : Names) {
        QString Read = QStringLiteral("?");
        qint32 Start = 0;
        qint32 End = 0;
        ReadPackageSourceFieldLine(PackageSourceFieldLine(Name, 11, 30), Read, Start, End);
        EXPECT_EQ(Read, Name);
        EXPECT_EQ(Start, 11);
        EXPECT_EQ(End, 30);
    }
    QString Name;
    qint32 Start = 0;
    qint32 End = 0;
    for (const char *Bad : {":NAME=[1]", ":NAME=1,2]", ":N=[a,2]", "NAME=[1,2]", ":N=[1,23"})
        EXPECT_THROW(ReadPackageSourceFieldLine(QString::fromLatin1(Bad), Name, Start, End), EZelError)
            << Bad;
}

TEST(ZelPackageText, LineSplittingAndMultiLineValues)
{
    EXPECT_EQ(
        SplitPackageLines(QStringLiteral("a\r\nb\nc\rd\r\n")),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(SplitPackageLines(QStringLiteral("a\n\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(SplitPackageLines(QString()).isEmpty());
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("a\nb\r\n")), QStringLiteral("\n"));
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("a\rb")), QStringLiteral("\r"));
    EXPECT_EQ(PackageLineBreakOf(QStringLiteral("ab")), QStringLiteral("\r\n"));

    TPackageTextWriter W;
    W.AddMultiLine("SelectStatement=", QString(), false);
    W.AddMultiLine("Filter=", QString(), true);
    W.AddMultiLine("SelectStatement=", QStringLiteral("SELECT a\r\nFROM t\r\n"), false);
    EXPECT_EQ(W.lines(), (QStringList{QStringLiteral("Filter="), QStringLiteral("SelectStatement=SELECT a"),
                                      QStringLiteral("SelectStatement=FROM t")}));
    EXPECT_EQ(JoinPackageSelectStatement({QStringLiteral("SELECT a"), QStringLiteral("FROM t")}),
              QStringLiteral("SELECT a\r\nFROM t\r\n"));
    EXPECT_EQ(JoinPackageFilter({QStringLiteral("[A] > 1")}), QStringLiteral("[A] > 1"));
}

TEST(ZelPackageText, WriterRefusesValuesThatWouldForgeLines)
{
    TPackageTextWriter W;
    W.AddEscaped("Calculated=", QStringLiteral("a,\r\nb"));
    EXPECT_EQ(W.lines().last(), QStringLiteral("Calculated=a\\c\\n\\lb"));
    try {
        W.AddKey("Default=", QStringLiteral("x\nPort=1"));
        ADD_FAILURE();
    } catch (const EZelError &Error) {
        EXPECT_TRUE(Error.message().contains(QStringLiteral("Default="))) << Error.message().toStdString();
    }
    EXPECT_THROW(W.AddSourceField(QStringLiteral("a\rb"), 1, 2), EZelError);
    EXPECT_EQ(W.lines().size(), 1);
}

TEST(ZelPackageText, LinePassCollectsSqlBlocksOnce)
{
    const QStringList Lines = {
        QStringLiteral("Datasource"),   QStringLiteral("Port=1"),
        QStringLiteral(" SqlBefore "),  QString(),
        QStringLiteral("COMMIT"),       QStringLiteral("  "),
        QStringLiteral("Port=2"),       QStringLiteral(" SqlAfter "),
        QStringLiteral("DROP TABLE t"), QStringLiteral("Port=3"),
    };
    QStringList Seen;
    QStringList Before;
    QStringList After;
    RunPackageLinePass(
        Lines,
        [&](const QString &Section, const QString &KeyCopy, const QString &) {
            Seen << Section + ":" + KeyCopy;
        },
        Before, After);
    EXPECT_EQ(Seen, QStringList{QStringLiteral("DATASOURCE:PORT=1")});
    EXPECT_EQ(Before,
              (QStringList{QStringLiteral("COMMIT"), QStringLiteral("  "), QStringLiteral("Port=2")}));
    EXPECT_EQ(After, (QStringList{QStringLiteral("DROP TABLE t"), QStringLiteral("Port=3")}));

    Before.clear();
    After.clear();
    RunPackageLinePass({QStringLiteral("SqlBefore"), QStringLiteral("A")}, nullptr, Before, After);
    EXPECT_EQ(Before, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(After.isEmpty());
}

TEST(ZelPackageText, FieldBlocks)
{
    TPackageTextWriter W;
    TPackageFieldBlock First;
    First.Mapping = QStringLiteral("Mapped To");
    First.MappedTo = QStringLiteral("[A]");
    First.Expression = QStringLiteral("x,\r\ny");
    First.Key = true;
    First.Notes = QStringLiteral("n\\1");
    W.AddFieldBlock(QStringLiteral("Name"), First);
    TPackageFieldBlock Second;
    Second.Mapping = QStringLiteral("Calculated");
    W.AddFieldBlock(QStringLiteral("name"), Second);
    W.AddFieldBlock(QStringLiteral(" NAME "), Second);
    QStringList Lines = W.lines();
    ASSERT_EQ(Lines.size(), 33);

    QString Warning;
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("Name"), Warning), 0);
    EXPECT_TRUE(Warning.isEmpty());
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("name"), Warning), 11);
    EXPECT_TRUE(Warning.isEmpty());
    // No exact match among three: the first counts, and the duplicate is reported.
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("nAme"), Warning), 0);
    EXPECT_TRUE(Warning.contains(QStringLiteral("3 field blocks"))) << Warning.toStdString();
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("Other"), Warning), -1);

    TPackageFieldBlock Read;
    ReadPackageFieldBlock(Lines, 0, Read);
    EXPECT_EQ(Read.Mapping, First.Mapping);
    EXPECT_EQ(Read.MappedTo, First.MappedTo);
    EXPECT_EQ(Read.Expression, First.Expression);
    EXPECT_EQ(Read.Notes, First.Notes);
    EXPECT_TRUE(Read.Key);

    // Lines that lack their key, and lines past the end, leave the values as they were.
    TPackageFieldBlock Kept;
    Kept.IfError = QStringLiteral("Set To Null");
    Kept.Key = true;
    ReadPackageFieldBlock(
        {QStringLiteral("Field=X"), QStringLiteral("Mapping=Script"), QStringLiteral("Oops=1")}, 0, Kept);
    EXPECT_EQ(Kept.Mapping, QStringLiteral("Script"));
    EXPECT_EQ(Kept.IfError, QStringLiteral("Set To Null"));
    EXPECT_TRUE(Kept.Key);
}

// Lines of the SQL blocks are statements: one reading "Field=..." is neither a block nor a duplicate.
TEST(ZelPackageText, FieldBlocksEndAtTheSqlBlocks)
{
    TPackageTextWriter W;
    W.AddFieldBlock(QStringLiteral("ID"), TPackageFieldBlock());
    QStringList Lines = W.lines();
    Lines << QStringLiteral(" sqlBefore ") << QStringLiteral("Field=ID") << QStringLiteral("Field=Other");
    QString Warning;
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("ID"), Warning), 0);
    EXPECT_TRUE(Warning.isEmpty()) << Warning.toStdString();
    EXPECT_EQ(FindPackageFieldBlock(Lines, QStringLiteral("Other"), Warning), -1);
    EXPECT_EQ(FindPackageFieldBlock({QStringLiteral("SqlAfter"), QStringLiteral("Field=Other")},
                                    QStringLiteral("Other"), Warning),
              -1);
}

TEST(ZelPackageText, FileBytes)
{
    const QString Text = QStringLiteral("Description=Größe\r\nDatasource");
    EXPECT_EQ(EncodePackageLines(SplitPackageLines(Text), QStringLiteral("\r\n")),
              QByteArray("\xEF\xBB\xBF") + Text.toUtf8());
    EXPECT_EQ(DecodePackageBytes(QByteArray("\xEF\xBB\xBF") + Text.toUtf8()), Text);
    for (const auto Encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        QStringEncoder Encoder(Encoding, QStringConverter::Flag::WriteBom);
        const QByteArray Bytes = Encoder.encode(Text);
        EXPECT_EQ(DecodePackageBytes(Bytes), Text);
    }
    // Without a byte-order mark the bytes are in the 8-bit code page (Windows-1252 here).
    EXPECT_EQ(DecodePackageBytes(QByteArray("Gr\xF6\xDF"
                                            "e")),
              QStringLiteral("Größe"));
    EXPECT_THROW(LoadPackageFile(QStringLiteral("/nonexistent/dir/p.qpk")), EZelError);
}

} // namespace
} // namespace ferrolin
