// The native database writers against their real servers (SQLite on a temporary file): every
// transformation type in loader and statement mode, the mode rules, the values that lose digits or
// bits elsewhere, the target catalogue of each kind.

#include "writers/UnImporterDMUn.h"
#include "writers/IBImporterDMUn.h"
#include "writers/WriterKind.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/dbaccess/DbTestBackend.h"

#include <gtest/gtest.h>

namespace ferrolin::test {
namespace {

// The writer configuration of a test server's database.
TWriterConnection WriterOf(TDbKind Kind, const ServerInfo &Server, const QString &Table)
{
    TWriterConnection W;
    W.ConnectionType = DbTargetKind(Kind);
    W.ServerName = Server.host;
    W.Port = Server.port;
    W.Database = DbDatabaseText(Kind, Server);
    W.UserName = Server.user;
    W.Password = Server.password;
    W.TargetTable = Table;
    return W;
}

// The name of the test table as each kind's catalogue finds it.
QString TableName(TDbKind Kind, const char *Name)
{
    const QString Plain = QString::fromLatin1(Name);
    if (Kind == TDbKind::PostgreSQL)
        return QStringLiteral("public.") + Plain;
    if (Kind == TDbKind::Firebird)
        return Plain.toUpper();
    return Plain;
}

QString ColumnsOf(TDbKind Kind)
{
    const QString Stamp =
        Kind == TDbKind::MySql ? QStringLiteral("datetime(3)") : QStringLiteral("timestamp");
    return QStringLiteral("id int not null primary key, name varchar(40), big bigint, amount numeric(18,4), "
                          "dday date, stamp %1, note varchar(40)")
        .arg(Stamp);
}

// A load driven as the import engine drives it.
class Load
{
public:
    Load(TDbKind Kind, TWriterConnection Connection)
        : FKind(Kind)
    {
        Writer = CreateTargetWriter(Connection.ConnectionType);
        EXPECT_TRUE(Writer);
        Writer->SetConnection(Connection);
        Writer->onWriteToLog = [this](const TLogMessage &M) {
            Log << M.Status + QStringLiteral(": ") + M.MessageText;
        };
        Writer->onRowRejected = [this](int Row, const QString &) { Deferred.push_back(Row); };
    }

    // Fields of the catalogue, mapped directly unless named in Mappings; Keys are the keys.
    void Prepare(const QStringList &Keys, const std::map<QString, TFieldMapingType> &Mappings = {},
                 const std::map<QString, QString> &Expressions = {})
    {
        Fields = Writer->GetFieldsForTable(Writer->Connection().TargetTable);
        for (TZELFieldDef &F : Fields) {
            const QString Name = F.FieldName.toLower();
            F.MappingType = Mappings.count(Name) ? Mappings.at(Name) : fmtMappedTo;
            F.Key = Keys.contains(Name);
            if (Expressions.count(Name))
                F.Expression = Expressions.at(Name);
        }
        Writer->SetFieldsList(Fields, Writer->Connection().TargetTable);
    }

    bool Start()
    {
        QString Error;
        const bool Started = Writer->StartLoad(Error);
        StartError = Error;
        return Started;
    }

    // One row: a value per field in list order ("<null>" for null); date and time fields as
    // "YYYY-MM-DD HH:NN:SS.ZZZ"; fields past the values given are null. The row operation of the
    // transformation type; its result.
    bool Row(const QStringList &Values)
    {
        ++RowNo;
        Writer->SourceRecordNo = RowNo;
        for (size_t I = 0; I < Fields.size(); ++I) {
            TZELFieldDef &F = Fields[I];
            if (F.MappingType == fmtNotMapped || F.MappingType == fmtSqlFunction)
                continue;
            const QString V = Values.value(qsizetype(I));
            F.ValueIsNull = qsizetype(I) >= Values.size() || V == QLatin1String("<null>");
            F.StrValue = F.ValueIsNull ? QString() : V;
            F.TimeStampValue = TSQLTimeStamp();
            if (!F.ValueIsNull &&
                (F.ValFieldType == zftDate || F.ValFieldType == zftTimeStamp || F.ValFieldType == zftTime)) {
                const QDateTime T = QDateTime::fromString(V, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                EXPECT_TRUE(T.isValid()) << V.toStdString();
                F.TimeStampValue = TSQLTimeStamp{quint16(T.date().year()),   quint16(T.date().month()),
                                                 quint16(T.date().day()),    quint16(T.time().hour()),
                                                 quint16(T.time().minute()), quint16(T.time().second()),
                                                 quint32(T.time().msec())};
            }
            if (!Writer->AssignFieldValue(F)) {
                Log << QStringLiteral("field refused: ") + F.FieldName;
                return false;
            }
        }
        switch (Writer->Connection().TransformationType) {
        case ttADD:
            return Writer->LoadData();
        case ttADDONLY:
            return Writer->CheckUpdateKey() ? true : Writer->LoadData();
        case ttADDUPDATE:
            return Writer->CheckUpdateKey() ? Writer->UpdateData() : Writer->LoadData();
        case ttUPDATE:
            return Writer->UpdateData();
        case ttDELETE:
            return Writer->DeleteData();
        }
        return false;
    }

    bool Finish()
    {
        QString Error;
        const bool Finished = Writer->FinishLoad(Error);
        FinishError = Error;
        return Finished;
    }

    bool UsesLoader() const { return static_cast<TUnImporterDM &>(*Writer).UsesLoader(); }

    std::unique_ptr<TImporterDM> Writer;
    TZELFieldDefs Fields;
    QStringList Log;
    std::vector<int> Deferred;
    QString StartError;
    QString FinishError;
    int RowNo = 0;

private:
    TDbKind FKind;
};

class NativeWriterTest : public DbBackendTest
{
protected:
    void SetUp() override
    {
        DbBackendTest::SetUp();
        if (!Db)
            return;
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Table = TableName(Kind(), "dbw_t");
        Recreate(QStringLiteral("dbw_t"), ColumnsOf(Kind()));
    }

    std::unique_ptr<Load> NewLoad(TTransformationType Type)
    {
        TWriterConnection W = WriterOf(Kind(), Server, Table);
        W.TransformationType = Type;
        return std::make_unique<Load>(Kind(), W);
    }

    // Every row of the table ordered by id, values joined by "|".
    QStringList Rows()
    {
        QStringList Out;
        std::unique_ptr<TDbQuery> Q = Db->Query(
            QStringLiteral("select id, name, big, amount, dday, stamp, note from dbw_t order by id"));
        while (Q->Next()) {
            QStringList Cells;
            for (int I = 0; I < Q->ColumnCount(); ++I)
                Cells << (Q->IsNull(I) ? QStringLiteral("<null>") : Q->Text(I));
            Out << Cells.join(QLatin1Char('|'));
        }
        return Out;
    }

    // The stored text of amount 12345678901234.5678, of a date and of a time stamp with 250 ms.
    QString Amount() const
    {
        return Kind() == TDbKind::SQLite ? QStringLiteral("12345678901234.6")
                                         : QStringLiteral("12345678901234.5678");
    }
    QString Stamp() const
    {
        return Kind() == TDbKind::PostgreSQL ? QStringLiteral("2024-02-29 13:45:10.25")
                                             : QStringLiteral("2024-02-29 13:45:10.250");
    }

    QString Table;
};

const QString Unicode = QStringLiteral("Gr\u00fc\u00dfe \u2713 \U0001D11E 'q'\t\\");

TEST_P(NativeWriterTest, EveryTransformationTypeWritesWhatItCounts)
{
    {
        // A plain add goes through the loader; the note is filled by a script and loaded too.
        std::unique_ptr<Load> L = NewLoad(ttADD);
        L->Prepare({}, {{"note", fmtScript}});
        ASSERT_TRUE(L->UsesLoader());
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"1", Unicode, "9223372036854775807", "12345678901234.5678",
                            "2024-02-29 00:00:00.000", "2024-02-29 13:45:10.250", "scripted"}));
        EXPECT_TRUE(L->Row({"2", "", "<null>", "<null>", "<null>", "<null>", "<null>"}));
        EXPECT_TRUE(L->Row({"3", "three", "-9223372036854775808", "-0.0001", "1999-12-31 00:00:00.000",
                            "1999-12-31 23:59:59.000", "n3"}));
        ASSERT_TRUE(L->Finish()) << L->FinishError.toStdString();
        EXPECT_TRUE(L->Deferred.empty());
    }
    const QString Day = QStringLiteral("2024-02-29");
    QStringList Expected = {
        QStringLiteral("1|%1|9223372036854775807|%2|%3|%4|scripted").arg(Unicode, Amount(), Day, Stamp()),
        QStringLiteral("2||<null>|<null>|<null>|<null>|<null>"),
        QStringLiteral("3|three|-9223372036854775808|%1|1999-12-31|1999-12-31 23:59:59%2|n3")
            .arg(Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::Firebird ? QStringLiteral("-0.0001")
                                                                              : QStringLiteral("-0.0001"),
                 Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::Firebird ? QString()
                                                                              : QStringLiteral(".000")),
    };
    EXPECT_EQ(Rows(), Expected);

    {
        // Add new only: row 1 exists and is left alone, row 4 is new.
        std::unique_ptr<Load> L = NewLoad(ttADDONLY);
        L->Prepare({"id"});
        ASSERT_FALSE(L->UsesLoader());
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"1", "changed", "1", "1", "<null>", "<null>", "x"}));
        EXPECT_TRUE(L->Row({"4", "four", "4", "4.5", "<null>", "<null>", "n4"}));
        ASSERT_TRUE(L->Finish());
    }
    {
        // Add or update: row 2 is updated, row 5 added.
        std::unique_ptr<Load> L = NewLoad(ttADDUPDATE);
        L->Prepare({"id"});
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"2", "two", "2", "2.25", "<null>", "<null>", "n2"}));
        EXPECT_TRUE(L->Row({"5", "five", "5", "5", "<null>", "<null>", "n5"}));
        ASSERT_TRUE(L->Finish());
    }
    {
        // Update: row 3's name; a key that is missing changes nothing.
        std::unique_ptr<Load> L = NewLoad(ttUPDATE);
        L->Prepare({"id"}, {{"big", fmtNotMapped},
                            {"amount", fmtNotMapped},
                            {"dday", fmtNotMapped},
                            {"stamp", fmtNotMapped},
                            {"note", fmtNotMapped}});
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"3", "THREE"}));
        EXPECT_TRUE(L->Row({"99", "none"}));
        ASSERT_TRUE(L->Finish());
    }
    {
        std::unique_ptr<Load> L = NewLoad(ttDELETE);
        L->Prepare({"id"}, {{"name", fmtNotMapped},
                            {"big", fmtNotMapped},
                            {"amount", fmtNotMapped},
                            {"dday", fmtNotMapped},
                            {"stamp", fmtNotMapped},
                            {"note", fmtNotMapped}});
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"4"}));
        ASSERT_TRUE(L->Finish());
    }
    const QStringList After = Rows();
    ASSERT_EQ(After.size(), 4);
    EXPECT_TRUE(After[0].startsWith(QStringLiteral("1|") + Unicode + QLatin1Char('|')))
        << After[0].toStdString();
    EXPECT_TRUE(After[1].startsWith(QLatin1String("2|two|2|2.25"))) << After[1].toStdString();
    EXPECT_TRUE(After[2].startsWith(QLatin1String("3|THREE|-9223372036854775808"))) << After[2].toStdString();
    EXPECT_TRUE(After[3].startsWith(QLatin1String("5|five|5|5"))) << After[3].toStdString();
}

TEST_P(NativeWriterTest, ARefusedRowIsReportedAndTheOthersAreWritten)
{
    std::unique_ptr<Load> L = NewLoad(ttADD);
    L->Prepare({});
    ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
    int Refused = 0;
    for (int Row = 1; Row <= 7; ++Row) {
        // Row 4 repeats the key of row 2.
        if (!L->Row({QString::number(Row == 4 ? 2 : Row), QStringLiteral("r%1").arg(Row)}))
            ++Refused;
    }
    ASSERT_TRUE(L->Finish()) << L->FinishError.toStdString();
    // The batching loaders give their verdict later, the others at once: row 4 either way, once.
    if (Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::MySql) {
        EXPECT_EQ(Refused, 0);
        EXPECT_EQ(L->Deferred, std::vector<int>{4});
    } else {
        EXPECT_EQ(Refused, 1);
        EXPECT_TRUE(L->Deferred.empty());
    }
    EXPECT_EQ(Column(QStringLiteral("select count(*) from dbw_t")), QStringList{"6"});
    EXPECT_TRUE(L->Log.join(QLatin1Char('\n')).contains(QLatin1String("Record/Line:4 Record Rejected: ")))
        << L->Log.join(QLatin1Char('\n')).toStdString();
}

TEST_P(NativeWriterTest, StatementsForSqlFunctionsBlobsAndUserSqlTheLoaderForPlainAdds)
{
    struct Case
    {
        const char *What;
        bool Loader;
    };
    const QString Now = Kind() == TDbKind::MySql || Kind() == TDbKind::SQLite ? QStringLiteral("'sql'")
                                                                              : QStringLiteral("'sql'");
    {
        std::unique_ptr<Load> L = NewLoad(ttADD);
        L->Prepare({}, {{"note", fmtSqlFunction}}, {{"note", Now}});
        EXPECT_FALSE(L->UsesLoader());
        ASSERT_TRUE(L->Start()) << L->StartError.toStdString();
        EXPECT_TRUE(L->Row({"1", "one"}));
        ASSERT_TRUE(L->Finish());
    }
    {
        TWriterConnection W = WriterOf(Kind(), Server, Table);
        W.UseUserDefinedSQL = true;
        W.SqlInsert = QStringLiteral("insert into dbw_t (id, name) values (:F1, :F2)");
        Load L(Kind(), W);
        L.Prepare({}, {{"big", fmtNotMapped},
                       {"amount", fmtNotMapped},
                       {"dday", fmtNotMapped},
                       {"stamp", fmtNotMapped},
                       {"note", fmtNotMapped}});
        EXPECT_FALSE(L.UsesLoader());
        ASSERT_TRUE(L.Start()) << L.StartError.toStdString();
        EXPECT_TRUE(L.Row({"2", "user"}));
        ASSERT_TRUE(L.Finish());
    }
    EXPECT_EQ(Column(QStringLiteral("select note from dbw_t where id = 1")), QStringList{"sql"});
    EXPECT_EQ(Column(QStringLiteral("select name from dbw_t where id = 2")), QStringList{"user"});
}

TEST_P(NativeWriterTest, CatalogueOfTheTargetTable)
{
    std::unique_ptr<TImporterDM> W = CreateTargetWriter(DbTargetKind(Kind()));
    W->SetConnection(WriterOf(Kind(), Server, Table));
    const TZELFieldDefs Fields = W->GetFieldsForTable(Table);
    QStringList Names;
    for (const TZELFieldDef &F : Fields)
        Names << F.FieldName;
    ASSERT_EQ(Fields.size(), 7u) << Names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(Fields[0].FieldNo, 1);
    EXPECT_EQ(Fields[0].FieldName.toLower(), QStringLiteral("id"));
    EXPECT_TRUE(Fields[0].PK);
    EXPECT_TRUE(Fields[0].Mandatory);
    EXPECT_FALSE(Fields[1].PK);
    EXPECT_FALSE(Fields[1].Mandatory);
    EXPECT_EQ(Fields[1].ValFieldType, zftString);
    EXPECT_EQ(Fields[1].Length, 40);
    EXPECT_EQ(Fields[2].ValFieldType, zftInteger);
    EXPECT_EQ(Fields[3].Scale, 4);
    EXPECT_EQ(Fields[4].ValFieldType, zftDate);
    // MariaDB's DATETIME is of the date class.
    EXPECT_EQ(Fields[5].ValFieldType, Kind() == TDbKind::MySql ? zftDate : zftTimeStamp);
}

FERROLIN_ALL_DB_KINDS(NativeWriterTest);

// Stored procedures: their input parameters are the fields, one call per row.
TEST(NativeWriterModes, StoredProceduresOnPostgresAndMariaDB)
{
    struct Case
    {
        TDbKind Kind;
        const char *Create;
        const char *Target;
    };
    const Case Cases[] = {
        {TDbKind::PostgreSQL,
         "create or replace procedure dbw_add(x int, y varchar) language sql as $$ insert into dbw_p values "
         "(x, y) $$",
         "public.dbw_add"},
        {TDbKind::MySql,
         "create procedure dbw_add(in x int, in y varchar(20)) insert into dbw_p values (x, y)", "dbw_add"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(DbKindName(C.Kind));
        FERROLIN_REQUIRE_SERVER(info, DbServerFor(C.Kind));
        std::unique_ptr<TDbConnection> Db = TDbConnection::Open(C.Kind, LogonOf(*info));
        Db->ExecDirect(QStringLiteral("drop table if exists dbw_p"));
        Db->ExecDirect(QStringLiteral("drop procedure if exists dbw_add"));
        Db->ExecDirect(QStringLiteral("create table dbw_p (a int, b varchar(20))"));
        Db->ExecDirect(QString::fromLatin1(C.Create));
        TWriterConnection W = WriterOf(C.Kind, *info, QString::fromLatin1(C.Target));
        W.TableType = ttStoredProcedure;
        W.TransformationType = ttUPDATE;
        Load L(C.Kind, W);
        L.Prepare({});
        ASSERT_EQ(L.Fields.size(), 2u);
        EXPECT_EQ(L.Fields[0].FieldName, QStringLiteral("x"));
        EXPECT_FALSE(L.UsesLoader());
        ASSERT_TRUE(L.Start()) << L.StartError.toStdString();
        EXPECT_TRUE(L.Row({"1", "one"}));
        EXPECT_TRUE(L.Row({"2", "<null>"}));
        ASSERT_TRUE(L.Finish()) << L.FinishError.toStdString();
        std::unique_ptr<TDbQuery> Q =
            Db->Query(QStringLiteral("select a, coalesce(b, '-') from dbw_p order by a"));
        QStringList Rows;
        while (Q->Next())
            Rows << Q->Text(0) + QLatin1Char('|') + Q->Text(1);
        EXPECT_EQ(Rows, (QStringList{"1|one", "2|-"}));
    }
}

// MariaDB: a TEXT column is bound as text in statements, BIGINT keeps its 64 bits, dates and
// times travel as text with milliseconds.
TEST(NativeWriterModes, MariaDbTextBigintAndDateRules)
{
    FERROLIN_REQUIRE_SERVER(maria, mariadbServer());
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    std::unique_ptr<TDbConnection> Db = TDbConnection::Open(TDbKind::MySql, LogonOf(*maria));
    Db->ExecDirect(QStringLiteral("drop table if exists dbw_m"));
    Db->ExecDirect(
        QStringLiteral("create table dbw_m (id bigint primary key, body text, d date, ts datetime(3), "
                       "t time(3))"));
    TWriterConnection W = WriterOf(TDbKind::MySql, *maria, QStringLiteral("dbw_m"));
    Load L(TDbKind::MySql, W);
    L.Prepare({});
    // TEXT counts as a blob: the add takes statements.
    EXPECT_FALSE(L.UsesLoader());
    ASSERT_TRUE(L.Start()) << L.StartError.toStdString();
    EXPECT_TRUE(L.Row({"9223372036854775807", QStringLiteral("long é text"), "2024-02-29 13:14:15.678",
                       "2024-02-29 13:14:15.678", "1899-12-30 13:14:15.678"}));
    ASSERT_TRUE(L.Finish()) << L.FinishError.toStdString();
    std::unique_ptr<TDbQuery> Q = Db->Query(QStringLiteral("select id, body, d, ts, t from dbw_m"));
    ASSERT_TRUE(Q->Next());
    EXPECT_EQ(Q->Text(0), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(Q->Text(1), QStringLiteral("long é text"));
    EXPECT_EQ(Q->Text(2), QStringLiteral("2024-02-29"));
    EXPECT_EQ(Q->Text(3), QStringLiteral("2024-02-29 13:14:15.678"));
    EXPECT_EQ(Q->Text(4), QStringLiteral("13:14:15.678"));
}

// A mapped blob column takes statements; the loader's table is the rest.
TEST(NativeWriterModes, AMappedBlobTakesStatements)
{
    FERROLIN_REQUIRE_SERVER(pg, postgresServer());
    std::unique_ptr<TDbConnection> Db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(*pg));
    Db->ExecDirect(QStringLiteral("drop table if exists dbw_b; create table dbw_b (id int, raw bytea)"));
    Load L(TDbKind::PostgreSQL, WriterOf(TDbKind::PostgreSQL, *pg, QStringLiteral("public.dbw_b")));
    L.Prepare({});
    EXPECT_FALSE(L.UsesLoader());
    ASSERT_TRUE(L.Start()) << L.StartError.toStdString();
    EXPECT_TRUE(L.Row({"1", "\\x0102"}));
    ASSERT_TRUE(L.Finish());
    EXPECT_EQ(Db->Query(QStringLiteral("select raw from dbw_b"))->Next(), true);
}

// Catalogue rules of single kinds.
TEST(NativeWriterCatalogue, PostgresNeedsTheSchemaAndCountsEveryConstrainedColumn)
{
    FERROLIN_REQUIRE_SERVER(pg, postgresServer());
    std::unique_ptr<TDbConnection> Db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(*pg));
    Db->ExecDirect(QStringLiteral(
        "drop table if exists \"dbw s\".\"Odd \"\"Name\"\"\"; drop schema if exists \"dbw s\"; "
        "create schema \"dbw s\"; create table \"dbw s\".\"Odd \"\"Name\"\"\" "
        "(a int primary key, b int unique, c varchar(5) default 'x' check (c <> ''))"));
    std::unique_ptr<TImporterDM> W = CreateTargetWriter(dtPostgreSQL);
    W->SetConnection(WriterOf(TDbKind::PostgreSQL, *pg, QStringLiteral("\"dbw s\".\"Odd \"\"Name\"\"\"")));
    const TZELFieldDefs Fields = W->GetFieldsForTable(QStringLiteral("\"dbw s\".\"Odd \"\"Name\"\"\""));
    ASSERT_EQ(Fields.size(), 3u);
    EXPECT_TRUE(Fields[0].PK && Fields[1].PK && Fields[2].PK);
    EXPECT_EQ(Fields[2].DBDefault, QStringLiteral("'x'::character varying"));
    EXPECT_EQ(Fields[2].DataType, QStringLiteral("CHARACTER VARYING"));
    EXPECT_TRUE(W->GetFieldsForTable(QStringLiteral("dbw_t")).empty());
}

TEST(NativeWriterCatalogue, FirebirdNamesAndDefaults)
{
    FERROLIN_REQUIRE_SERVER(fb, firebirdServer());
    std::unique_ptr<TDbConnection> Db = TDbConnection::Open(TDbKind::Firebird, LogonOf(*fb));
    for (const char *Drop : {"drop table dbw_fb", "drop table \"dbw_lower\""}) {
        try {
            Db->ExecDirect(QString::fromLatin1(Drop));
        } catch (const EDbError &) {
        }
    }
    Db->ExecDirect(QStringLiteral("create table dbw_fb (k int not null primary key, u int not null unique, "
                                  "amount numeric(18,4) default 1.5, big bigint, txt varchar(10))"));
    Db->ExecDirect(QStringLiteral("create table \"dbw_lower\" (k int not null primary key)"));
    std::unique_ptr<TImporterDM> W = CreateTargetWriter(dtInterbase);
    W->SetConnection(WriterOf(TDbKind::Firebird, *fb, QStringLiteral("DBW_FB")));
    const TZELFieldDefs Fields = W->GetFieldsForTable(QStringLiteral("DBW_FB"));
    ASSERT_EQ(Fields.size(), 5u);
    EXPECT_TRUE(Fields[0].PK && Fields[1].PK);
    EXPECT_FALSE(Fields[2].PK);
    EXPECT_EQ(Fields[2].DataType, QStringLiteral("INT64"));
    EXPECT_EQ(Fields[2].Scale, 4);
    EXPECT_EQ(Fields[2].DBDefault, QStringLiteral(" 1.5"));
    EXPECT_EQ(Fields[4].Length, 10);
    // A lower-case name finds its quoted relation, but the key lookup compares upper case.
    const TZELFieldDefs Lower = W->GetFieldsForTable(QStringLiteral("dbw_lower"));
    ASSERT_EQ(Lower.size(), 1u);
    EXPECT_FALSE(Lower[0].PK);
    EXPECT_EQ(TIBImporterDM::FieldTypeName(23), QStringLiteral("UNKNOWN"));
}

TEST(NativeWriterCatalogue, CompactEditionIsNotAvailableOnThisPlatform)
{
    std::unique_ptr<TImporterDM> W = CreateTargetWriter(dtSqlServerCE);
    ASSERT_TRUE(W);
    TWriterConnection C;
    C.ConnectionType = dtSqlServerCE;
    C.TargetTable = QStringLiteral("t");
    W->SetConnection(C);
    try {
        W->GetFieldsForTable(QStringLiteral("t"));
        FAIL() << "a Compact Edition catalogue was read";
    } catch (const EZelError &E) {
        EXPECT_TRUE(E.message().endsWith(
            QLatin1String("SQL Server Compact Edition is not available on this platform")))
            << E.message().toStdString();
    }
}

} // namespace
} // namespace ferrolin::test
