// The database-access layer: statement markers, names, and on every backend against its real
// server: typed binding and text rows, streaming, transactions, the table catalogue, logons.
#include "support/TestBackends.h"

#include "platform/dbaccess/DbText.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

namespace ferrolin::test {
namespace {

// Every case parses one statement and compares three results: the text with its markers rewritten
// in the chosen style, the distinct parameter names, and which name each marker stands for.
TEST(DbStatementMarkers, NamedAndPositionalMarkersOutsideQuotesAndComments)
{
    struct Case
    {
        const char *Sql;
        TMarkerStyle Style;
        const char *Text;
        QStringList Names;
        // One entry for each marker in text order, holding an index into Names. With :F2, :F1 and
        // :f2 the names are F2 and F1 and the markers 0, 1, 0: names match whatever their case,
        // the first spelling is kept, and a repeated name adds a marker but no name.
        std::vector<int> Markers;
    };
    // The third case puts a colon into each kind of quotes, a cast and both kinds of comment, and
    // only the lone ? is a marker. A positional marker is named by its place from 1, so it becomes
    // ?1 with the name "1". In the fourth case the doubled quote does not end the text, which
    // keeps :no inside it.
    const Case cases[] = {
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
    for (const Case &c : cases) {
        const TParsedStatement p =
            ParseStatementParameters(QString::fromUtf8(c.Sql), c.Style, TSqlSyntax::Standard);
        EXPECT_EQ(p.Text, QString::fromUtf8(c.Text)) << c.Sql;
        EXPECT_EQ(p.Names, c.Names) << c.Sql;
        EXPECT_EQ(p.MarkerParams, c.Markers) << c.Sql;
    }
}

TEST(DbStatementMarkers, QualifiedNamesLoseTheirQuotes)
{
    // A doubled quote inside a quoted part stands for one quote, so the second part comes back as
    // Order "Lines" with its inner quotes kept.
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("\"sales\".\"Order \"\"Lines\"\"\"")),
              (QStringList{"sales", "Order \"Lines\""}));
    // The dot within the brackets belongs to the name: the result has three parts, not four.
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("[a.b].`c`.d")), (QStringList{"a.b", "c", "d"}));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("plain")), QStringList{"plain"});
}

TEST(DbLoadText, Utf8AndTabEscapesAppendToWhatTheBufferHolds)
{
    struct Case
    {
        QString Value;
        QByteArray Utf8;
        QByteArray Escaped;
    };
    // The value with a NUL gives its expected bytes a length, since a QByteArray made from a plain
    // C string would end at the NUL. A lone surrogate (0xD800) has no UTF-8 form and comes out as
    // U+FFFD, the bytes EF BF BD; the tab after it must still be escaped.
    const Case cases[] = {
        {QStringLiteral("plain"), "plain", "plain"},
        {QStringLiteral("a\\b\tc\nd\re"), "a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
        {QString(QChar(u'\0')) + QStringLiteral("x"), QByteArray("\0x", 2), "\\0x"},
        {QStringLiteral("\u00e9\u20ac"), "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"},
        {QString::fromUtf8("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {QString(QChar(0xD800)) + QStringLiteral("\t"), "\xef\xbf\xbd\t", "\xef\xbf\xbd\\t"},
        {QString(), "", ""},
    };
    for (const Case &c : cases) {
        // The buffer starts with a "[" that has to be there afterwards: a function that cleared or
        // overwrote the buffer in place of appending would lose it.
        QByteArray utf8("[");
        AppendUtf8(utf8, c.Value);
        EXPECT_EQ(utf8, "[" + c.Utf8) << c.Value.toStdString();
        QByteArray escaped("[");
        AppendTabEscaped(escaped, c.Value);
        EXPECT_EQ(escaped, "[" + c.Escaped) << c.Value.toStdString();
    }
}

using DbAccessTest = DbBackendTest;

// Gives the same eight columns in the same order for each kind, in that server's own type names.
// The order matters, because the test below reads "select *" by position.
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
    // These kinds get an empty column list. Naming them in place of a default lets a compiler that
    // checks enum switches point out a kind added later.
    case TDbKind::Odbc:
    case TDbKind::Oracle:
        break;
    }
    return QString();
}

TEST_P(DbAccessTest, TypedValuesAndNullsComeBackAsText)
{
    Recreate(QStringLiteral("dba_values"), ColumnsOfKind(Kind()));
    std::unique_ptr<TDbStatement> insert =
        Db->Prepare(QStringLiteral("insert into dba_values (id, big, num, dbl, txt, dt, ts, bin) "
                                   "values (:F1, :F2, :F3, :F4, :F5, :F6, :F7, :F8)"));
    ASSERT_EQ(insert->ParamCount(), 8);
    const QString unicode = QStringLiteral("Gr\u00fc\u00dfe \u2713 \U0001D11E 'q' \\ ;");
    insert->BindInt64(0, 1);
    // The largest 64-bit value has more digits than a double can hold exactly, so a binding that
    // went through a double would show up as a changed number.
    insert->BindInt64(1, std::numeric_limits<qint64>::max());
    // Eighteen digits are also more than a double keeps, so the value is bound as text to reach
    // the numeric column unrounded.
    insert->BindText(2, QStringLiteral("123456789012.123456"));
    insert->BindDouble(3, 0.5);
    insert->BindText(4, unicode);
    // The date column is bound as a timestamp at midnight, on a leap day. In the next line the
    // last field, 250, counts milliseconds: it reads back as .250.
    insert->BindTimeStamp(5, TSQLTimeStamp{2024, 2, 29, 0, 0, 0, 0});
    insert->BindTimeStamp(6, TSQLTimeStamp{2024, 2, 29, 13, 45, 10, 250});
    // The length is given because the bytes 00 01 41 42 begin with a NUL, which would otherwise
    // end the value at once.
    insert->BindBlob(7, QByteArray("\0\1AB", 4));
    EXPECT_EQ(insert->Execute(), 1);
    // Parameters count from 0, so 1 is the "big" column, and a bound value can still be read as
    // text after the statement ran.
    EXPECT_EQ(insert->ParamText(1), QStringLiteral("9223372036854775807"));
    // The same prepared statement runs again with new values. The id needs a value because it is
    // the primary key; the other seven parameters become null and must not keep what the first run
    // bound.
    insert->BindInt64(0, 2);
    for (int i = 1; i < 8; ++i)
        insert->BindNull(i);
    insert->Execute();

    std::unique_ptr<TDbQuery> q = Db->Query(QStringLiteral("select * from dba_values order by id"));
    ASSERT_EQ(q->ColumnCount(), 8);
    EXPECT_EQ(q->Columns()[1].Class, TDbValueClass::LargeInt);
    ASSERT_TRUE(q->Next());
    const bool sqlite = Kind() == TDbKind::SQLite;
    // Listed in column order. SQLite has no date type, so the midnight bound with the date comes
    // back too. PostgreSQL drops the trailing zero of the fraction (.25 for .250) and writes the
    // bytes 00 01 41 42 in its hex form, \x00014142.
    const QStringList expected = {
        QStringLiteral("1"),
        QStringLiteral("9223372036854775807"),
        // SQLite keeps a numeric column's value as a floating-point number.
        sqlite ? QStringLiteral("123456789012.123") : QStringLiteral("123456789012.123456"),
        QStringLiteral("0.5"),
        unicode,
        sqlite ? QStringLiteral("2024-02-29 00:00:00") : QStringLiteral("2024-02-29"),
        Kind() == TDbKind::PostgreSQL ? QStringLiteral("2024-02-29 13:45:10.25")
                                      : QStringLiteral("2024-02-29 13:45:10.250"),
        Kind() == TDbKind::PostgreSQL ? QStringLiteral("\\x00014142") : QString::fromLatin1("\0\1AB", 4),
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(q->IsNull(i)) << i;
        EXPECT_EQ(q->Text(i), expected[i]) << i;
    }
    ASSERT_TRUE(q->Next());
    // Starts at 1 since the id of this row is 2. Text gives an empty string for a null as well, so
    // IsNull is what tells a null from an empty text.
    for (int i = 1; i < 8; ++i) {
        EXPECT_TRUE(q->IsNull(i)) << i;
        EXPECT_TRUE(q->Text(i).isEmpty()) << i;
    }
    EXPECT_FALSE(q->Next());
}

TEST_P(DbAccessTest, EmptyTextIsNotNullAndAQueryLeftEarlyFreesItsRows)
{
    Recreate(QStringLiteral("dba_stream"), QStringLiteral("id int, txt varchar(10)"));
    std::unique_ptr<TDbLoader> loader =
        Db->CreateLoader(QStringLiteral("dba_stream"), {}, TDbLoaderOptions());
    for (int i = 1; i <= 3000; ++i) {
        loader->SetText(0, QString::number(i));
        // A null QString handed to the loader means an empty text, not an SQL null; the IsNull
        // check on column 1 below depends on that.
        loader->SetText(1, QString());
        loader->EndRow(i);
    }
    loader->Finish();
    loader.reset();
    {
        // The query is destroyed at the end of this block with 2990 of its 3000 rows unread. What
        // that does to the connection is checked right after the block.
        std::unique_ptr<TDbQuery> q = Db->Query(QStringLiteral("select id, txt from dba_stream order by id"));
        for (int i = 1; i <= 10; ++i) {
            ASSERT_TRUE(q->Next());
            EXPECT_EQ(q->Text(0), QString::number(i));
            EXPECT_FALSE(q->IsNull(1));
        }
    }
    if (Kind() == TDbKind::MySql) {
        // The stream was broken off with its connection: using it again is a clear error.
        EXPECT_THROW(Db->Query(QStringLiteral("select 1")), EDbError);
        return;
    }
    // The same connection answers a new statement, so the unread rows no longer stand in its way.
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dba_stream")), QStringList{"3000"});
}

TEST_P(DbAccessTest, RollbackKeepsNothingCommitKeepsAll)
{
    Recreate(QStringLiteral("dba_tx"), QStringLiteral("id int"));
    // Prepared before the first transaction and used in both, so the statement also has to outlive
    // a rollback.
    std::unique_ptr<TDbStatement> insert = Db->Prepare(QStringLiteral("insert into dba_tx (id) values (?)"));
    Db->StartTransaction();
    EXPECT_TRUE(Db->InTransaction());
    insert->BindInt64(0, 1);
    insert->Execute();
    Db->Rollback();
    EXPECT_FALSE(Db->InTransaction());
    Db->StartTransaction();
    insert->BindInt64(0, 2);
    insert->Execute();
    Db->Commit();
    // Row 1 went with the rollback and row 2 stayed with the commit. A rollback that did nothing
    // would leave both.
    EXPECT_EQ(Column(QStringLiteral("select id from dba_tx")), QStringList{"2"});
}

TEST_P(DbAccessTest, RefusedStatementRaisesTheServersMessage)
{
    Recreate(QStringLiteral("dba_refused"), QStringLiteral("id int not null primary key"));
    std::unique_ptr<TDbStatement> insert =
        Db->Prepare(QStringLiteral("insert into dba_refused (id) values (:F1)"));
    insert->BindInt64(0, 1);
    insert->Execute();
    try {
        // The value 1 is still bound from the run before, so this second run repeats the key and
        // the server must refuse it.
        insert->Execute();
        FAIL() << "a duplicate key was taken";
    } catch (const EDbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // The statement runs again after a failure.
    insert->BindInt64(0, 2);
    EXPECT_EQ(insert->Execute(), 1);
    // The error has to come from Query itself, since no row is asked for here.
    EXPECT_THROW(Db->Query(QStringLiteral("select nothing from no_such_table")), EDbError);
}

// A stop cancels the statement running when it comes: one that comes between statements cancels
// nothing, and the statements after it (a load's last commit) run.
TEST_P(DbAccessTest, ACancelWithNoStatementRunningLeavesTheNextOnesAlone)
{
    Recreate(QStringLiteral("dba_cancel"), QStringLiteral("id int"));
    std::unique_ptr<TDbStatement> insert =
        Db->Prepare(QStringLiteral("insert into dba_cancel (id) values (?)"));
    // The cancel comes with a statement prepared but none running. Were it remembered, it would
    // strike the transaction start, the insert or the commit that follow.
    Db->Cancel();
    Db->StartTransaction();
    insert->BindInt64(0, 1);
    EXPECT_NO_THROW(insert->Execute());
    Db->Commit();
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dba_cancel")), QStringList{"1"});
}

// Firebird's client sends a cancel on the connection a statement is being sent on: a cancel while
// the rows go out must neither break the connection (the next call waited for ever) nor stop a
// row that the server answers at once.
TEST_P(DbAccessTest, FirebirdCancelsWhileRowsGoOutLeaveTheConnectionWhole)
{
    if (Kind() != TDbKind::Firebird)
        GTEST_SKIP() << "the other clients cancel on a connection of their own";
    Recreate(QStringLiteral("dba_cancel_rows"), QStringLiteral("id int"));
    std::unique_ptr<TDbStatement> insert =
        Db->Prepare(QStringLiteral("insert into dba_cancel_rows (id) values (?)"));
    // All 2000 rows share one transaction, so the count at the end shows that the connection
    // lasted from the first row to the commit.
    Db->StartTransaction();
    std::atomic<bool> done = false;
    // Sends cancels without a pause, so that they keep meeting the inserts at differing moments of
    // their way to the server.
    std::thread stopper([&] {
        while (!done)
            Db->Cancel();
    });
    for (int id = 1; id <= 2000; ++id) {
        insert->BindInt64(0, id);
        // An expectation, not an assertion: an assertion would return from the test with the
        // stopper still running, and destroying a std::thread that was not joined ends the whole
        // process.
        EXPECT_NO_THROW(insert->Execute()) << id;
    }
    // Must be set before the join, or the stopper loops for ever and the join does not return. The
    // commit follows the join, so no cancel can cross it.
    done = true;
    stopper.join();
    Db->Commit();
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dba_cancel_rows")), QStringList{"2000"});
}

// A statement past the client's limit is refused whole, never cut into another statement.
TEST_P(DbAccessTest, AStatementOfSeventyThousandBytesRunsWholeOrIsRefusedByItsLength)
{
    Recreate(QStringLiteral("dba_long"), QStringLiteral("id int"));
    Db->ExecDirect(QStringLiteral("insert into dba_long (id) values (1)"));
    // The long text is not empty, so the condition holds just for id 1 and the count is 1. With
    // its 70000 x characters the statement has 70053 bytes, more than the 65535 a 16-bit length
    // can express.
    const QString sql = QStringLiteral("select count(*) from dba_long where id = 1 or '%1' = ''")
                            .arg(QString(70000, QLatin1Char('x')));
    if (Kind() == TDbKind::Firebird) {
        // Firebird's refusal has to come from Prepare, before anything is executed, and its
        // message must name the limit.
        try {
            Db->Prepare(sql);
            FAIL() << "a statement past the limit was prepared";
        } catch (const EDbError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("at most 65535 bytes")))
                << e.message().toStdString();
        }
        return;
    }
    std::unique_ptr<TDbStatement> statement = Db->Prepare(sql);
    std::unique_ptr<TDbQuery> q = statement->Open();
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("1"));
}

TEST_P(DbAccessTest, TableColumnsOfAQuotedNameAndNoInjectionThroughTheName)
{
    // Both names hold a blank and a quote character that would end a string if the name were
    // pasted into a catalogue condition: a double quote on MySQL, a single quote on the others.
    const QString quoted =
        Kind() == TDbKind::MySql ? QStringLiteral("`dba ta\"ble`") : QStringLiteral("\"dba ta'ble\"");
    Recreate(quoted, QStringLiteral("id int not null, amount numeric(10,2), note varchar(20)"));
    const std::vector<TDbColumn> columns = Db->TableColumns(quoted);
    ASSERT_EQ(columns.size(), 3u);
    // Compared in lower case because Firebird stores an unquoted column name in upper case.
    EXPECT_EQ(columns[0].Name.toLower(), QStringLiteral("id"));
    EXPECT_FALSE(columns[0].Nullable);
    EXPECT_EQ(columns[1].Class, TDbValueClass::Numeric);
    EXPECT_EQ(columns[2].Class, TDbValueClass::Text);
    // A table that does not exist gives an empty list, not an error.
    EXPECT_TRUE(Db->TableColumns(QStringLiteral("dba_missing")).empty());
    // A name that would widen a pasted condition only names a table that does not exist.
    EXPECT_TRUE(Db->TableColumns(QStringLiteral("x' or '1'='1")).empty());
    // The table needs a row for the next check to mean anything: if the bound value were pasted
    // into the text, its condition 'a'='a' would hold and this row would be returned.
    Db->ExecDirect(QStringLiteral("insert into %1 (id, note) values (1, 'z')").arg(quoted));
    std::unique_ptr<TDbQuery> q = Db->Query(QStringLiteral("select id from %1 where note = ?").arg(quoted),
                                            {QStringLiteral("b' or 'a'='a")});
    EXPECT_FALSE(q->Next());
}

// Markers are found in the server's own dialect: a "?" or ":name" inside its texts (dollar-quoted
// on PostgreSQL, with backslash escapes on MySQL) or comments ("#" on MySQL) is none.
TEST_P(DbAccessTest, MarkersInTheDialectsTextsAndCommentsAreNoParameters)
{
    Recreate(QStringLiteral("dba_marks"), QStringLiteral("a varchar(20), b varchar(5)"));
    QString sql;
    // Each text has a ? and a :y inside a string and a :z and a ? inside a comment, which leaves
    // one real marker, the second value.
    switch (Kind()) {
    case TDbKind::PostgreSQL:
        // Between $$ marks a single quote is an ordinary character. A scan that took it for the
        // start of a string would run on past the real marker.
        sql = QStringLiteral("insert into dba_marks (a, b) values ($$it's ? :y$$, ?) -- :z ?");
        break;
    case TDbKind::MySql:
        // The server receives \' here. A scan that did not know the backslash would end the string
        // at that quote and count the ? and :y after it.
        sql = QStringLiteral("insert into dba_marks (a, b) values ('it\\'s ? :y', ?) # :z ?");
        break;
    default:
        sql = QStringLiteral("insert into dba_marks (a, b) values ('it''s ? :y', ?) /* :z ? */");
        break;
    }
    std::unique_ptr<TDbStatement> insert = Db->Prepare(sql);
    ASSERT_EQ(insert->ParamCount(), 1);
    insert->BindText(0, QStringLiteral("v"));
    EXPECT_EQ(insert->Execute(), 1);
    std::unique_ptr<TDbQuery> q = Db->Query(QStringLiteral("select a, b from dba_marks"));
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("it's ? :y"));
    EXPECT_EQ(q->Text(1), QStringLiteral("v"));
}

FERROLIN_NATIVE_BACKENDS(DbAccessTest);

// A connection the server ended (another session terminates or kills it) is no longer alive once a
// statement on it failed; a failed statement alone leaves it alive. SQLite has no server to lose.
TEST_P(DbAccessTest, AConnectionTheServerEndedIsNotAlive)
{
    // First half of the rule: a statement refused by a living server must not make the connection
    // count as lost.
    EXPECT_THROW(Db->ExecDirect(QStringLiteral("select * from no_such_table_here")), EDbError);
    EXPECT_TRUE(Db->Alive());
    if (Kind() == TDbKind::SQLite)
        return;
    // The same query serves twice: now to learn the session's id while it lives, and below as the
    // statement that meets its end.
    const QString own = OwnSessionSql(Kind());
    const QString session = Column(own).value(0);
    ASSERT_FALSE(session.isEmpty());
    {
        // The session is ended from a second connection, which is closed again before the first
        // one is tried.
        std::unique_ptr<TDbConnection> other = TDbConnection::Open(Kind(), LogonOf(Server));
        other->ExecDirect(EndSessionSql(Kind(), session));
    }
    // Comes before the Alive check on purpose: the loss shows through a failed call.
    EXPECT_THROW(Column(own), EDbError);
    EXPECT_FALSE(Db->Alive());
}

// Carries connections to a server through a port of its own and counts the bytes the clients send:
// a call that asks the server anything shows in the count.
class TCountingRelay
{
public:
    // Looks up the server's address once for all later connections, then listens on the loopback
    // address. FPort stays 0 if binding, listening or reading the port back fails, so a caller
    // must check Port before using the relay.
    TCountingRelay(const QString &Host, int Port)
    {
        addrinfo hints{};
        // With IPv4 alone asked for, the address found is a sockaddr_in and fits FServer when
        // copied.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (getaddrinfo(Host.toUtf8().constData(), QByteArray::number(Port).constData(), &hints, &found) ==
            0) {
            std::memcpy(&FServer, found->ai_addr, sizeof FServer);
            freeaddrinfo(found);
        }
        FListen = socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, which lets the system pick a free one; getsockname then tells
        // which it was.
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof own;
        if (bind(FListen, reinterpret_cast<sockaddr *>(&own), length) == 0 && listen(FListen, 8) == 0 &&
            getsockname(FListen, reinterpret_cast<sockaddr *>(&own), &length) == 0)
            FPort = ntohs(own.sin_port);
        // Started last, when the socket listens and all members exist, since the thread uses them
        // from its first moment.
        FAccepting = std::thread([this] { Accept(); });
    }

    ~TCountingRelay()
    {
        // Ends the accepting and every carrying thread: their calls return once their sockets shut.
        shutdown(FListen, SHUT_RDWR);
        // Once this thread has ended nothing is added to the lists read below. The sockets are
        // shut before the carriers are joined, as a carrier waiting in recv would not return
        // otherwise, and closed after that, so no handle number is reused while a carrier still
        // holds it.
        FAccepting.join();
        for (const int handle : FSockets)
            shutdown(handle, SHUT_RDWR);
        for (std::thread &carrier : FCarriers)
            carrier.join();
        for (const int handle : FSockets)
            close(handle);
        close(FListen);
    }

    int Port() const { return FPort; }
    qint64 BytesToServer() const { return FToServer; }

private:
    // Runs on its own thread until the listening socket is shut. Every client gets a connection to
    // the server and two carriers, one for each direction; just the direction towards the server
    // is counted.
    void Accept()
    {
        for (;;) {
            const int client = accept(FListen, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            // Both handles are recorded before the connect, so the destructor closes them even if
            // the server cannot be reached.
            FSockets.push_back(client);
            FSockets.push_back(server);
            if (connect(server, reinterpret_cast<const sockaddr *>(&FServer), sizeof FServer) != 0) {
                shutdown(client, SHUT_RDWR);
                continue;
            }
            // The handles are captured by value because they belong to one turn of the loop, while
            // the carrier lives on.
            FCarriers.emplace_back([this, client, server] { Carry(client, server, &FToServer); });
            FCarriers.emplace_back([client, server] { Carry(server, client, nullptr); });
        }
    }

    // Passes what comes from From on to To until From ends; then To hears the end too.
    static void Carry(int From, int To, std::atomic<qint64> *Count)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = recv(From, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // Counted before the bytes are sent on, so by the time the server can answer a
            // request, that request is in the count. The comparisons in the test rely on this
            // order.
            if (Count)
                *Count += got;
            ssize_t sent = 0;
            while (sent < got) {
                // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
                // peer into an error return; without it a SIGPIPE could end the test process.
                const ssize_t put = send(To, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0)
                    break;
                sent += put;
            }
            if (sent < got)
                break;
        }
        // Shuts just the halves this carrier uses. The other direction belongs to the second
        // carrier and may still have an answer under way.
        shutdown(To, SHUT_WR);
        shutdown(From, SHUT_RD);
    }

    sockaddr_in FServer{};
    int FListen = -1;
    int FPort = 0;
    // Atomic because the carriers of several connections may add to it while the test thread reads
    // it.
    std::atomic<qint64> FToServer = 0;
    std::thread FAccepting;
    // Written by the accepting thread only, read once it has ended.
    std::vector<int> FSockets;
    std::vector<std::thread> FCarriers;
};

// What a call that fails needs, made before the server ends the session.
struct TFailingCall
{
    std::unique_ptr<TDbStatement> Statement;
    std::unique_ptr<TDbLoader> Loader;
};

// Whether a connection still reaches its server is told by the failed call itself: after a call
// the server refused, Alive says alive and sends the server nothing (the next statement does);
// after each kind of call that met a session the server had ended, it says not alive. (There the
// client's last request crosses the end of the connection, so the relay may count it late: the
// count proves nothing.)
using DbServerSessionTest = DbBackendTest;

TEST_P(DbServerSessionTest, AliveAfterAFailedCallAsksTheServerNothing)
{
    const QString table = TestTable("dba_alive");
    Recreate(table, QStringLiteral("id int not null primary key"));
    const QString insert = QStringLiteral("insert into %1 (id) values (:F1)").arg(table);
    using TStep = std::function<void(TDbConnection &, TFailingCall &)>;
    const auto prepareInsert = [&](TDbConnection &Conn, TFailingCall &Call) {
        Call.Statement = Conn.Prepare(insert);
        Call.Statement->BindInt64(0, 1);
    };
    // Before, which may be empty, prepares the call while the session lives. EndSession says
    // whether the session is then ended, and Fail is the call that must raise EDbError either way.
    struct Case
    {
        const char *Name;
        bool EndSession;
        TStep Before;
        TStep Fail;
    };
    const Case cases[] = {
        {"a refused statement", false, nullptr,
         [](TDbConnection &Conn, TFailingCall &) {
             Conn.ExecDirect(QStringLiteral("select * from no_such_table_here"));
         }},
        {"a refused row", false,
         [&](TDbConnection &Conn, TFailingCall &Call) {
             prepareInsert(Conn, Call);
             // Stores id 1; the failing step runs the same statement again and meets the duplicate
             // key.
             Call.Statement->Execute();
         },
         [](TDbConnection &, TFailingCall &Call) { Call.Statement->Execute(); }},
        {"a refused query", false, nullptr,
         [](TDbConnection &Conn, TFailingCall &) {
             Conn.Query(QStringLiteral("select nothing from no_such_table_here"))->Next();
         }},
        {"a statement", true, nullptr,
         [&](TDbConnection &Conn, TFailingCall &) {
             Conn.ExecDirect(QStringLiteral("delete from ") + table);
         }},
        {"a query", true, nullptr,
         [&](TDbConnection &Conn, TFailingCall &) { Conn.Query(OwnSessionSql(Kind()))->Next(); }},
        {"a prepare in a transaction", true,
         [](TDbConnection &Conn, TFailingCall &) { Conn.StartTransaction(); },
         [&](TDbConnection &Conn, TFailingCall &Call) { prepareInsert(Conn, Call); }},
        {"a prepared statement in a transaction", true,
         [&](TDbConnection &Conn, TFailingCall &Call) {
             prepareInsert(Conn, Call);
             Conn.StartTransaction();
         },
         [](TDbConnection &, TFailingCall &Call) { Call.Statement->Execute(); }},
        {"a commit", true,
         [&](TDbConnection &Conn, TFailingCall &) {
             Conn.StartTransaction();
             // Gives the transaction a change, so the commit that fails has something to store.
             Conn.ExecDirect(QStringLiteral("insert into %1 (id) values (7)").arg(table));
         },
         [](TDbConnection &Conn, TFailingCall &) { Conn.Commit(); }},
        {"a loader's rows", true,
         [&](TDbConnection &Conn, TFailingCall &Call) {
             // One row is handed over while the session lives and has no verdict yet. Finish,
             // called after the session is gone, is the call that has to fail.
             Call.Loader = Conn.CreateLoader(table, {}, TDbLoaderOptions());
             Call.Loader->SetText(0, QStringLiteral("8"));
             Call.Loader->EndRow(8);
         },
         [](TDbConnection &, TFailingCall &Call) { Call.Loader->Finish(); }},
    };
    // One relay serves all cases and its count keeps growing, so counts are compared with each
    // other and not with fixed numbers. Db was connected before the relay existed, so its own
    // statements do not show in the count.
    TCountingRelay relay(Server.host, Server.port);
    ASSERT_NE(relay.Port(), 0);
    TDbLogon logon = LogonOf(Server);
    logon.Port = relay.Port();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Clears what earlier cases stored. An id 1 left behind would make a later insert fail for
        // its duplicate key instead of the lost session.
        Db->ExecDirect(QStringLiteral("delete from ") + table);
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(Kind(), logon);
        // Declared after db and so destroyed before it: the statement or loader goes before the
        // connection it came from.
        TFailingCall call;
        QString session;
        {
            // The block frees the query before the connection is used for the steps of the case.
            std::unique_ptr<TDbQuery> q = db->Query(OwnSessionSql(Kind()));
            ASSERT_TRUE(q->Next());
            session = q->Text(0);
        }
        if (c.Before)
            c.Before(*db, call);
        if (c.EndSession)
            Db->ExecDirect(EndSessionSql(Kind(), session));
        EXPECT_THROW(c.Fail(*db, call), EDbError);
        if (call.Loader) {
            // The loader's rows stay pending, none reported refused: the caller rejects them under
            // the one message of the loss.
            EXPECT_EQ(call.Loader->PendingRows(), 1);
            EXPECT_EQ(call.Loader->RowsFailed(), 0);
            EXPECT_EQ(call.Loader->RowsWritten(), 0);
        }
        // Each request of a refused call had its answer: the relay has counted all of them.
        const qint64 sent = relay.BytesToServer();
        EXPECT_EQ(db->Alive(), !c.EndSession);
        if (c.EndSession)
            continue;
        EXPECT_EQ(relay.BytesToServer(), sent);
        // No row has the id -1, so nothing changes in the table. The statement proves that the
        // count does move when the server is asked, without which the equal count above would mean
        // little.
        db->ExecDirect(QStringLiteral("delete from %1 where id = -1").arg(table));
        EXPECT_GT(relay.BytesToServer(), sent);
    }
}

// SQLite is left out: it has no server whose session could be ended or relayed.
INSTANTIATE_TEST_SUITE_P(Servers, DbServerSessionTest,
                         testing::Values(TTestBackend::PostgreSQL, TTestBackend::MariaDB,
                                         TTestBackend::Firebird),
                         BackendParamName);

// The program's own SIGTERM and SIGINT handling stays in place after a connection is made, the
// first of the process and those after it: a stop is the program's to handle, not the client
// library's.
class DbSignalTest : public DbBackendTest
{
protected:
    void SetUp() override
    {
        // The handlers are set before the base SetUp runs, so a client library that replaces them
        // while connecting is noticed. The previous ones are kept in FSaved for TearDown.
        struct sigaction action = {};
        action.sa_handler = &Caught;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &action, &FSaved[i]);
        DbBackendTest::SetUp();
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &FSaved[i], nullptr);
    }
    // Does nothing when called; the test compares its address. It is static because a signal
    // handler must be a plain function.
    static void Caught(int) {}

    static constexpr int Signals[] = {SIGTERM, SIGINT};
    // Entry i belongs to Signals[i], in SetUp as in TearDown.
    struct sigaction FSaved[std::size(Signals)] = {};
};

TEST_P(DbSignalTest, TheProgramsStopHandlersStayAfterConnecting)
{
    std::unique_ptr<TDbConnection> second = TDbConnection::Open(Kind(), LogonOf(Server));
    for (const int signal : Signals) {
        SCOPED_TRACE(signal);
        struct sigaction now = {};
        // With no new action given, sigaction just reports the present one.
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &Caught);
    }
}

FERROLIN_NATIVE_BACKENDS(DbSignalTest);

TEST(DbLogon, SeparateValuesCarryAPasswordOfQuotesSemicolonsAndBlanks)
{
    // Holds the characters that would break a logon pasted together as text: semicolon, both
    // quotes, backslash, blank and equals sign.
    const QString odd = QStringLiteral("a;b'c\\d e=f\"g");
    QString sqlOdd = odd;
    {
        FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
        std::unique_ptr<TDbConnection> admin = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(pg.Server));
        // The role may be left from an earlier run or may not exist at all, so a failure to drop
        // it is ignored.
        try {
            admin->ExecDirect(QStringLiteral("drop role dba_odd"));
        } catch (const EDbError &) {
        }
        // Here the password stands inside an SQL string, so its single quote is doubled. The logon
        // below gets the password as it is.
        admin->ExecDirect(
            QStringLiteral("create role dba_odd login password '%1'").arg(QString(odd).replace("'", "''")));
        TDbLogon logon = LogonOf(pg.Server);
        logon.UserName = QStringLiteral("dba_odd");
        logon.Password = odd;
        EXPECT_NO_THROW(TDbConnection::Open(TDbKind::PostgreSQL, logon));
        // The same logon with one character more must fail. Otherwise the success above could come
        // from a server that does not check passwords.
        logon.Password = odd + QStringLiteral("x");
        EXPECT_THROW(TDbConnection::Open(TDbKind::PostgreSQL, logon), EDbError);
    }
    {
        FERROLIN_REQUIRE_BACKEND(maria, TTestBackend::MariaDB);
        std::unique_ptr<TDbConnection> admin = TDbConnection::Open(TDbKind::MySql, LogonOf(maria.Server));
        admin->ExecDirect(QStringLiteral("drop user if exists 'dba_odd'@'127.0.0.1'"));
        QString literal = odd;
        // MariaDB reads a backslash in a string as an escape, so it is doubled here as well as the
        // quote.
        literal.replace(QLatin1String("\\"), QLatin1String("\\\\"))
            .replace(QLatin1String("'"), QLatin1String("''"));
        admin->ExecDirect(
            QStringLiteral("create user 'dba_odd'@'127.0.0.1' identified by '%1'").arg(literal));
        TDbLogon logon = LogonOf(maria.Server);
        logon.UserName = QStringLiteral("dba_odd");
        logon.Password = odd;
        // The new user was granted no database, and naming one could make the server refuse the
        // logon for that reason instead of the password.
        logon.Database.clear();
        EXPECT_NO_THROW(TDbConnection::Open(TDbKind::MySql, logon));
        logon.Password = odd + QStringLiteral("x");
        EXPECT_THROW(TDbConnection::Open(TDbKind::MySql, logon), EDbError);
    }
}

TEST(DbLogon, FailuresNameWhatIsWrong)
{
    TDbLogon logon;
    // The directory exists but the file does not. SQLite is able to create a missing file on
    // opening, so the refusal has to be asked for, and its message must name the file.
    logon.Database = makeTempDir() + QStringLiteral("/missing.db");
    try {
        TDbConnection::Open(TDbKind::SQLite, logon);
        FAIL() << "a missing SQLite file was opened";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.db"))) << e.message().toStdString();
    }
    FERROLIN_REQUIRE_BACKEND(fb, TTestBackend::Firebird);
    // Everything but the password is right, so the password is what the server refuses.
    TDbLogon wrong = LogonOf(fb.Server);
    wrong.Password = QStringLiteral("wrong");
    EXPECT_THROW(TDbConnection::Open(TDbKind::Firebird, wrong), EDbError);
}

} // namespace
} // namespace ferrolin::test
