// The bulk loaders against the real servers: batches with refused rows in them, values that the
// load formats reserve, exact numbers, 64-bit numbers, dates, PostgreSQL in text and binary COPY, a
// COPY the server refuses to start, a Firebird commit the server refuses.
#include "support/TestBackends.h"

#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbMariaDbLoader.h"
#include "platform/dbaccess/DbPostgresCopy.h"
#include "platform/dbaccess/DbSqlite.h"
#include "support/QStringPrinter.h"

#include <atomic>
#include <chrono>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

#include <sqlite3.h>

namespace ferrolin::test {
namespace {

struct LoaderCase
{
    TDbKind Kind;
    bool TextMode;
    // The connections asked for (TDbLoaderOptions::Lanes); 0 for the default.
    int Lanes = 0;
};

std::string LoaderCaseName(const LoaderCase &C)
{
    return std::string(backendName(nativeBackend(C.Kind))) + (C.TextMode ? "Text" : "Binary") +
           (C.Lanes > 0 ? std::to_string(C.Lanes) + "Lanes" : std::string());
}

void PrintTo(const LoaderCase &C, std::ostream *Out)
{
    *Out << LoaderCaseName(C);
}

class DbLoaderTest : public testing::TestWithParam<LoaderCase>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(backend, nativeBackend(GetParam().Kind));
        Db = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
        try {
            Db->ExecDirect(QStringLiteral("drop table ") + Table);
        } catch (const EDbError &) {
        }
        Db->ExecDirect(QStringLiteral("create table %1 (id int not null primary key, n int not null, "
                                      "v varchar(20), d date, amount numeric(12,2), big bigint)")
                           .arg(Table));
    }

    QStringList Rows()
    {
        QStringList out;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id, n, v, d, amount, big from %1 order by id").arg(Table));
        while (q->Next()) {
            QStringList cells;
            for (int i = 0; i < q->ColumnCount(); ++i)
                cells << (q->IsNull(i) ? QStringLiteral("<null>") : q->Text(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<TDbConnection> Db;
    QString Table = TestTable("dba_load");
};

TEST_P(DbLoaderTest, RefusedRowsAreReportedOnceAndTheRestIsWritten)
{
    const TDbKind kind = GetParam().Kind;
    TDbLoaderOptions options;
    options.BatchRows = 4;
    options.TextMode = GetParam().TextMode;
    options.Lanes = GetParam().Lanes;
    std::unique_ptr<TDbLoader> loader =
        Db->CreateLoader(Table, {"id", "n", "v", "d", "amount", "big"}, options);
    if (kind == TDbKind::PostgreSQL) {
        EXPECT_EQ(static_cast<TPgCopyLoader &>(*loader).Binary(), !GetParam().TextMode);
    }
    std::vector<std::pair<qint64, QString>> failed;
    loader->OnRowFailed = [&](qint64 Tag, const QString &Message) { failed.emplace_back(Tag, Message); };
    const QString reserved = QStringLiteral("a\tb\\c\nd \u00e9\u20ac");
    for (int row = 1; row <= 10; ++row) {
        // Row 9 repeats the key of row 1; row 5 leaves a mandatory column empty; row 7 has a
        // number that is none (SQLite takes any text in a number column).
        loader->SetText(0, QString::number(row == 9 ? 1 : row));
        if (row == 5)
            loader->SetNull(1);
        else if (row == 7 && kind != TDbKind::SQLite)
            loader->SetText(1, QStringLiteral("abc"));
        else
            loader->SetText(1, QString::number(row * 10));
        loader->SetText(2, row == 2 ? reserved : QStringLiteral("r%1").arg(row));
        if (row == 3) {
            loader->SetNull(3);
            loader->SetNull(4);
        } else {
            loader->SetText(3, QStringLiteral("2024-01-%1 00:00:00.000").arg(row, 2, 10, QLatin1Char('0')));
            loader->SetText(4, QStringLiteral("1234567890.%1").arg(row, 2, 10, QLatin1Char('0')));
        }
        loader->SetText(5, row == 4 ? QStringLiteral("9223372036854775807") : QStringLiteral("-1"));
        loader->EndRow(row);
    }
    loader->Finish();
    if (kind == TDbKind::PostgreSQL) {
        EXPECT_EQ(static_cast<TPgCopyLoader &>(*loader).Lanes(), GetParam().Lanes);
    }

    std::vector<qint64> tags;
    for (const auto &f : failed) {
        tags.push_back(f.first);
        EXPECT_FALSE(f.second.isEmpty());
    }
    std::sort(tags.begin(), tags.end());
    const std::vector<qint64> expected =
        kind == TDbKind::SQLite ? std::vector<qint64>{5, 9} : std::vector<qint64>{5, 7, 9};
    EXPECT_EQ(tags, expected);
    EXPECT_EQ(loader->RowsFailed(), static_cast<qint64>(expected.size()));
    EXPECT_EQ(loader->RowsWritten(), 10 - static_cast<qint64>(expected.size()));

    const QStringList written = Rows();
    ASSERT_EQ(written.size(), 10 - static_cast<qsizetype>(expected.size()));
    const QString date2 =
        kind == TDbKind::SQLite ? QStringLiteral("2024-01-02 00:00:00.000") : QStringLiteral("2024-01-02");
    // SQLite keeps a numeric column's value as a floating-point number.
    const QString amount2 =
        kind == TDbKind::SQLite ? QStringLiteral("1234567890.02") : QStringLiteral("1234567890.02");
    EXPECT_EQ(written[1], QStringLiteral("2|20|%1|%2|%3|-1").arg(reserved, date2, amount2));
    EXPECT_EQ(written[2], QStringLiteral("3|30|r3|<null>|<null>|-1"));
    EXPECT_TRUE(written[3].endsWith(QLatin1String("|9223372036854775807"))) << written[3].toStdString();
    if (kind == TDbKind::MySql && GetParam().Lanes > 0) {
        EXPECT_EQ(static_cast<TMariaDbLoader &>(*loader).Lanes(), GetParam().Lanes);
    }
}

// A load whose rows are mostly refused (their keys are in the table already, as when a load that
// broke off runs again), in batches larger than the pieces that run row by row: each row keeps its
// own verdict and the server's message, in the order of the rows, and values the load formats
// reserve arrive whole. A too long value and a missing mandatory value are refused too.
TEST_P(DbLoaderTest, RowsMostlyRefusedKeepTheirOwnVerdicts)
{
    const TDbKind kind = GetParam().Kind;
    constexpr int Present = 500, Count = 700, TooLong = 603, Missing = 650;
    const QString reserved = QStringLiteral("a\tb\\c\nd \u00e9\u20ac");
    const auto value = [&](int Id) { return Id % 50 == 0 ? reserved : QStringLiteral("v%1").arg(Id); };
    std::unique_ptr<TDbLoader> first = Db->CreateLoader(Table, {"id", "n", "v"}, TDbLoaderOptions());
    for (int id = 1; id <= Present; ++id) {
        if (id % 9 == 0)
            continue;
        first->SetText(0, QString::number(id));
        first->SetText(1, QStringLiteral("0"));
        first->SetText(2, QStringLiteral("before"));
        first->EndRow(id);
    }
    first->Finish();
    first.reset();

    TDbLoaderOptions options;
    options.BatchRows = 300;
    options.TextMode = GetParam().TextMode;
    options.Lanes = GetParam().Lanes;
    std::unique_ptr<TDbLoader> loader = Db->CreateLoader(Table, {"id", "n", "v"}, options);
    std::vector<qint64> failed;
    loader->OnRowFailed = [&](qint64 Tag, const QString &Message) {
        failed.push_back(Tag);
        const bool duplicate = Message.contains(QLatin1String("duplicate key value")) ||
                               Message.contains(QLatin1String("Duplicate entry")) ||
                               Message.contains(QLatin1String("UNIQUE constraint failed")) ||
                               Message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"));
        EXPECT_EQ(duplicate, Tag <= Present) << Tag << ": " << Message.toStdString();
        EXPECT_FALSE(Message.isEmpty());
    };
    for (int id = 1; id <= Count; ++id) {
        loader->SetText(0, QString::number(id));
        if (id == Missing)
            loader->SetNull(1);
        else
            loader->SetText(1, QString::number(id));
        loader->SetText(2, id == TooLong ? QString(25, QLatin1Char('x')) : value(id));
        loader->EndRow(id);
    }
    loader->Finish();

    std::vector<qint64> refused;
    QStringList expected;
    for (int id = 1; id <= Count; ++id) {
        const bool before = id <= Present && id % 9 != 0;
        // SQLite keeps a text of any length.
        if (before || id == Missing || (id == TooLong && kind != TDbKind::SQLite))
            refused.push_back(id);
        if (before)
            expected << QStringLiteral("%1|0|before|<null>|<null>|<null>").arg(id);
        else if (refused.empty() || refused.back() != id)
            expected << QStringLiteral("%1|%1|%2|<null>|<null>|<null>")
                            .arg(id)
                            .arg(id == TooLong ? QString(25, QLatin1Char('x')) : value(id));
    }
    EXPECT_EQ(failed, refused);
    EXPECT_EQ(loader->RowsFailed(), qint64(refused.size()));
    EXPECT_EQ(loader->RowsWritten(), Count - qint64(refused.size()));
    EXPECT_EQ(loader->PendingRows(), 0);
    EXPECT_EQ(Rows(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, DbLoaderTest,
    testing::Values(LoaderCase{TDbKind::PostgreSQL, true, 1}, LoaderCase{TDbKind::PostgreSQL, true, 3},
                    LoaderCase{TDbKind::PostgreSQL, false, 1}, LoaderCase{TDbKind::PostgreSQL, false, 3},
                    LoaderCase{TDbKind::MySql, true, 1}, LoaderCase{TDbKind::MySql, true, 3},
                    LoaderCase{TDbKind::SQLite, true}, LoaderCase{TDbKind::Firebird, true}),
    [](const testing::TestParamInfo<LoaderCase> &Info) { return LoaderCaseName(Info.param); });

TEST(DbPgCopyBinary, NumericAndTimeValuesKeepEveryDigit)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(pg.Kind, LogonOf(pg.Server));
    try {
        db->ExecDirect(QStringLiteral("drop table dba_binary"));
    } catch (const EDbError &) {
    }
    db->ExecDirect(QStringLiteral("create table dba_binary (k int, num numeric, ts timestamp, t time, "
                                  "b boolean, f float8, u uuid, j jsonb, raw bytea)"));
    TDbLoaderOptions options;
    options.TextMode = false;
    std::unique_ptr<TDbLoader> loader = db->CreateLoader(QStringLiteral("dba_binary"), {}, options);
    ASSERT_TRUE(static_cast<TPgCopyLoader &>(*loader).Binary());
    const QStringList numbers = {"0",       "-0.0001", "123456789012345678901234567890.000000001",
                                 "10000",   "1e3",     "-99990000.5",
                                 "0.00001", "NaN"};
    for (int i = 0; i < numbers.size(); ++i) {
        loader->SetText(0, QString::number(i));
        loader->SetText(1, numbers[i]);
        loader->SetText(2, QStringLiteral("2024-02-29 23:59:58.123456"));
        loader->SetText(3, QStringLiteral("07:08:09.5"));
        loader->SetText(4, i % 2 ? QStringLiteral("True") : QStringLiteral("f"));
        loader->SetText(5, QStringLiteral("2.5"));
        loader->SetText(6, QStringLiteral("{0E984725-C51C-4BF4-9960-E1C80E27ABA0}"));
        loader->SetText(7, QStringLiteral("{\"a\": [1, 2]}"));
        loader->SetText(8, QStringLiteral("\\x00ff"));
        loader->EndRow(i);
    }
    loader->Finish();
    EXPECT_EQ(loader->RowsFailed(), 0);
    std::unique_ptr<TDbQuery> q =
        db->Query(QStringLiteral("select num::text, ts::text, t::text, b, f, u::text, "
                                 "j::text, raw from dba_binary order by k"));
    const QStringList expected = {"0",       "-0.0001", "123456789012345678901234567890.000000001",
                                  "10000",   "1000",    "-99990000.5",
                                  "0.00001", "NaN"};
    for (int i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(q->Next());
        EXPECT_EQ(q->Text(0), expected[i]) << i;
        EXPECT_EQ(q->Text(1), QStringLiteral("2024-02-29 23:59:58.123456"));
        EXPECT_EQ(q->Text(2), QStringLiteral("07:08:09.5"));
        EXPECT_EQ(q->Text(3), i % 2 ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(q->Text(4), QStringLiteral("2.5"));
        EXPECT_EQ(q->Text(5), QStringLiteral("0e984725-c51c-4bf4-9960-e1c80e27aba0"));
        EXPECT_EQ(q->Text(6), QStringLiteral("{\"a\": [1, 2]}"));
        EXPECT_EQ(q->Text(7), QStringLiteral("\\x00ff"));
    }
}

// A date handed as its parts goes as the day number the lane reads from its text: the same rows
// and the same refusals as the texts of the same dates.
TEST(DbPgCopyBinary, DatesFromTheirPartsLoadAsTheirTexts)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(pg.Kind, LogonOf(pg.Server));
    const auto ts = [](int Y, int M, int D) {
        TSQLTimeStamp t;
        t.Year = quint16(Y);
        t.Month = quint16(M);
        t.Day = quint16(D);
        return t;
    };
    const TSQLTimeStamp dates[] = {ts(2024, 2, 29),  ts(1, 1, 1),     ts(9999, 12, 31), ts(2000, 1, 1),
                                   ts(1999, 12, 31), ts(2023, 2, 29), ts(2023, 13, 1),  ts(0, 1, 1),
                                   ts(10000, 1, 1),  ts(1900, 2, 29), ts(2023, 4, 0)};
    std::map<QString, QStringList> loaded;
    std::map<QString, std::vector<std::pair<qint64, QString>>> refused;
    for (const QString &table : {QStringLiteral("dba_date_parts"), QStringLiteral("dba_date_texts")}) {
        db->ExecDirect(QStringLiteral("drop table if exists %1").arg(table));
        db->ExecDirect(QStringLiteral("create table %1 (k int, d date)").arg(table));
        TDbLoaderOptions options;
        options.TextMode = false;
        std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, options);
        ASSERT_TRUE(static_cast<TPgCopyLoader &>(*loader).Binary());
        loader->OnRowFailed = [&, table](qint64 Tag, const QString &Message) {
            refused[table].emplace_back(Tag, Message);
        };
        for (int i = 0; i < int(std::size(dates)); ++i) {
            loader->SetText(0, QString::number(i));
            if (table == QLatin1String("dba_date_parts")) {
                loader->SetDate(1, dates[i]);
            } else {
                QChar text[TimeStampTextRoom];
                loader->SetText(1, QStringView(text, TimeStampText(dates[i], TTimeStampForm::Date, text)));
            }
            loader->EndRow(i);
        }
        loader->Finish();
        std::unique_ptr<TDbQuery> q =
            db->Query(QStringLiteral("select k, d::text from %1 order by k").arg(table));
        while (q->Next())
            loaded[table] << q->Text(0) + QLatin1Char(' ') + q->Text(1);
    }
    EXPECT_EQ(loaded["dba_date_parts"], loaded["dba_date_texts"]);
    EXPECT_EQ(loaded["dba_date_parts"].size(), 6)
        << loaded["dba_date_parts"].join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(refused["dba_date_parts"], refused["dba_date_texts"]);
}

// PostgreSQL: the server refuses to start a batch's COPY (a lock it waits for longer than the
// session allows) and the connection stays: the load goes on, and every row is sent once, the rows
// of the refused start with the next batch.
TEST(DbPgCopy, ARefusedStartSendsEachRowOnceWhenTheLoadGoesOn)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(pg.Kind, LogonOf(pg.Server));
    std::unique_ptr<TDbConnection> locker = TDbConnection::Open(pg.Kind, LogonOf(pg.Server));
    const QString table = TestTable("dba_pgstart");
    for (const bool textMode : {true, false}) {
        SCOPED_TRACE(textMode ? "text" : "binary");
        try {
            db->ExecDirect(QStringLiteral("drop table ") + table);
        } catch (const EDbError &) {
        }
        db->ExecDirect(
            QStringLiteral("create table %1 (id int not null primary key, v varchar(20))").arg(table));
        TDbLoaderOptions options;
        options.BatchRows = 3;
        options.TextMode = textMode;
        // The lock wait ends on the loader's own connection.
        options.Lanes = 1;
        std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, options);
        ASSERT_EQ(static_cast<TPgCopyLoader &>(*loader).Binary(), !textMode);
        const auto endRow = [&](int Row) {
            loader->SetText(0, QString::number(Row));
            loader->SetText(1, QStringLiteral("v%1").arg(Row));
            loader->EndRow(Row);
        };
        locker->StartTransaction();
        locker->ExecDirect(QStringLiteral("lock table %1 in access exclusive mode").arg(table));
        db->ExecDirect(QStringLiteral("set lock_timeout = 100"));
        endRow(1);
        endRow(2);
        endRow(3);
        // The batch runs while the next is built: its failure comes with the next call.
        EXPECT_THROW(loader->Finish(), EDbError);
        EXPECT_TRUE(db->Alive());
        EXPECT_EQ(loader->PendingRows(), 3);
        locker->Rollback();
        db->ExecDirect(QStringLiteral("set lock_timeout = 0"));
        for (int row = 4; row <= 7; ++row)
            endRow(row);
        loader->Finish();
        EXPECT_EQ(loader->RowsWritten(), 7);
        EXPECT_EQ(loader->RowsFailed(), 0);
        EXPECT_EQ(loader->PendingRows(), 0);
        QStringList rows;
        std::unique_ptr<TDbQuery> q =
            db->Query(QStringLiteral("select id, v from %1 order by id").arg(table));
        while (q->Next())
            rows << q->Text(0) + QLatin1Char(' ') + q->Text(1);
        EXPECT_EQ(rows, (QStringList{"1 v1", "2 v2", "3 v3", "4 v4", "5 v5", "6 v6", "7 v7"}));
    }
}

// PostgreSQL: the rows of a refused batch that run again row by row are written as its COPY writes
// them: an identity column takes the values given, and a rule for inserts (which a COPY does not
// follow) leaves no row out; a value with a zero byte is refused as the COPY refuses it.
TEST(DbPgCopy, RowsRunAgainAreWrittenAsTheCopyWritesThem)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(pg.Kind, LogonOf(pg.Server));
    const QString table = TestTable("dba_pgagain");
    const QString tables[] = {
        QStringLiteral("create table %1 (id int generated always as identity primary key, n int not null, "
                       "v text)"),
        QStringLiteral("create table %1 (id int primary key, n int not null, v text); create rule %1_skip as "
                       "on insert to %1 where new.n < 0 do instead nothing")};
    for (const QString &create : tables) {
        for (const bool textMode : {true, false}) {
            SCOPED_TRACE((create.contains(QLatin1String("rule")) ? "rule " : "identity ") +
                         std::string(textMode ? "text" : "binary"));
            db->ExecDirect(QStringLiteral("drop table if exists ") + table);
            db->ExecDirect(create.arg(table));
            TDbLoaderOptions options;
            options.BatchRows = 40;
            options.TextMode = textMode;
            options.Lanes = 1;
            std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {"id", "n", "v"}, options);
            std::vector<qint64> failed;
            loader->OnRowFailed = [&](qint64 Tag, const QString &) { failed.push_back(Tag); };
            QStringList expected;
            for (int row = 1; row <= 40; ++row) {
                const int n = row % 2 ? -row : row;
                loader->SetText(0, QString::number(row));
                if (row == 20)
                    loader->SetNull(1);
                else
                    loader->SetText(1, QString::number(n));
                loader->SetText(2, row == 30 ? QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                             : QStringLiteral("v%1").arg(row));
                loader->EndRow(row);
                if (row != 20 && row != 30)
                    expected << QStringLiteral("%1 %2 v%1").arg(row).arg(n);
            }
            loader->Finish();
            EXPECT_EQ(failed, (std::vector<qint64>{20, 30}));
            EXPECT_EQ(loader->RowsWritten(), 38);
            QStringList rows;
            std::unique_ptr<TDbQuery> q =
                db->Query(QStringLiteral("select id, n, v from %1 order by id").arg(table));
            while (q->Next())
                rows << q->Text(0) + QLatin1Char(' ') + q->Text(1) + QLatin1Char(' ') + q->Text(2);
            EXPECT_EQ(rows, expected);
        }
    }
    db->ExecDirect(QStringLiteral("drop table ") + table);
}

// MariaDB: the rows of a refused batch that run again row by row, on a session that takes values
// it has to change with a warning (no strict mode): a row changed so is left out with the
// warnings, the others are written.
TEST(DbMariaDbLoader, RowsRunAgainLeaveOutTheRowsTheServerChanges)
{
    FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(my.Kind, LogonOf(my.Server));
    const QString table = TestTable("dba_mywarn");
    db->ExecDirect(QStringLiteral("drop table if exists ") + table);
    db->ExecDirect(
        QStringLiteral("create table %1 (id int primary key, n int, v varchar(5)) engine=innodb").arg(table));
    db->ExecDirect(QStringLiteral("insert into %1 values (7, 0, 'old')").arg(table));
    db->ExecDirect(QStringLiteral("set session sql_mode = ''"));
    TDbLoaderOptions options;
    options.BatchRows = 20;
    options.Lanes = 1;
    std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {"id", "n", "v"}, options);
    std::map<qint64, QString> failed;
    loader->OnRowFailed = [&](qint64 Tag, const QString &Message) { failed[Tag] = Message; };
    for (int row = 1; row <= 20; ++row) {
        loader->SetText(0, QString::number(row));
        loader->SetText(1, row == 12 ? QStringLiteral("x") : QString::number(row));
        loader->SetText(2, row == 15 ? QStringLiteral("too long") : QStringLiteral("v%1").arg(row));
        loader->EndRow(row);
    }
    loader->Finish();
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_TRUE(failed[7].startsWith(QLatin1String("Duplicate entry '7'"))) << failed[7].toStdString();
    EXPECT_TRUE(failed[12].startsWith(QLatin1String("Warning: Incorrect integer value: 'x'")))
        << failed[12].toStdString();
    EXPECT_EQ(failed[15], QStringLiteral("Warning: Data truncated for column 'v' at row 1"));
    EXPECT_EQ(loader->RowsWritten(), 17);
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select count(*), sum(id) from %1").arg(table));
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("18"));
    EXPECT_EQ(q->Text(1), QString::number(210 - 12 - 15));
    q.reset();
    db->ExecDirect(QStringLiteral("drop table ") + table);
}

// MariaDB loads on one connection and on three at once (lanes), batches of few rows into a table
// keyed by id, loaded through a connection of the loader's own.
class DbMariaDbLoaderTest : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
        Server = my.Server;
        Db = TDbConnection::Open(my.Kind, LogonOf(Server));
        Owner = TDbConnection::Open(my.Kind, LogonOf(Server));
        Db->ExecDirect(QStringLiteral("drop table if exists ") + Table);
        Db->ExecDirect(
            QStringLiteral("create table %1 (id int not null primary key, n int not null, v varchar(20))")
                .arg(Table));
    }

    void StartLoad(int BatchRows)
    {
        TDbLoaderOptions options;
        options.BatchRows = BatchRows;
        options.Lanes = GetParam();
        Loader = Owner->CreateLoader(Table, {"id", "n", "v"}, options);
        Loader->OnRowFailed = [this](qint64 Tag, const QString &Message) {
            EXPECT_FALSE(Message.isEmpty());
            Failed.push_back(Tag);
        };
    }
    void EndRow(int Id, const QString &N, const QString &V)
    {
        Loader->SetText(0, QString::number(Id));
        Loader->SetText(1, N);
        Loader->SetText(2, V);
        Loader->EndRow(++Tag);
    }
    // Finishes the load: Refused are the tags of the rows refused, Expected the table's rows (Rows),
    // and the load ran on the lanes asked for.
    void ExpectLoaded(const std::vector<qint64> &Refused, const QStringList &Expected)
    {
        Loader->Finish();
        std::sort(Failed.begin(), Failed.end());
        EXPECT_EQ(Failed, Refused);
        EXPECT_EQ(Loader->RowsWritten(), Expected.size());
        EXPECT_EQ(Loader->PendingRows(), 0);
        EXPECT_EQ(Rows(), Expected);
        EXPECT_EQ(static_cast<TMariaDbLoader &>(*Loader).Lanes(), GetParam());
    }
    // "id v" of every row, by id.
    QStringList Rows()
    {
        QStringList rows;
        std::unique_ptr<TDbQuery> q =
            Db->Query(QStringLiteral("select id, v from %1 order by id").arg(Table));
        while (q->Next())
            rows << q->Text(0) + QLatin1Char(' ') + q->Text(1);
        return rows;
    }

    ServerInfo Server;
    std::unique_ptr<TDbConnection> Db;
    std::unique_ptr<TDbConnection> Owner;
    QString Table = TestTable("dba_myload");
    std::unique_ptr<TDbLoader> Loader;
    qint64 Tag = 0;
    std::vector<qint64> Failed;
};

// A batch narrowed for a refused row keeps the batches after it waiting, so each of its rows still
// comes before the later rows with its key (here every other batch repeats the key of the batch
// before, whose other row is refused).
TEST_P(DbMariaDbLoaderTest, ARowOfANarrowedBatchComesBeforeTheLaterRowsWithItsKey)
{
    StartLoad(2);
    std::vector<qint64> refused;
    QStringList expected;
    for (int b = 0; b < 40; b += 2) {
        EndRow(b * 10, QStringLiteral("1"), QStringLiteral("first"));
        expected << QStringLiteral("%1 first").arg(b * 10);
        EndRow(b * 10 + 1, QStringLiteral("abc"), QStringLiteral("refused"));
        refused.push_back(Tag);
        EndRow(b * 10, QStringLiteral("2"), QStringLiteral("later"));
        refused.push_back(Tag);
        EndRow(b * 10 + 10, QStringLiteral("3"), QStringLiteral("other"));
        expected << QStringLiteral("%1 other").arg(b * 10 + 10);
    }
    ExpectLoaded(refused, expected);
}

// Each batch repeats the key of the batch before it, which runs at the same time on another lane:
// the later row is the one refused, whichever of the two reached the server first.
TEST_P(DbMariaDbLoaderTest, AKeyOfAnEarlierBatchIsRefusedInTheLaterOne)
{
    StartLoad(2);
    std::vector<qint64> refused;
    QStringList expected;
    for (int b = 0; b < 30; ++b) {
        if (b > 0) {
            EndRow(b - 1, QStringLiteral("2"), QStringLiteral("later %1").arg(b));
            refused.push_back(Tag);
        }
        EndRow(b, QStringLiteral("1"), QStringLiteral("first %1").arg(b));
        expected << QStringLiteral("%1 first %1").arg(b);
    }
    ExpectLoaded(refused, expected);
}

TEST_P(DbMariaDbLoaderTest, ARefusedRowOfTheMiddleBatchIsTheOnlyOneLeftOut)
{
    StartLoad(4);
    QStringList expected;
    for (int id = 1; id <= 12; ++id) {
        EndRow(id, id == 6 ? QStringLiteral("abc") : QStringLiteral("1"), QStringLiteral("v%1").arg(id));
        if (id != 6)
            expected << QStringLiteral("%1 v%1").arg(id);
    }
    ExpectLoaded({6}, expected);
}

// A row of another session, its transaction open, holds the key of the sixth batch's first row:
// that batch waits in the server until its connection is killed. The rows of the batches not
// committed stay pending, none is counted written or refused.
TEST_P(DbMariaDbLoaderTest, AConnectionLostMidwayLeavesTheRowsNotCommittedPending)
{
    const std::unique_ptr<TDbConnection> holder = TDbConnection::Open(TDbKind::MySql, LogonOf(Server));
    holder->StartTransaction();
    holder->ExecDirect(QStringLiteral("insert into %1 (id, n, v) values (11, 0, 'held')").arg(Table));
    std::atomic<bool> killed = false;
    std::atomic<bool> loaded = false;
    std::thread killer([&] {
        const std::unique_ptr<TDbConnection> admin = TDbConnection::Open(TDbKind::MySql, LogonOf(Server));
        while (!killed && !loaded) {
            QString waiting;
            {
                std::unique_ptr<TDbQuery> q =
                    admin->Query(QStringLiteral("select id from information_schema.processlist where info "
                                                "like ? and time_ms > 300"),
                                 {QStringLiteral("LOAD DATA % INTO TABLE %1 %").arg(Table)});
                if (q->Next())
                    waiting = q->Text(0);
            }
            if (waiting.isEmpty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            admin->ExecDirect(QStringLiteral("kill connection ") + waiting);
            killed = true;
        }
    });
    StartLoad(2);
    bool raised = false;
    try {
        for (int id = 1; id <= 20; ++id)
            EndRow(id, QStringLiteral("1"), QStringLiteral("v"));
        Loader->Finish();
    } catch (const EZelError &) {
        raised = true;
    }
    loaded = true;
    killer.join();
    holder->Rollback();
    EXPECT_TRUE(killed);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(Failed.empty());
    EXPECT_LE(Loader->RowsWritten(), 10);
    EXPECT_EQ(Loader->RowsWritten() + Loader->PendingRows(), Tag);
    EXPECT_EQ(Rows().size(), Loader->RowsWritten());
}

INSTANTIATE_TEST_SUITE_P(Lanes, DbMariaDbLoaderTest, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int> &Info) {
                             return "Lanes" + std::to_string(Info.param);
                         });

// MariaDB into a table without a key, on one connection: each batch goes to the server while it
// is filled, in pieces, and a pause of the rows ends the statement (the next takes them up); each
// row keeps its own verdict, the batch's rows count once it is committed.
class DbMariaDbStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
        Server = my.Server;
        Db = TDbConnection::Open(my.Kind, LogonOf(Server));
        Db->ExecDirect(QStringLiteral("drop table if exists ") + Table);
        // n is a decimal, a type whose values go as text only: the batches go while they fill.
        Db->ExecDirect(
            QStringLiteral("create table %1 (id int not null, n decimal(12) not null, v varchar(600))")
                .arg(Table));
        // What a load has sent and not committed yet is seen.
        Db->ExecDirect(QStringLiteral("set session transaction isolation level read uncommitted"));
    }

    void StartLoad(int BatchRows)
    {
        Owner = TDbConnection::Open(TDbKind::MySql, LogonOf(Server));
        TDbLoaderOptions options;
        options.BatchRows = BatchRows;
        options.Lanes = 3;
        this->BatchRows = BatchRows;
        Loader = Owner->CreateLoader(Table, {"id", "n", "v"}, options);
        Loader->OnRowFailed = [this](qint64 Tag, const QString &Message) {
            EXPECT_FALSE(Message.isEmpty());
            Failed.push_back(Tag);
        };
    }
    // Rows of some 500 bytes: a batch of a few hundred goes in several pieces.
    void EndRow(bool Refused = false)
    {
        ++Id;
        Loader->SetText(0, QString::number(Id));
        Loader->SetText(1, Refused ? QStringLiteral("abc") : QString::number(Id));
        Loader->SetText(2, QStringLiteral("%1 ").arg(Id) + QString(500, QLatin1Char('v')));
        Loader->EndRow(Id);
    }
    // Ends rows, up to row Last, until the server holds a row of the batch being filled, not yet
    // committed: the batch goes while it is filled.
    bool EndRowsUntilLoading(int Last)
    {
        const int first = Id / BatchRows * BatchRows + 1;
        while (Id < Last) {
            EndRow();
            std::unique_ptr<TDbQuery> q = Db->Query(
                QStringLiteral("select count(*) from %1 where id >= ?").arg(Table), {QString::number(first)});
            if (q->Next() && q->Text(0) != QLatin1String("0"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    QString Summary()
    {
        std::unique_ptr<TDbQuery> q = Db->Query(
            QStringLiteral("select count(*), coalesce(sum(id), 0), coalesce(sum(id = n), 0) from ") + Table);
        EXPECT_TRUE(q->Next());
        return q->Text(0) + QLatin1Char(' ') + q->Text(1) + QLatin1Char(' ') + q->Text(2);
    }
    qint64 Loads()
    {
        std::unique_ptr<TDbQuery> q = Owner->Query(QStringLiteral("show session status like 'Com_load'"));
        EXPECT_TRUE(q->Next());
        return q->Text(1).toLongLong();
    }

    ServerInfo Server;
    std::unique_ptr<TDbConnection> Db;
    std::unique_ptr<TDbConnection> Owner;
    QString Table = TestTable("dba_mystream");
    std::unique_ptr<TDbLoader> Loader;
    int BatchRows = 0;
    int Id = 0;
    std::vector<qint64> Failed;
};

TEST_F(DbMariaDbStreamTest, RefusedRowsOfBatchesSentWhileFilledKeepTheirOwnVerdicts)
{
    struct Case
    {
        const char *Name;
        int Rows;
        int BatchRows;
        std::vector<qint64> Refused;
        // The rows pause after this row, once the server runs the load (0: no pause).
        int PauseAfter = 0;
    };
    const Case cases[] = {
        {"one row", 1, 300, {}},
        {"one row, refused", 1, 300, {1}},
        {"a refused row early in the first batch", 700, 300, {3}},
        {"a refused row late in a batch of several pieces", 700, 300, {290}},
        {"a refused row in the last batch, not full", 700, 300, {650}},
        {"a refused row in every batch", 700, 300, {1, 300, 301, 700}},
        {"a pause within a batch", 700, 300, {}, 450},
        {"a refused row after a pause", 700, 300, {500}, 450},
        {"a refused row before a pause", 700, 300, {320}, 450},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Db->ExecDirect(QStringLiteral("truncate table ") + Table);
        StartLoad(c.BatchRows);
        Id = 0;
        Failed.clear();
        const qint64 loadsBefore = Loads();
        qint64 sum = 0;
        while (Id < c.Rows) {
            if (c.PauseAfter > 0 && Id == c.PauseAfter - 60) {
                ASSERT_TRUE(EndRowsUntilLoading(c.PauseAfter));
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                continue;
            }
            const bool refused = std::find(c.Refused.begin(), c.Refused.end(), Id + 1) != c.Refused.end();
            EndRow(refused);
        }
        Loader->Finish();
        for (int id = 1; id <= Id; ++id)
            if (std::find(c.Refused.begin(), c.Refused.end(), id) == c.Refused.end())
                sum += id;
        EXPECT_EQ(Failed, c.Refused);
        const qint64 written = Id - static_cast<qint64>(c.Refused.size());
        EXPECT_EQ(Loader->RowsWritten(), written);
        EXPECT_EQ(Loader->RowsFailed(), static_cast<qint64>(c.Refused.size()));
        EXPECT_EQ(Loader->PendingRows(), 0);
        EXPECT_EQ(Summary(), QStringLiteral("%1 %2 %1").arg(written).arg(sum));
        EXPECT_EQ(static_cast<TMariaDbLoader &>(*Loader).Lanes(), 1);
        // Only a load of more than one batch tells why it runs on one connection.
        EXPECT_EQ(Loader->LanesNote().contains(QLatin1String("no primary key")), c.Rows > c.BatchRows)
            << Loader->LanesNote().toStdString();
        // A batch whose rows paused went in more than one statement.
        if (c.PauseAfter > 0) {
            EXPECT_GT(Loads() - loadsBefore, (c.Rows + c.BatchRows - 1) / c.BatchRows);
        }
    }
}

// A load given up while the server takes its rows (the loader ends without Finish) leaves nothing
// of the batch, and the connection goes on.
TEST_F(DbMariaDbStreamTest, ALoadGivenUpWhileTheRowsComeLeavesNothingOfTheBatch)
{
    StartLoad(100000);
    ASSERT_TRUE(EndRowsUntilLoading(2000));
    EXPECT_EQ(Loader->PendingRows(), Id);
    Loader.reset();
    EXPECT_EQ(Summary(), QStringLiteral("0 0 0"));
    TDbLoaderOptions options;
    options.Lanes = 1;
    Loader = Owner->CreateLoader(Table, {"id", "n", "v"}, options);
    Id = 0;
    for (int i = 0; i < 3; ++i)
        EndRow();
    Loader->Finish();
    EXPECT_EQ(Summary(), QStringLiteral("3 6 3"));
}

// MariaDB into a table without a key, on one connection, with columns that take binary values: a
// batch whose every value has its canonical text goes as one array-bound INSERT; any other batch,
// and one the server refuses so, goes as text and keeps the verdicts of the text road. The same
// rows go into a twin table with one more column of a type that has no binary form (its batches
// go as text), and both tables, the refused rows and their messages must agree.
TEST(DbMariaDbBulk, BatchesInBinaryFormKeepTheVerdictsOfTheTextRoad)
{
    FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(my.Kind, LogonOf(my.Server));
    const QString table = TestTable("dba_mybulk");
    const QString twin = table + QStringLiteral("_text");
    for (const QString &t : {table, twin}) {
        db->ExecDirect(QStringLiteral("drop table if exists ") + t);
        db->ExecDirect(
            QStringLiteral("create table %1 (id int not null, n int, d double, day date, v varchar(10)%2)")
                .arg(t, t == twin ? QStringLiteral(", x decimal(3)") : QString()));
        // A trigger acts on every row (and keeps the load on one connection).
        db->ExecDirect(
            QStringLiteral("create trigger %1_check before insert on %1 for each row if new.n = -9 then "
                           "signal sqlstate '45000' set message_text = 'no -9'; end if")
                .arg(t));
    }
    using TRowTexts = std::vector<std::optional<QString>>;
    struct Case
    {
        const char *Name;
        std::vector<TRowTexts> Rows;
        // Some batch goes as text.
        bool AsText;
        // The session's sql_mode is empty: the server changes a value it cannot take, with a
        // warning, where it would refuse it.
        bool Lenient = false;
    };
    const std::nullopt_t null = std::nullopt;
    const Case cases[] = {
        {"every value in its binary form",
         {{"1", "-2147483648", "0.1", "2024-02-29", "a\tb\\c"},
          {"2", "2147483647", "-2.5e3", "1000-01-01", "\u00e9\u20ac\U0001D11E"},
          {"3", "0", "1.7976931348623157e308", "9999-12-31", ""},
          {"4", "17", "123456789012345678901234567890", "2000-02-29", "0123456789"}},
         false},
        {"nulls", {{"1", null, null, null, null}, {"2", "5", "2.5", "2011-02-02", "x"}}, false},
        {"one row", {{"7", "7", "7", "2011-02-02", "seven"}}, false},
        {"values of another text (go as text, same values)",
         {{"1", "007", "1.", "2011-2-3", "a"},
          {"2", "+5", ".5", "2011-02-02 ", "b"},
          {"3", "5", "1e999", "02011-02-02", "c"}},
         true},
        {"a text longer than its column",
         {{"1", "1", "1", "2011-02-02", "a"},
          {"2", "2", "2", "2011-02-02", "12345678901"},
          {"3", "3", "3", "2011-02-02", "c"}},
         false},
        {"a text longer than its column, the server lenient",
         {{"1", "1", "1", "2011-02-02", "a"},
          {"2", "2", "2", "2011-02-02", "12345678901"},
          {"3", "3", "3", "2011-02-02", "c"},
          {null, "4", "4", "2011-02-02", "d"}},
         false,
         true},
        {"rows the server refuses in a batch in binary form",
         {{"1", "1", "1", "2011-02-02", "a"},
          {null, "2", "2", "2011-02-02", "b"},
          {"3", "-9", "3", "2011-02-02", "c"},
          {"4", "4", "4", "2011-02-02", "d"}},
         false},
        {"values the column cannot take (go as text, refused)",
         {{"1", "2147483648", "1", "2011-02-02", "a"},
          {"2", "2", "2", "2023-02-29", "b"},
          {"3", "3", "x", "2011-02-02", "c"}},
         true},
    };
    struct TOutcome
    {
        std::vector<std::pair<qint64, QString>> Refused;
        qint64 Written = 0;
        qint64 Loads = 0;
    };
    const auto load = [&](const QString &Target, const Case &What) {
        std::unique_ptr<TDbConnection> owner = TDbConnection::Open(TDbKind::MySql, LogonOf(my.Server));
        if (What.Lenient)
            owner->ExecDirect(QStringLiteral("set session sql_mode = ''"));
        TDbLoaderOptions options;
        options.BatchRows = 2;
        QStringList columns = {"id", "n", "d", "day", "v"};
        if (Target == twin)
            columns << QStringLiteral("x");
        std::unique_ptr<TDbLoader> loader = owner->CreateLoader(Target, columns, options);
        TOutcome outcome;
        // The messages name their table.
        loader->OnRowFailed = [&](qint64 Tag, const QString &Message) {
            outcome.Refused.emplace_back(Tag, QString(Message).replace(Target, QStringLiteral("t")));
        };
        const auto loads = [&] {
            std::unique_ptr<TDbQuery> q = owner->Query(QStringLiteral("show session status like 'Com_load'"));
            EXPECT_TRUE(q->Next());
            return q->Text(1).toLongLong();
        };
        const qint64 before = loads();
        qint64 tag = 0;
        for (const TRowTexts &row : What.Rows) {
            for (size_t c = 0; c < row.size(); ++c) {
                if (row[c])
                    loader->SetText(int(c), *row[c]);
                else
                    loader->SetNull(int(c));
            }
            loader->EndRow(++tag);
        }
        loader->Finish();
        EXPECT_EQ(loader->PendingRows(), 0);
        outcome.Written = loader->RowsWritten();
        outcome.Loads = loads() - before;
        return outcome;
    };
    const auto content = [&](const QString &Target) {
        QStringList rows;
        std::unique_ptr<TDbQuery> q = db->Query(
            QStringLiteral(
                "select concat_ws('|', coalesce(id, 'null'), coalesce(n, 'null'), coalesce(hex(d), 'null'), "
                "coalesce(day, 'null'), coalesce(hex(v), 'null')) from %1 order by id")
                .arg(Target));
        while (q->Next())
            rows << q->Text(0);
        return rows;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        db->ExecDirect(QStringLiteral("truncate table ") + table);
        db->ExecDirect(QStringLiteral("truncate table ") + twin);
        const TOutcome bulk = load(table, c);
        const TOutcome text = load(twin, c);
        EXPECT_EQ(bulk.Refused, text.Refused);
        EXPECT_EQ(bulk.Written, text.Written);
        EXPECT_EQ(bulk.Written + qint64(bulk.Refused.size()), qint64(c.Rows.size()));
        EXPECT_EQ(content(table), content(twin));
        EXPECT_GT(text.Loads, 0);
        // Batches in binary form run no LOAD DATA, unless the server refused them so.
        if (!c.AsText && text.Refused.empty()) {
            EXPECT_EQ(bulk.Loads, 0);
        }
        if (c.AsText) {
            EXPECT_GT(bulk.Loads, 0);
        }
    }
}

// A table with a key takes lanes as before: none for a load of one batch, at the first full batch
// for a longer one.
TEST(DbMariaDbLoader, LanesAreChosenAtTheFirstFullBatchOfATableWithAKey)
{
    FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(my.Kind, LogonOf(my.Server));
    const QString table = TestTable("dba_mykeyed");
    for (const int rows : {5, 40}) {
        SCOPED_TRACE(rows);
        db->ExecDirect(QStringLiteral("drop table if exists ") + table);
        db->ExecDirect(QStringLiteral("create table %1 (id int primary key, v varchar(10))").arg(table));
        TDbLoaderOptions options;
        options.BatchRows = 10;
        options.Lanes = 3;
        std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {"id", "v"}, options);
        for (int id = 1; id <= rows; ++id) {
            loader->SetText(0, QString::number(id));
            loader->SetText(1, QStringLiteral("v"));
            loader->EndRow(id);
            if (id == 1) {
                EXPECT_EQ(static_cast<TMariaDbLoader &>(*loader).Lanes(), 0);
            }
        }
        loader->Finish();
        EXPECT_EQ(static_cast<TMariaDbLoader &>(*loader).Lanes(), rows > 10 ? 3 : 1);
        EXPECT_TRUE(loader->LanesNote().isEmpty()) << loader->LanesNote().toStdString();
        EXPECT_EQ(loader->RowsWritten(), rows);
    }
    db->ExecDirect(QStringLiteral("drop table ") + table);
}

// SQLite's transaction spans several batches of rows: the verdicts of its rows, refused ones
// too, come once it is committed, in the order of the rows.
TEST(DbSqliteLoader, RowsOfATransactionOfManyBatchesGetTheirVerdictsOnceItIsCommitted)
{
    FERROLIN_REQUIRE_BACKEND(backend, nativeBackend(TDbKind::SQLite));
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
    const QString table = TestTable("dba_sqlite_tx");
    db->ExecDirect(QStringLiteral("drop table if exists ") + table);
    db->ExecDirect(
        QStringLiteral("create table %1 (id int not null primary key, n int not null)").arg(table));
    TDbLoaderOptions options;
    options.BatchRows = 20000;
    std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, options);
    std::vector<qint64> refused;
    loader->OnRowFailed = [&](qint64 Tag, const QString &) { refused.push_back(Tag); };
    // Rows 3 and 5000 repeat the key of row 1, row 9000 leaves n empty.
    for (int row = 1; row <= 12000; ++row) {
        loader->SetText(0, QString::number(row == 3 || row == 5000 ? 1 : row));
        if (row == 9000)
            loader->SetNull(1);
        else
            loader->SetText(1, QString::number(row));
        loader->EndRow(row);
    }
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(loader->RowsWritten(), 0);
    EXPECT_EQ(loader->PendingRows(), 12000);
    loader->Finish();
    EXPECT_EQ(refused, (std::vector<qint64>{3, 5000, 9000}));
    EXPECT_EQ(loader->RowsWritten(), 11997);
    EXPECT_EQ(loader->PendingRows(), 0);
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select count(*) from %1").arg(table));
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("11997"));
}

// Whether the SQLite connection Db holds a prepared statement of many rows.
bool PreparedManyRows(TDbConnection &Db)
{
    sqlite3 *handle = static_cast<TSqliteConnection &>(Db).Handle();
    for (sqlite3_stmt *s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
        if (QString::fromUtf8(sqlite3_sql(s)).contains(QLatin1String("),(")))
            return true;
    return false;
}

// SQLite writes rows in statements of many rows: a refused row is still refused alone, whatever
// the table's conflict clause or triggers say, and an integer goes in as the column's affinity
// takes it (a column without a type keeps it as the text it came with).
TEST(DbSqliteLoader, RowsWrittenInStatementsOfManyKeepTheirOwnVerdicts)
{
    FERROLIN_REQUIRE_BACKEND(backend, nativeBackend(TDbKind::SQLite));
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
    const QString table = TestTable("dba_sqlite_many");
    std::vector<qint64> everyRow(40);
    std::iota(everyRow.begin(), everyRow.end(), 1);
    struct TCase
    {
        const char *Key;
        const char *Trigger;
        std::vector<qint64> Refused;
        qsizetype Kept;
        // Rows go in statements of many rows (a trigger keeps them one a statement).
        bool Many = true;
    };
    const TCase cases[] = {
        {"primary key", "", {20, 30}, 38},
        {"primary key on conflict fail", "", {20, 30}, 38},
        // The conflict undoes the transaction: each of its rows is refused.
        {"primary key on conflict rollback", "", everyRow, 0},
        // The repeated key is left out without a refusal.
        {"primary key on conflict ignore", "", {30}, 38},
        {"primary key", "select raise(fail, 'n 170 is refused') where new.n = 170;", {17, 20, 30}, 37, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " " + c.Trigger);
        db->ExecDirect(QStringLiteral("drop table if exists ") + table);
        db->ExecDirect(QStringLiteral("create table %1 (id int %2, n int not null, v)").arg(table, c.Key));
        if (*c.Trigger)
            db->ExecDirect(QStringLiteral("create trigger %1_refuse before insert on %1 begin %2 end")
                               .arg(table, c.Trigger));
        TDbLoaderOptions options;
        options.BatchRows = 100;
        std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, options);
        EXPECT_EQ(PreparedManyRows(*db), c.Many);
        std::vector<qint64> refused;
        loader->OnRowFailed = [&](qint64 Tag, const QString &) { refused.push_back(Tag); };
        // Row 20 repeats the key of row 1, row 30 leaves n empty.
        for (int row = 1; row <= 40; ++row) {
            const int id = row == 20 ? 1 : row;
            loader->SetInteger(0, id, QString::number(id));
            if (row == 30)
                loader->SetNull(1);
            else
                loader->SetInteger(1, row * 10, QString::number(row * 10));
            loader->SetInteger(2, row, QString::number(row));
            loader->EndRow(row);
        }
        loader->Finish();
        EXPECT_EQ(refused, c.Refused);
        std::unique_ptr<TDbQuery> q = db->Query(
            QStringLiteral("select count(*), count(*) filter (where typeof(n) = 'integer' and typeof(v) = "
                           "'text' and v = id) from %1")
                .arg(table));
        ASSERT_TRUE(q->Next());
        EXPECT_EQ(q->Text(0), QString::number(c.Kept));
        EXPECT_EQ(q->Text(1), QString::number(c.Kept));
    }
}

// Decimals and integers the SQLite loader binds as numbers hold what the library makes of their
// text, to the last bit and in the same storage class, in columns of each affinity.
TEST(DbSqliteLoader, NumbersHoldWhatTheLibraryMakesOfTheirText)
{
    FERROLIN_REQUIRE_BACKEND(backend, nativeBackend(TDbKind::SQLite));
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
    const QString table = TestTable("dba_sqlite_num");
    const QString columns =
        QStringLiteral("(k int primary key, r double, n numeric(12,2), i integer, t text, b)");
    db->ExecDirect(QStringLiteral("drop table if exists %1").arg(table));
    db->ExecDirect(QStringLiteral("drop table if exists %1_ref").arg(table));
    db->ExecDirect(QStringLiteral("create table %1 %2").arg(table, columns));
    db->ExecDirect(QStringLiteral("create table %1_ref %2").arg(table, columns));
    QStringList texts = {"0.1",  "-0.5", "3.0",    "0.000001", "123456789012345.6",  "1e5", " 1.5",
                         "1.",   ".5",   "-0.0",   "0.0",      "99999999999999.99",  "abc", "12",
                         "1.25", "-7",   "1.5e-3", "+2.5",     "0.30000000000000004"};
    // Decimals of every length, many of them near a halfway point of two doubles.
    for (int i = 1; i <= 3000; ++i)
        texts << QString::number(i * 7919.0 / 977.0, 'f', i % 16);
    // The library's own conversion first: the loader's writing thread holds the connection.
    std::unique_ptr<TDbStatement> ref =
        db->Prepare(QStringLiteral("insert into %1_ref values (:k, :r, :n, :i, :t, :b)").arg(table));
    for (int k = 0; k < texts.size(); ++k) {
        ref->BindInt64(0, k);
        for (int c = 1; c <= 5; ++c)
            ref->BindText(c, texts[k]);
        ref->Execute();
    }
    std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, TDbLoaderOptions());
    for (int k = 0; k < texts.size(); ++k) {
        loader->SetInteger(0, k, QString::number(k));
        for (int c = 1; c <= 5; ++c)
            loader->SetText(c, texts[k]);
        loader->EndRow(k);
    }
    loader->Finish();
    EXPECT_EQ(loader->RowsWritten(), texts.size());
    std::unique_ptr<TDbQuery> q =
        db->Query(QStringLiteral(
                      "select count(*), group_concat(a.k) from %1 a join %1_ref f using (k) where a.r is "
                      "not f.r or typeof(a.r) <> typeof(f.r) or a.n is not f.n or typeof(a.n) <> typeof(f.n) "
                      "or a.i is not f.i or typeof(a.i) <> typeof(f.i) or a.t is not f.t or a.b is not f.b "
                      "or typeof(a.b) <> typeof(f.b)")
                      .arg(table),
                  {});
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("0")) << q->Text(1).toStdString();
}

// Firebird: a commit the server refuses refuses each row of its batch, reported once and without a
// failure raised on top of it, and the other batches are written. A trigger on the database's
// commits refuses the commit of a transaction that a trigger of the table marked (row 6).
TEST(DbFbLoader, ARefusedCommitRefusesEachRowOfItsBatchOnce)
{
    FERROLIN_REQUIRE_BACKEND(fb, TTestBackend::Firebird);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(fb.Kind, LogonOf(fb.Server));
    const QString table = TestTable("dba_fbcommit");
    try {
        db->ExecDirect(QStringLiteral("drop table ") + table);
    } catch (const EDbError &) {
    }
    db->ExecDirect(QStringLiteral("create table %1 (id int not null primary key)").arg(table));
    db->ExecDirect(QStringLiteral("create or alter exception dba_commit_refused 'the commit is refused'"));
    db->ExecDirect(
        QStringLiteral("create or alter trigger %1_mark for %1 before insert as declare variable x "
                       "integer; begin if (new.id = 6) then x = rdb$set_context('USER_TRANSACTION', "
                       "'DBA_REFUSE_COMMIT', '1'); end")
            .arg(table));
    db->ExecDirect(
        QStringLiteral("create or alter trigger dba_refuse_commit on transaction commit as begin if "
                       "(rdb$get_context('USER_TRANSACTION', 'DBA_REFUSE_COMMIT') = '1') then "
                       "exception dba_commit_refused; end"));
    TDbLoaderOptions options;
    options.BatchRows = 4;
    std::unique_ptr<TDbLoader> loader = db->CreateLoader(table, {}, options);
    std::vector<qint64> refused;
    loader->OnRowFailed = [&](qint64 Tag, const QString &Message) {
        refused.push_back(Tag);
        EXPECT_TRUE(Message.contains(QStringLiteral("the commit is refused"))) << Message.toStdString();
    };
    for (int row = 1; row <= 10; ++row) {
        loader->SetText(0, QString::number(row));
        EXPECT_NO_THROW(loader->EndRow(row)) << row;
    }
    EXPECT_NO_THROW(loader->Finish());
    db->ExecDirect(QStringLiteral("drop trigger dba_refuse_commit"));
    EXPECT_EQ(refused, (std::vector<qint64>{5, 6, 7, 8}));
    EXPECT_EQ(loader->RowsFailed(), 4);
    EXPECT_EQ(loader->RowsWritten(), 6);
    EXPECT_EQ(loader->PendingRows(), 0);
    EXPECT_TRUE(db->Alive());
    QStringList ids;
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select id from %1 order by id").arg(table));
    while (q->Next())
        ids << q->Text(0);
    EXPECT_EQ(ids, (QStringList{"1", "2", "3", "4", "9", "10"}));
}

// A stop asked while the rows of refused batches run again, in halves or one by one, ends it: the
// rows not run again keep no verdict, and the load raises. Every row is refused (a mandatory value
// is missing); the stop comes after the third refusal.
struct NarrowingStopCase
{
    TTestBackend Backend;
    // Keyed rows (add or update) in whole batches; else a bulk load.
    bool Keyed;
    int Lanes;
};

void PrintTo(const NarrowingStopCase &C, std::ostream *Out)
{
    *Out << backendName(C.Backend) << (C.Keyed ? "Keyed" : "Load") << C.Lanes;
}

class NarrowingStopTest : public testing::TestWithParam<NarrowingStopCase>
{};

TEST_P(NarrowingStopTest, AStopEndsTheRunningAgainOfRefusedRows)
{
    FERROLIN_REQUIRE_BACKEND(backend, GetParam().Backend);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
    const bool fb = backend.Kind == TDbKind::Firebird;
    const QString table = fb ? TestTable("dba_stop").toUpper() : TestTable("dba_stop");
    try {
        db->ExecDirect(QStringLiteral("drop table ") + table);
    } catch (const EDbError &) {
    }
    db->ExecDirect(
        QStringLiteral("create table %1 (id int not null primary key, n int not null)").arg(table));
    std::unique_ptr<TDbConnection> owner = TDbConnection::Open(backend.Kind, LogonOf(backend.Server));
    qint64 refused = 0;
    owner->StopRequested = [&refused] { return refused >= 3; };
    // A bulk load's refused batch runs row by row in groups of rows: its batches hold several.
    const int BatchRows = GetParam().Keyed ? 100 : 1000;
    std::unique_ptr<TDbLoader> loader;
    std::unique_ptr<TDbBatch> batch;
    if (GetParam().Keyed) {
        TDbKeyedRows keyed;
        keyed.Table = table;
        keyed.Columns = {{QStringLiteral("F1"), fb ? QStringLiteral("ID") : QStringLiteral("id"), true},
                         {QStringLiteral("F2"), fb ? QStringLiteral("N") : QStringLiteral("n"), false}};
        keyed.BatchRows = BatchRows;
        keyed.Lanes = GetParam().Lanes;
        const QString statement = fb ? QStringLiteral("update %1 set N = :F2 where ID = :F1").arg(table)
                                     : QStringLiteral("insert into %1 (id, n) values (:F1, :F2)").arg(table);
        batch = owner->PrepareBatch({statement}, BatchRows, keyed);
        ASSERT_TRUE(batch);
        batch->OnRowFailed = [&](qint64, const QString &, const QStringList &) { ++refused; };
        batch->OnRowDone = [](qint64 Tag, const std::vector<qint64> &) { ADD_FAILURE() << "row " << Tag; };
    } else {
        TDbLoaderOptions options;
        options.BatchRows = BatchRows;
        options.Lanes = GetParam().Lanes;
        loader = owner->CreateLoader(table, {}, options);
        loader->OnRowFailed = [&](qint64, const QString &) { ++refused; };
    }
    qint64 added = 0;
    bool raised = false;
    try {
        for (int id = 1; id <= 3 * BatchRows; ++id) {
            if (batch) {
                for (int p = 0; p < batch->ParamCount(); ++p) {
                    if (batch->ParamName(p).compare(QStringLiteral("F1"), Qt::CaseInsensitive) == 0)
                        batch->BindInt64(p, id);
                    else
                        batch->BindNull(p);
                }
                // A row whose Add raised never joined the batch.
                batch->Add(id);
                ++added;
            } else {
                // A row ended is the loader's, also when its batch raises.
                ++added;
                loader->SetText(0, QString::number(id));
                loader->SetNull(1);
                loader->EndRow(id);
            }
        }
        batch ? batch->Finish() : loader->Finish();
    } catch (const EDbError &e) {
        raised = true;
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Stopped"))) << e.message().toStdString();
    }
    EXPECT_TRUE(raised);
    EXPECT_GE(refused, 3);
    EXPECT_LT(refused, BatchRows);
    const qint64 pending = batch ? batch->PendingRows() : loader->PendingRows();
    EXPECT_EQ(refused + pending, added);
    if (loader) {
        EXPECT_EQ(loader->RowsWritten(), 0);
    }
    if (batch)
        batch->Close();
    db->ExecDirect(QStringLiteral("drop table ") + table);
}

INSTANTIATE_TEST_SUITE_P(Narrowing, NarrowingStopTest,
                         testing::Values(NarrowingStopCase{TTestBackend::PostgreSQL, false, 1},
                                         NarrowingStopCase{TTestBackend::PostgreSQL, false, 3},
                                         NarrowingStopCase{TTestBackend::MariaDB, false, 1},
                                         NarrowingStopCase{TTestBackend::MariaDB, false, 3},
                                         NarrowingStopCase{TTestBackend::PostgreSQL, true, 3},
                                         NarrowingStopCase{TTestBackend::MariaDB, true, 1},
                                         NarrowingStopCase{TTestBackend::Firebird, true, 2}),
                         [](const testing::TestParamInfo<NarrowingStopCase> &Info) {
                             return std::string(backendName(Info.param.Backend)) +
                                    (Info.param.Keyed ? "Keyed" : "Load") + std::to_string(Info.param.Lanes);
                         });

} // namespace
} // namespace ferrolin::test
