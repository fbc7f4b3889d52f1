// Values of every length and script through the writers' buffers, under AddressSanitizer and
// UndefinedBehaviorSanitizer: the bulk-copy buffers of the SQL Server writer (both prefix widths,
// growing many times), the Oracle writer's array binds and LOBs, and its direct-path cells, which
// the (sanitized) fake client reads in place when a block is converted.

#include "SqlServerWriterFixture.h"
#include "WriterDriver.h"
#include "platform/oracle/FakeOciClient.h"
#include "writers/OracleImporterDmUn.h"
#include "writers/SQLImporterDMUn.h"

#include <QRegularExpression>

using namespace ferrolin;
using test::TValue;

namespace {

// Texts from empty to long (at least Length UTF-16 units, never a surrogate pair cut), with
// characters of one to four UTF-8 bytes.
QString Text(int Row, int Length)
{
    // The last piece takes two UTF-16 units, the others one. The index follows the current size,
    // so the pieces take turns: Row 0 with Length 4 grows to 1, 2, 3 and then 5 units.
    static const QString pieces[] = {QStringLiteral("a"), QStringLiteral("é"), QStringLiteral("€"),
                                     QStringLiteral("𝄞")};
    QString text;
    while (text.size() < Length)
        text += pieces[(Row + text.size()) % 4];
    // The text ends one unit past Length when its last piece is the pair, so callers compare with
    // size() of the result, not with the length they asked for.
    return text;
}

class SanitizedBulkCopy : public test::SqlServerWriterTest
{};

TEST_F(SanitizedBulkCopy, ValuesLongerThanTheirFirstBufferArriveWhole)
{
    for (quint32 prefix : {8u, 4u}) {
        // Each pass counts exactly 40 BcpRow lines, so the rows of the pass before must not remain
        // in the log.
        call<void (*)()>("fake_odbc_reset")();
        BulkPrefixLength = prefix;
        TWriterConnection c = Config();
        c.TargetTable = QStringLiteral("dbo.T");
        TZELFieldDefs fields{Field(1, "NAME", zftWideString, 41, "NVARCHAR"),
                             Field(2, "STAMP", zftTimeStamp, 0, "DATETIMEOFFSET"),
                             Field(3, "DOC", zftWideString, 0, "NVARCHAR", fmtCalculation),
                             Field(4, "N", zftFloat, 1, "FLOAT")};
        fields[2].IsBlob = true;
        std::vector<std::vector<TValue>> rows;
        // The lengths rise with r, so space that fitted one row is too small for later ones: the
        // documents grow with the square, from nothing in row 0 to 76050 units in row 39, and the
        // stamps reach 117 fraction digits.
        for (int r = 0; r < 40; ++r)
            rows.push_back({{Text(r, r)},
                            {QStringLiteral("2024-03-05 07:08:09.") + QString(r * 3, QLatin1Char('9'))},
                            {Text(r, r * r * 50)},
                            {QStringLiteral("   %1.25   ").arg(r * 1000003)}});
        TSQLImporterDM w;
        w.SetConnection(c);
        const test::TLoadOutcome result = test::DriveLoad(w, fields, c.TargetTable, rows);
        ASSERT_TRUE(result.Finished) << result.FinishError.toStdString();
        ASSERT_EQ(result.Written, 40) << result.LogTexts("Error").join('\n').toStdString();
        const QStringList sent = callLog().split('\n').filter(QRegularExpression(QStringLiteral("^BcpRow")));
        // Asserted rather than expected, because sent is indexed up to 39 below.
        ASSERT_EQ(sent.size(), 40);
        for (int r = 13; r < 40; r += 13) {
            const QString name = Text(r, r);
            const QString doc = Text(r, r * r * 50);
            // The logged length is in bytes, two for each UTF-16 unit: the 13 units of row 13 give
            // 26. The closing space makes a value with extra characters at its end fail.
            EXPECT_TRUE(sent[r].contains(QStringLiteral("1=239:%1:%2 ").arg(name.size() * 2).arg(name))) << r;
            EXPECT_TRUE(sent[r].contains(QStringLiteral("3=99:%1:%2 ").arg(doc.size() * 2).arg(doc))) << r;
            // The blanks around the number must be gone, and the length counts the digits plus
            // ".25": row 13 gives 13000039.25 with length 11.
            EXPECT_TRUE(sent[r].endsWith(QStringLiteral("4=47:%1:%2.25")
                                             .arg(QString::number(r * 1000003).size() + 3)
                                             .arg(r * 1000003)))
                << sent[r].right(40).toStdString();
        }
    }
}

class SanitizedOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Fake.table("SCOTT.T(ID NUMBER(9) PRIMARY KEY, NAME NVARCHAR2(400), BORN TIMESTAMP(3), DOC CLOB)");
    }

    // Cells stand in the table's column order whether mapped or not, and a row may be shorter than
    // the table. Columns missing from Mapped are expected to stay null.
    test::TLoadOutcome Load(bool DirectPath, int BatchSize, const QStringList &Mapped,
                            const std::vector<std::vector<TValue>> &Rows)
    {
        TWriterConnection c;
        c.ConnectionType = dtOracle;
        c.Logon.Server = QStringLiteral("ORCL");
        c.Logon.UserName = QStringLiteral("scott");
        c.Logon.Password = QStringLiteral("tiger");
        c.TargetTable = QStringLiteral("SCOTT.T");
        c.USEDpl = DirectPath;
        c.BatchSize = BatchSize;
        TOracleImporterDm w;
        w.SetConnection(c);
        TZELFieldDefs fields = w.GetFieldsForTable(c.TargetTable);
        for (TZELFieldDef &f : fields)
            f.MappingType = Mapped.contains(f.FieldName) ? fmtMappedTo : fmtNotMapped;
        return test::DriveLoad(w, fields, c.TargetTable, Rows);
    }

    test::FakeOciClient Fake;
};

TEST_F(SanitizedOracle, DirectPathCellsStayInPlaceUntilTheirBlockIsLoaded)
{
    Fake.dirPathRows(7);
    std::vector<std::vector<TValue>> rows;
    QStringList expected;
    for (int r = 1; r <= 50; ++r) {
        // The lengths jump instead of rising, 185 asked for in row 5 and 22 in row 6, so a cell
        // that took a neighbour's text or length shows in the comparison.
        const QString name = Text(r, (r * 37) % 200);
        rows.push_back({{QString::number(r)}, {name}, {"2024-03-05 07:08:09.045"}});
        expected << QStringLiteral("%1|%2|2024-03-05 07:08:09.045|<null>")
                        .arg(r)
                        .arg(name.isEmpty() ? "<null>" : name);
    }
    const test::TLoadOutcome result = Load(true, 1000, {"ID", "NAME", "BORN"}, rows);
    ASSERT_TRUE(result.Finished) << result.FinishError.toStdString();
    EXPECT_EQ(result.Written, 50) << result.LogTexts("Error").join('\n').toStdString();
    EXPECT_EQ(Fake.rows("SCOTT.T"), expected);
}

TEST_F(SanitizedOracle, ArrayBindsAndLobsOfEveryLength)
{
    std::vector<std::vector<TValue>> rows;
    for (int r = 1; r <= 30; ++r)
        rows.push_back({{QString::number(r)}, {Text(r, r * 13)}, {}, {Text(r, r * r * 90)}});
    const test::TLoadOutcome arrays = Load(false, 8, {"ID", "NAME"}, rows);
    ASSERT_TRUE(arrays.Finished) << arrays.FinishError.toStdString();
    EXPECT_EQ(arrays.Written, 30);
    // value() yields an empty text for an absent row, so a short table fails here instead of being
    // indexed past its end. The name has 391 units, not 390, as it ends in a pair.
    EXPECT_EQ(Fake.rows("SCOTT.T").value(29), QStringLiteral("30|%1|<null>|<null>").arg(Text(30, 390)));

    // The second load brings IDs 1 to 30 again and ID is the primary key, so the table must start
    // empty.
    Fake.table("SCOTT.T(ID NUMBER(9) PRIMARY KEY, NAME NVARCHAR2(400), BORN TIMESTAMP(3), DOC CLOB)");
    const test::TLoadOutcome lobs = Load(false, 8, {"ID", "DOC"}, rows);
    ASSERT_TRUE(lobs.Finished) << lobs.FinishError.toStdString();
    EXPECT_EQ(lobs.Written, 30);
    EXPECT_EQ(Fake.rows("SCOTT.T").value(29), QStringLiteral("30|<null>|<null>|%1").arg(Text(30, 81000)));
    // Both writers are destroyed by now, so a LOB still open was left behind by its load.
    EXPECT_EQ(Fake.openLobs(), 0);
}

} // namespace
