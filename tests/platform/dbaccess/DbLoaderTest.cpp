// The bulk loaders against the real servers: batches with refused rows in them, values that the
// load formats reserve, exact numbers, 64-bit numbers, dates, PostgreSQL in text and binary COPY.
#include "DbTestBackend.h"

#include "platform/dbaccess/DbPostgresCopy.h"

namespace ferrolin::test {
namespace {

struct LoaderCase
{
    TDbKind Kind;
    bool TextMode;
};

void PrintTo(const LoaderCase &C, std::ostream *Out)
{
    *Out << DbKindName(C.Kind) << (C.TextMode ? "Text" : "Binary");
}

class DbLoaderTest : public testing::TestWithParam<LoaderCase>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_SERVER(info, DbServerFor(GetParam().Kind));
        Db = TDbConnection::Open(GetParam().Kind, LogonOf(*info));
        try {
            Db->ExecDirect(QStringLiteral("drop table dba_load"));
        } catch (const EDbError &) {
        }
        Db->ExecDirect(QStringLiteral("create table dba_load (id int not null primary key, n int not null, "
                                      "v varchar(20), d date, amount numeric(12,2), big bigint)"));
    }

    QStringList Rows()
    {
        QStringList Out;
        std::unique_ptr<TDbQuery> Q =
            Db->Query(QStringLiteral("select id, n, v, d, amount, big from dba_load order by id"));
        while (Q->Next()) {
            QStringList Cells;
            for (int I = 0; I < Q->ColumnCount(); ++I)
                Cells << (Q->IsNull(I) ? QStringLiteral("<null>") : Q->Text(I));
            Out << Cells.join(QLatin1Char('|'));
        }
        return Out;
    }

    std::unique_ptr<TDbConnection> Db;
};

TEST_P(DbLoaderTest, RefusedRowsAreReportedOnceAndTheRestIsWritten)
{
    const TDbKind Kind = GetParam().Kind;
    TDbLoaderOptions Options;
    Options.BatchRows = 4;
    Options.TextMode = GetParam().TextMode;
    std::unique_ptr<TDbLoader> Loader =
        Db->CreateLoader(QStringLiteral("dba_load"), {"id", "n", "v", "d", "amount", "big"}, Options);
    if (Kind == TDbKind::PostgreSQL) {
        EXPECT_EQ(static_cast<TPgCopyLoader &>(*Loader).Binary(), !GetParam().TextMode);
    }
    std::vector<std::pair<qint64, QString>> Failed;
    Loader->OnRowFailed = [&](qint64 Tag, const QString &Message) { Failed.emplace_back(Tag, Message); };
    const QString Reserved = QStringLiteral("a\tb\\c\nd \u00e9\u20ac");
    for (int Row = 1; Row <= 10; ++Row) {
        // Row 9 repeats the key of row 1; row 5 leaves a mandatory column empty; row 7 has a
        // number that is none (SQLite takes any text in a number column).
        Loader->SetText(0, QString::number(Row == 9 ? 1 : Row));
        if (Row == 5)
            Loader->SetNull(1);
        else if (Row == 7 && Kind != TDbKind::SQLite)
            Loader->SetText(1, QStringLiteral("abc"));
        else
            Loader->SetText(1, QString::number(Row * 10));
        Loader->SetText(2, Row == 2 ? Reserved : QStringLiteral("r%1").arg(Row));
        if (Row == 3) {
            Loader->SetNull(3);
            Loader->SetNull(4);
        } else {
            Loader->SetText(3, QStringLiteral("2024-01-%1 00:00:00.000").arg(Row, 2, 10, QLatin1Char('0')));
            Loader->SetText(4, QStringLiteral("1234567890.%1").arg(Row, 2, 10, QLatin1Char('0')));
        }
        Loader->SetText(5, Row == 4 ? QStringLiteral("9223372036854775807") : QStringLiteral("-1"));
        Loader->EndRow(Row);
    }
    Loader->Finish();

    std::vector<qint64> Tags;
    for (const auto &F : Failed) {
        Tags.push_back(F.first);
        EXPECT_FALSE(F.second.isEmpty());
    }
    std::sort(Tags.begin(), Tags.end());
    const std::vector<qint64> Expected =
        Kind == TDbKind::SQLite ? std::vector<qint64>{5, 9} : std::vector<qint64>{5, 7, 9};
    EXPECT_EQ(Tags, Expected);
    EXPECT_EQ(Loader->RowsFailed(), static_cast<qint64>(Expected.size()));
    EXPECT_EQ(Loader->RowsWritten(), 10 - static_cast<qint64>(Expected.size()));

    const QStringList Written = Rows();
    ASSERT_EQ(Written.size(), 10 - static_cast<qsizetype>(Expected.size()));
    const QString Date2 =
        Kind == TDbKind::SQLite ? QStringLiteral("2024-01-02 00:00:00.000") : QStringLiteral("2024-01-02");
    // SQLite keeps a numeric column's value as a floating-point number.
    const QString Amount2 =
        Kind == TDbKind::SQLite ? QStringLiteral("1234567890.02") : QStringLiteral("1234567890.02");
    EXPECT_EQ(Written[1], QStringLiteral("2|20|%1|%2|%3|-1").arg(Reserved, Date2, Amount2));
    EXPECT_EQ(Written[2], QStringLiteral("3|30|r3|<null>|<null>|-1"));
    EXPECT_TRUE(Written[3].endsWith(QLatin1String("|9223372036854775807"))) << Written[3].toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DbLoaderTest,
                         testing::Values(LoaderCase{TDbKind::PostgreSQL, true},
                                         LoaderCase{TDbKind::PostgreSQL, false},
                                         LoaderCase{TDbKind::MySql, true}, LoaderCase{TDbKind::SQLite, true},
                                         LoaderCase{TDbKind::Firebird, true}),
                         [](const testing::TestParamInfo<LoaderCase> &Info) {
                             return std::string(DbKindName(Info.param.Kind)) +
                                    (Info.param.TextMode ? "Text" : "Binary");
                         });

TEST(DbPgCopyBinary, NumericAndTimeValuesKeepEveryDigit)
{
    FERROLIN_REQUIRE_SERVER(pg, postgresServer());
    std::unique_ptr<TDbConnection> Db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(*pg));
    try {
        Db->ExecDirect(QStringLiteral("drop table dba_binary"));
    } catch (const EDbError &) {
    }
    Db->ExecDirect(QStringLiteral("create table dba_binary (k int, num numeric, ts timestamp, t time, "
                                  "b boolean, f float8, u uuid, j jsonb, raw bytea)"));
    TDbLoaderOptions Options;
    Options.TextMode = false;
    std::unique_ptr<TDbLoader> Loader = Db->CreateLoader(QStringLiteral("dba_binary"), {}, Options);
    ASSERT_TRUE(static_cast<TPgCopyLoader &>(*Loader).Binary());
    const QStringList Numbers = {"0",       "-0.0001", "123456789012345678901234567890.000000001",
                                 "10000",   "1e3",     "-99990000.5",
                                 "0.00001", "NaN"};
    for (int I = 0; I < Numbers.size(); ++I) {
        Loader->SetText(0, QString::number(I));
        Loader->SetText(1, Numbers[I]);
        Loader->SetText(2, QStringLiteral("2024-02-29 23:59:58.123456"));
        Loader->SetText(3, QStringLiteral("07:08:09.5"));
        Loader->SetText(4, I % 2 ? QStringLiteral("True") : QStringLiteral("f"));
        Loader->SetText(5, QStringLiteral("2.5"));
        Loader->SetText(6, QStringLiteral("{0E984725-C51C-4BF4-9960-E1C80E27ABA0}"));
        Loader->SetText(7, QStringLiteral("{\"a\": [1, 2]}"));
        Loader->SetText(8, QStringLiteral("\\x00ff"));
        Loader->EndRow(I);
    }
    Loader->Finish();
    EXPECT_EQ(Loader->RowsFailed(), 0);
    std::unique_ptr<TDbQuery> Q =
        Db->Query(QStringLiteral("select num::text, ts::text, t::text, b, f, u::text, "
                                 "j::text, raw from dba_binary order by k"));
    const QStringList Expected = {"0",       "-0.0001", "123456789012345678901234567890.000000001",
                                  "10000",   "1000",    "-99990000.5",
                                  "0.00001", "NaN"};
    for (int I = 0; I < Expected.size(); ++I) {
        ASSERT_TRUE(Q->Next());
        EXPECT_EQ(Q->Text(0), Expected[I]) << I;
        EXPECT_EQ(Q->Text(1), QStringLiteral("2024-02-29 23:59:58.123456"));
        EXPECT_EQ(Q->Text(2), QStringLiteral("07:08:09.5"));
        EXPECT_EQ(Q->Text(3), I % 2 ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(Q->Text(4), QStringLiteral("2.5"));
        EXPECT_EQ(Q->Text(5), QStringLiteral("0e984725-c51c-4bf4-9960-e1c80e27aba0"));
        EXPECT_EQ(Q->Text(6), QStringLiteral("{\"a\": [1, 2]}"));
        EXPECT_EQ(Q->Text(7), QStringLiteral("\\x00ff"));
    }
}

} // namespace
} // namespace ferrolin::test
