// The database-access layer: statement markers, names, and on every backend against its real
// server: typed binding and text rows, streaming, transactions, the table catalogue, logons.
#include "DbTestBackend.h"

namespace ferrolin::test {
namespace {

TEST(DbStatementMarkers, NamedAndPositionalMarkersOutsideQuotesAndComments)
{
    struct Case
    {
        const char *Sql;
        TMarkerStyle Style;
        const char *Text;
        QStringList Names;
        std::vector<int> Markers;
    };
    const Case Cases[] = {
        {"insert into t (a,b) values (:F1,:F7 )",
         TMarkerStyle::Dollar,
         "insert into t (a,b) values ($1,$2 )",
         {"F1", "F7"},
         {0, 1}},
        {"update t set a=:F2 where b=:F1 and c=:f2",
         TMarkerStyle::Question,
         "update t set a=? where b=? and c=?",
         {"F2", "F1"},
         {0, 1, 0}},
        {"select ':x', \"a:b\", `c:d`, [e:f], x::int, ? -- :y\n/* :z */ from t",
         TMarkerStyle::Numbered,
         "select ':x', \"a:b\", `c:d`, [e:f], x::int, ?1 -- :y\n/* :z */ from t",
         {"1"},
         {0}},
        {"select 'it''s :no', ? , ?",
         TMarkerStyle::Question,
         "select 'it''s :no', ? , ?",
         {"1", "2"},
         {0, 1}},
    };
    for (const Case &C : Cases) {
        const TParsedStatement P = ParseStatementParameters(QString::fromUtf8(C.Sql), C.Style);
        EXPECT_EQ(P.Text, QString::fromUtf8(C.Text)) << C.Sql;
        EXPECT_EQ(P.Names, C.Names) << C.Sql;
        EXPECT_EQ(P.MarkerParams, C.Markers) << C.Sql;
    }
}

TEST(DbStatementMarkers, QualifiedNamesLoseTheirQuotes)
{
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("\"sales\".\"Order \"\"Lines\"\"\"")),
              (QStringList{"sales", "Order \"Lines\""}));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("[a.b].`c`.d")), (QStringList{"a.b", "c", "d"}));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("plain")), QStringList{"plain"});
}

using DbAccessTest = DbBackendTest;

QString ColumnsOfKind(TDbKind Kind)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return QStringLiteral("id int primary key, big bigint, num numeric(18,6), dbl double precision, "
                              "txt varchar(50), dt date, ts timestamp, bin bytea");
    case TDbKind::MySql:
        return QStringLiteral("id int primary key, big bigint, num decimal(18,6), dbl double, "
                              "txt varchar(50), dt date, ts datetime(3), bin blob");
    case TDbKind::SQLite:
        return QStringLiteral("id integer primary key, big bigint, num numeric(18,6), dbl double, "
                              "txt varchar(50), dt date, ts timestamp, bin blob");
    case TDbKind::Firebird:
        return QStringLiteral(
            "id int not null primary key, big bigint, num numeric(18,6), dbl double precision, "
            "txt varchar(50), dt date, ts timestamp, bin blob");
    }
    return QString();
}

TEST_P(DbAccessTest, TypedValuesAndNullsComeBackAsText)
{
    Recreate(QStringLiteral("dba_values"), ColumnsOfKind(Kind()));
    std::unique_ptr<TDbStatement> Insert =
        Db->Prepare(QStringLiteral("insert into dba_values (id, big, num, dbl, txt, dt, ts, bin) "
                                   "values (:F1, :F2, :F3, :F4, :F5, :F6, :F7, :F8)"));
    ASSERT_EQ(Insert->ParamCount(), 8);
    const QString Unicode = QStringLiteral("Gr\u00fc\u00dfe \u2713 \U0001D11E 'q' \\ ;");
    Insert->BindInt64(0, 1);
    Insert->BindInt64(1, std::numeric_limits<qint64>::max());
    Insert->BindText(2, QStringLiteral("123456789012.123456"));
    Insert->BindDouble(3, 0.5);
    Insert->BindText(4, Unicode);
    Insert->BindTimeStamp(5, TSQLTimeStamp{2024, 2, 29, 0, 0, 0, 0});
    Insert->BindTimeStamp(6, TSQLTimeStamp{2024, 2, 29, 13, 45, 10, 250});
    Insert->BindBlob(7, QByteArray("\0\1AB", 4));
    EXPECT_EQ(Insert->Execute(), 1);
    EXPECT_EQ(Insert->ParamText(1), QStringLiteral("9223372036854775807"));
    Insert->BindInt64(0, 2);
    for (int I = 1; I < 8; ++I)
        Insert->BindNull(I);
    Insert->Execute();

    std::unique_ptr<TDbQuery> Q = Db->Query(QStringLiteral("select * from dba_values order by id"));
    ASSERT_EQ(Q->ColumnCount(), 8);
    EXPECT_EQ(Q->Columns()[1].Class, TDbValueClass::LargeInt);
    ASSERT_TRUE(Q->Next());
    const bool Sqlite = Kind() == TDbKind::SQLite;
    const QStringList Expected = {
        QStringLiteral("1"),
        QStringLiteral("9223372036854775807"),
        // SQLite keeps a numeric column's value as a floating-point number.
        Sqlite ? QStringLiteral("123456789012.123") : QStringLiteral("123456789012.123456"),
        QStringLiteral("0.5"),
        Unicode,
        Sqlite ? QStringLiteral("2024-02-29 00:00:00") : QStringLiteral("2024-02-29"),
        Kind() == TDbKind::PostgreSQL ? QStringLiteral("2024-02-29 13:45:10.25")
                                      : QStringLiteral("2024-02-29 13:45:10.250"),
        Kind() == TDbKind::PostgreSQL ? QStringLiteral("\\x00014142") : QString::fromLatin1("\0\1AB", 4),
    };
    for (int I = 0; I < 8; ++I) {
        EXPECT_FALSE(Q->IsNull(I)) << I;
        EXPECT_EQ(Q->Text(I), Expected[I]) << I;
    }
    ASSERT_TRUE(Q->Next());
    for (int I = 1; I < 8; ++I) {
        EXPECT_TRUE(Q->IsNull(I)) << I;
        EXPECT_TRUE(Q->Text(I).isEmpty()) << I;
    }
    EXPECT_FALSE(Q->Next());
}

TEST_P(DbAccessTest, EmptyTextIsNotNullAndAQueryLeftEarlyFreesItsRows)
{
    Recreate(QStringLiteral("dba_stream"), QStringLiteral("id int, txt varchar(10)"));
    std::unique_ptr<TDbLoader> Loader =
        Db->CreateLoader(QStringLiteral("dba_stream"), {}, TDbLoaderOptions());
    for (int I = 1; I <= 3000; ++I) {
        Loader->SetText(0, QString::number(I));
        Loader->SetText(1, QString());
        Loader->EndRow(I);
    }
    Loader->Finish();
    Loader.reset();
    {
        std::unique_ptr<TDbQuery> Q = Db->Query(QStringLiteral("select id, txt from dba_stream order by id"));
        for (int I = 1; I <= 10; ++I) {
            ASSERT_TRUE(Q->Next());
            EXPECT_EQ(Q->Text(0), QString::number(I));
            EXPECT_FALSE(Q->IsNull(1));
        }
    }
    if (Kind() == TDbKind::MySql) {
        // The stream was broken off with its connection: using it again is a clear error.
        EXPECT_THROW(Db->Query(QStringLiteral("select 1")), EDbError);
        return;
    }
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dba_stream")), QStringList{"3000"});
}

TEST_P(DbAccessTest, RollbackKeepsNothingCommitKeepsAll)
{
    Recreate(QStringLiteral("dba_tx"), QStringLiteral("id int"));
    std::unique_ptr<TDbStatement> Insert = Db->Prepare(QStringLiteral("insert into dba_tx (id) values (?)"));
    Db->StartTransaction();
    EXPECT_TRUE(Db->InTransaction());
    Insert->BindInt64(0, 1);
    Insert->Execute();
    Db->Rollback();
    EXPECT_FALSE(Db->InTransaction());
    Db->StartTransaction();
    Insert->BindInt64(0, 2);
    Insert->Execute();
    Db->Commit();
    EXPECT_EQ(Column(QStringLiteral("select id from dba_tx")), QStringList{"2"});
}

TEST_P(DbAccessTest, RefusedStatementRaisesTheServersMessage)
{
    Recreate(QStringLiteral("dba_refused"), QStringLiteral("id int not null primary key"));
    std::unique_ptr<TDbStatement> Insert =
        Db->Prepare(QStringLiteral("insert into dba_refused (id) values (:F1)"));
    Insert->BindInt64(0, 1);
    Insert->Execute();
    try {
        Insert->Execute();
        FAIL() << "a duplicate key was taken";
    } catch (const EDbError &E) {
        EXPECT_FALSE(E.message().isEmpty());
    }
    // The statement runs again after a failure.
    Insert->BindInt64(0, 2);
    EXPECT_EQ(Insert->Execute(), 1);
    EXPECT_THROW(Db->Query(QStringLiteral("select nothing from no_such_table")), EDbError);
}

TEST_P(DbAccessTest, TableColumnsOfAQuotedNameAndNoInjectionThroughTheName)
{
    const QString Quoted =
        Kind() == TDbKind::MySql ? QStringLiteral("`dba ta\"ble`") : QStringLiteral("\"dba ta'ble\"");
    Recreate(Quoted, QStringLiteral("id int not null, amount numeric(10,2), note varchar(20)"));
    const std::vector<TDbColumn> Columns = Db->TableColumns(Quoted);
    ASSERT_EQ(Columns.size(), 3u);
    EXPECT_EQ(Columns[0].Name.toLower(), QStringLiteral("id"));
    EXPECT_FALSE(Columns[0].Nullable);
    EXPECT_EQ(Columns[1].Class, TDbValueClass::Numeric);
    EXPECT_EQ(Columns[2].Class, TDbValueClass::Text);
    EXPECT_TRUE(Db->TableColumns(QStringLiteral("dba_missing")).empty());
    // A name that would widen a pasted condition only names a table that does not exist.
    EXPECT_TRUE(Db->TableColumns(QStringLiteral("x' or '1'='1")).empty());
    Db->ExecDirect(QStringLiteral("insert into %1 (id, note) values (1, 'z')").arg(Quoted));
    std::unique_ptr<TDbQuery> Q = Db->Query(QStringLiteral("select id from %1 where note = ?").arg(Quoted),
                                            {QStringLiteral("b' or 'a'='a")});
    EXPECT_FALSE(Q->Next());
}

FERROLIN_ALL_DB_KINDS(DbAccessTest);

TEST(DbLogon, SeparateValuesCarryAPasswordOfQuotesSemicolonsAndBlanks)
{
    const QString Odd = QStringLiteral("a;b'c\\d e=f\"g");
    QString SqlOdd = Odd;
    {
        FERROLIN_REQUIRE_SERVER(pg, postgresServer());
        std::unique_ptr<TDbConnection> Admin = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(*pg));
        try {
            Admin->ExecDirect(QStringLiteral("drop role dba_odd"));
        } catch (const EDbError &) {
        }
        Admin->ExecDirect(
            QStringLiteral("create role dba_odd login password '%1'").arg(QString(Odd).replace("'", "''")));
        TDbLogon Logon = LogonOf(*pg);
        Logon.UserName = QStringLiteral("dba_odd");
        Logon.Password = Odd;
        EXPECT_NO_THROW(TDbConnection::Open(TDbKind::PostgreSQL, Logon));
        Logon.Password = Odd + QStringLiteral("x");
        EXPECT_THROW(TDbConnection::Open(TDbKind::PostgreSQL, Logon), EDbError);
    }
    {
        FERROLIN_REQUIRE_SERVER(maria, mariadbServer());
        std::unique_ptr<TDbConnection> Admin = TDbConnection::Open(TDbKind::MySql, LogonOf(*maria));
        Admin->ExecDirect(QStringLiteral("drop user if exists 'dba_odd'@'127.0.0.1'"));
        QString Literal = Odd;
        Literal.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("'"), QLatin1String("''"));
        Admin->ExecDirect(
            QStringLiteral("create user 'dba_odd'@'127.0.0.1' identified by '%1'").arg(Literal));
        TDbLogon Logon = LogonOf(*maria);
        Logon.UserName = QStringLiteral("dba_odd");
        Logon.Password = Odd;
        Logon.Database.clear();
        EXPECT_NO_THROW(TDbConnection::Open(TDbKind::MySql, Logon));
        Logon.Password = Odd + QStringLiteral("x");
        EXPECT_THROW(TDbConnection::Open(TDbKind::MySql, Logon), EDbError);
    }
}

TEST(DbLogon, FailuresNameWhatIsWrong)
{
    TDbLogon Logon;
    Logon.Database = makeTempDir() + QStringLiteral("/missing.db");
    try {
        TDbConnection::Open(TDbKind::SQLite, Logon);
        FAIL() << "a missing SQLite file was opened";
    } catch (const EDbError &E) {
        EXPECT_TRUE(E.message().contains(QStringLiteral("missing.db"))) << E.message().toStdString();
    }
    FERROLIN_REQUIRE_SERVER(fb, firebirdServer());
    TDbLogon Wrong = LogonOf(*fb);
    Wrong.Password = QStringLiteral("wrong");
    EXPECT_THROW(TDbConnection::Open(TDbKind::Firebird, Wrong), EDbError);
}

} // namespace
} // namespace ferrolin::test
