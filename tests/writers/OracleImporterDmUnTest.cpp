// The Oracle writer against the fake Oracle client (no Oracle server or client runs here): the
// catalogue, every transformation type with batches, refused rows of a batch, direct-path blocks,
// the start and end of a load, procedure calls, LOBs and scripts.

#include "writers/OracleImporterDmUn.h"

#include "WriterDriver.h"
#include "foundation/ZelToolsEnums.h"
#include "platform/oracle/FakeOciClient.h"

#include <QRegularExpression>

using namespace ferrolin;
using test::NullValue;
using test::TValue;

namespace {

// The column order here fixes the layout of every expected row: ID, NAME, PRICE, BORN, STAMP,
// NOTE, MY COL. NOTE has a default, which shows whether an insert left the column out, and the
// last name has a blank, so it needs quotes in SQL.
constexpr char ItemsTable[] =
    "SCOTT.ITEMS(ID NUMBER(9) PRIMARY KEY, NAME NVARCHAR2(10), PRICE NUMBER(10,2), "
    "BORN DATE, STAMP TIMESTAMP(3), NOTE VARCHAR2(20) DEFAULT 'none' COMMENT 'free text', "
    "\"MY COL\" VARCHAR2(5))";

// Fake stands in for the Oracle client in every test. As a member it outlives the writers that the
// test bodies create, so sessions and LOBs still open can be counted once a writer is gone.
class OracleWriter : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        Fake.table(ItemsTable);
    }

    // The default batch of two rows is small on purpose: a load of three rows already posts one
    // full batch and leaves a last one partly filled.
    TWriterConnection Config(TTransformationType Type, int BatchSize = 2) const
    {
        TWriterConnection w;
        w.ConnectionType = dtOracle;
        w.Logon.Server = QStringLiteral("ORCL");
        w.Logon.UserName = QStringLiteral("scott");
        w.Logon.Password = QStringLiteral("tiger");
        w.TargetTable = QStringLiteral("SCOTT.ITEMS");
        w.TransformationType = Type;
        w.BatchSize = BatchSize;
        w.Sql.Separator = QStringLiteral("GO");
        return w;
    }

    // The target's fields with the named ones mapped (ID the key), the others not.
    TZELFieldDefs Fields(TImporterDM &W, const QStringList &Mapped)
    {
        TZELFieldDefs fields = W.GetFieldsForTable(W.Connection().TargetTable);
        for (TZELFieldDef &f : fields) {
            f.MappingType = Mapped.contains(f.FieldName) ? fmtMappedTo : fmtNotMapped;
            // The key is marked whether or not ID is among the mapped names.
            f.Key = f.FieldName == QLatin1String("ID");
        }
        return fields;
    }

    // Each call has a writer of its own that is destroyed on return, so afterwards the table and
    // the session count show the load's final state. The values of a row stand in column order.
    test::TLoadOutcome Load(const TWriterConnection &C, const QStringList &Mapped,
                            const std::vector<std::vector<TValue>> &Rows, int AbortAfter = -1)
    {
        TOracleImporterDm w;
        w.SetConnection(C);
        TZELFieldDefs fields = Fields(w, Mapped);
        return test::DriveLoad(w, fields, C.TargetTable, Rows, AbortAfter);
    }

    QStringList Items() { return Fake.rows("SCOTT.ITEMS"); }

    // Two rows for updates and deletes to find. Their notes n1 and n2 differ from the column
    // default 'none', so the expected lists tell them from rows that a load inserted.
    void Seed()
    {
        Fake.addRow("SCOTT.ITEMS", QStringLiteral("1|one|<null>|<null>|<null>|n1|<null>"));
        Fake.addRow("SCOTT.ITEMS", QStringLiteral("2|two|<null>|<null>|<null>|n2|<null>"));
    }

    test::FakeOciClient Fake;
};

// A row for loads that map only ID and NAME, which are the table's first two columns.
std::vector<TValue> IdName(const QString &Id, const QString &Name)
{
    return {{Id}, {Name}};
}

// One writer reads the columns of a table, is refused a name without an owner, and then reads the
// arguments of a procedure once its connection says that the target is one.
TEST_F(OracleWriter, CatalogueGivesColumnsKeysDefaultsAndProcedureArguments)
{
    TOracleImporterDm w;
    w.SetConnection(Config(ttADD));
    // Quoted owner and table names must find the same table as plain SCOTT.ITEMS.
    const TZELFieldDefs fields = w.GetFieldsForTable(QStringLiteral("\"SCOTT\".\"ITEMS\""));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[0].FieldName, QStringLiteral("ID"));
    EXPECT_TRUE(fields[0].PK);
    EXPECT_TRUE(fields[0].Mandatory);
    // For a NUMBER column the length is its precision: NUMBER(9) gives 9, while the 2 of
    // NUMBER(10,2) appears as the scale below.
    EXPECT_EQ(fields[0].Length, 9);
    EXPECT_EQ(fields[0].ValFieldType, zftFloat);
    EXPECT_EQ(fields[1].ValFieldType, zftWideString);
    EXPECT_EQ(fields[2].Scale, 2);
    EXPECT_EQ(fields[3].ValFieldType, zftDate);
    EXPECT_EQ(fields[4].ValFieldType, zftTimeStamp);
    EXPECT_EQ(fields[5].DBDefault, QStringLiteral("none"));
    EXPECT_EQ(fields[5].Remark, QStringLiteral("free text"));
    EXPECT_EQ(fields[5].ValFieldType, zftWideString)
        << "the client's UTF-8 takes more than a byte a character";
    EXPECT_EQ(fields[6].FieldName, QStringLiteral("MY COL"));
    // Reading the catalogue must not leave its session open, although the writer still exists.
    EXPECT_EQ(Fake.openSessions(), 0);

    try {
        w.GetFieldsForTable(QStringLiteral("ITEMS"));
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below catches only the writer's own error.
        FAIL() << "a table name without its owner names no columns";
    } catch (const EZelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot get list of fields for table ITEMS"));
    }

    Fake.procedure("SCOTT.PKG.ADD_ITEM(P_ID NUMBER(9), P_NAME VARCHAR2(10))");
    TWriterConnection c = Config(ttADD);
    // The table type makes the same GetFieldsForTable call look for procedure arguments instead of
    // columns.
    c.TableType = ttStoredProcedure;
    w.SetConnection(c);
    const TZELFieldDefs arguments = w.GetFieldsForTable(QStringLiteral("SCOTT.PKG.ADD_ITEM"));
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[1].FieldName, QStringLiteral("P_NAME"));
    EXPECT_EQ(arguments[1].Length, 10);
}

// Expected is the whole table after the load, so it includes the rows of Seed that the load left
// alone.
struct TypeCase
{
    TTransformationType Type;
    std::vector<std::vector<TValue>> Rows;
    QStringList Expected;
};

// With batches of two, a row can still be waiting in memory when a later row asks for or changes
// its key. Each type has to give the result it would give if every row were written at once.
TEST_F(OracleWriter, EveryTransformationTypeSeesTheRowsOfItsOwnBatch)
{
    // The NULLs of PRICE, BORN and STAMP, which lie between NAME and NOTE. "3|c" + rest +
    // "none|<null>" is a new row: NOTE is not mapped, so the insert leaves it out and its default
    // applies.
    const QString rest = QStringLiteral("|<null>|<null>|<null>|");
    const std::vector<TypeCase> cases = {
        {ttADD,
         {IdName("3", "c"), IdName("4", "d"), IdName("5", "e")},
         {"1|one" + rest + "n1|<null>", "2|two" + rest + "n2|<null>", "3|c" + rest + "none|<null>",
          "4|d" + rest + "none|<null>", "5|e" + rest + "none|<null>"}},
        // The third row's key waits in the batch: the count must see it, so it is not added again.
        {ttADDONLY,
         {IdName("3", "c"), IdName("1", "x"), IdName("3", "dup"), IdName("4", "d")},
         {"1|one" + rest + "n1|<null>", "2|two" + rest + "n2|<null>", "3|c" + rest + "none|<null>",
          "4|d" + rest + "none|<null>"}},
        // The update of key 3 follows its insert, as in the source.
        {ttADDUPDATE,
         {IdName("3", "c"), IdName("3", "C2"), IdName("1", "uno")},
         {"1|uno" + rest + "n1|<null>", "2|two" + rest + "n2|<null>", "3|C2" + rest + "none|<null>"}},
        {ttUPDATE,
         {IdName("1", "uno"), IdName("9", "nobody")},
         {"1|uno" + rest + "n1|<null>", "2|two" + rest + "n2|<null>"}},
        {ttDELETE, {IdName("2", "")}, {"1|one" + rest + "n1|<null>"}},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(TransformationTypeToStr(c.Type).toStdString());
        // Defining the table again empties it, so each case starts from the two rows of Seed and
        // not from the result of the case before.
        Fake.table(ItemsTable);
        Seed();
        const test::TLoadOutcome r = Load(Config(c.Type), {"ID", "NAME"}, c.Rows);
        EXPECT_TRUE(r.Started) << r.StartError.toStdString();
        EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
        // Skipping a row is not a refusal: the keys that add-only finds present, and key 9, which
        // the update finds nowhere, must not be logged as errors.
        EXPECT_TRUE(r.Rejected.isEmpty()) << r.LogTexts("Error").join('\n').toStdString();
        EXPECT_EQ(Items(), c.Expected);
        EXPECT_EQ(Fake.openSessions(), 0);
    }
}

// Batches of three split the five rows into 1 to 3 and 4 to 5. Two neighbouring rows fail in the
// first batch and the last row in the second, so the rows around a failure must still be written.
TEST_F(OracleWriter, RefusedRowsOfABatchAreNamedAndTheOthersWritten)
{
    Fake.failValue("bad", 12899, "value too large for column");
    const test::TLoadOutcome r = Load(
        Config(ttADD, 3), {"ID", "NAME"},
        {IdName("1", "a"), IdName("2", "bad"), IdName("3", "bad"), IdName("4", "d"), IdName("5", "bad")});
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    // These are record numbers of the source, not positions in a batch: record 5 is the second row
    // of its batch.
    EXPECT_EQ(r.Rejected, QList<int>({2, 3, 5}));
    EXPECT_EQ(r.LogTexts("Error"),
              QStringList({"Record/Line:2 Record Rejected: ORA-12899: value too large for column",
                           "Record/Line:3 Record Rejected: ORA-12899: value too large for column",
                           "Record/Line:5 Record Rejected: ORA-12899: value too large for column"}));
    EXPECT_EQ(Items().size(), 2);
    // Each batch is executed once from offset 0, with three rows and then two. A refused row must
    // not cause the rest of its batch to be sent again.
    EXPECT_EQ(Fake.log().filter(QRegularExpression(" batch$")),
              QStringList({"execute iters=3 rowoff=0 batch", "execute iters=2 rowoff=0 batch"}));
}

// Seven rows in blocks of three: row 2 fails in conversion, rows 4 to 6 are lost with their
// refused block, and row 7 is loaded from the third block. That leaves rows 1, 3 and 7.
TEST_F(OracleWriter, DirectPathLoadsBlocksRejectsFailedRowsAndNullsUnmappedColumns)
{
    Fake.dirPathRows(3);
    // Block 1 loads row 1, then row 3 (row 2 cannot be converted); block 2 is refused.
    Fake.failLoad(3, 1653, "unable to extend table SCOTT.ITEMS");
    // The batch size is far above the number of rows, so the block borders in this test come from
    // the three rows set on the fake.
    TWriterConnection c = Config(ttADD, 1000);
    c.USEDpl = true;
    TOracleImporterDm w;
    w.SetConnection(c);
    TZELFieldDefs fields = Fields(w, {"ID", "NAME", "BORN", "STAMP", "MY COL"});
    // The values follow the column order, with NullValue at PRICE and NOTE, which are not mapped.
    // The year 0987 must keep its leading zero, and the name has characters that take more than
    // one byte in UTF-8.
    auto row = [](int Id, const QString &Col, const QString &Born = QStringLiteral("0987-03-05 07:08:09")) {
        return std::vector<TValue>{{QString::number(Id)},
                                   {QStringLiteral("Grüße €")},
                                   NullValue,
                                   {Born},
                                   {"2024-03-05 07:08:09.045"},
                                   NullValue,
                                   {Col}};
    };
    // Row 2's date has a month 13: the loader cannot convert it.
    const test::TLoadOutcome r =
        test::DriveLoad(w, fields, c.TargetTable,
                        {row(1, "ab"), row(2, "b", "2024-13-05 07:08:09"), row(3, "c"), row(4, "d"),
                         row(5, "e"), row(6, "f"), row(7, "g")});
    EXPECT_TRUE(w.UsesDirectPath());
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    // Row 2 is refused alone, while the failed second block takes all three of its rows with it.
    EXPECT_EQ(r.Rejected, QList<int>({2, 4, 5, 6}));
    EXPECT_EQ(r.Written, 3);
    // The first error is about row 2, so index 1 is the first row of the refused block.
    EXPECT_EQ(r.LogTexts("Error").value(1),
              QStringLiteral("Record/Line:4 Record Rejected: ORA-01653: unable to extend table SCOTT.ITEMS"));
    // Fields matched the plain name MY COL, so the quotes were added to the list during the load;
    // this test therefore keeps the list itself instead of calling Load.
    EXPECT_EQ(fields[6].FieldName, QStringLiteral("\"MY COL\""));
    // NOTE is NULL here although the column has the default 'none': the direct path does not apply
    // it, unlike the inserts of the array tests.
    const QString values =
        QStringLiteral("|Grüße €|<null>|0987-03-05 07:08:09|2024-03-05 07:08:09.045|<null>|");
    EXPECT_EQ(Items(), QStringList({"1" + values + "ab", "3" + values + "c", "7" + values + "g"}));

    const QStringList columns = Fake.log(QStringLiteral("dirpath column"));
    // The size is twice the column's length plus one: 10 characters give 21 here, and the 5 of MY
    // COL give 11 below.
    EXPECT_TRUE(columns.contains(QStringLiteral("dirpath column NAME type=chr size=21 charset=1000")));
    EXPECT_TRUE(columns.contains(
        QStringLiteral("dirpath column BORN type=chr size=40 format=YYYY-MM-DD HH24:MI:SS")));
    EXPECT_TRUE(columns.contains(
        QStringLiteral("dirpath column STAMP type=chr size=40 format=YYYY-MM-DD HH24:MI:SS.FF")));
    EXPECT_TRUE(columns.contains(QStringLiteral("dirpath column \"MY COL\" type=chr size=11 charset=1000")));
    // The nine digits of NUMBER(9) go up to 999999999, which fits a four-byte integer.
    EXPECT_TRUE(columns.contains(QStringLiteral("dirpath column ID type=int size=4")));
    // The session is committed before the load starts, the loader finished before the last commit.
    const QStringList log = Fake.log();
    EXPECT_LT(log.indexOf(QStringLiteral("commit")), log.indexOf(QRegularExpression("dirpath prepare.*")));
    EXPECT_LT(log.indexOf(QRegularExpression("dirpath finish.*")), log.lastIndexOf(QStringLiteral("commit")));
}

// The direct path is asked for in each case, but an SQL expression, a look at existing keys or a
// user's own statement needs real SQL. The load must then fall back to array inserts and still
// succeed.
TEST_F(OracleWriter, LoadsTheDirectPathCannotTakeGoThroughArrays)
{
    struct Case
    {
        const char *Name;
        TTransformationType Type;
        bool SqlFunction;
        bool UserSql;
    };
    for (const Case &k :
         {Case{"sql function", ttADD, true, false}, Case{"add new only", ttADDONLY, false, false},
          Case{"user sql", ttADD, false, true}}) {
        SCOPED_TRACE(k.Name);
        Fake.table(ItemsTable);
        TWriterConnection c = Config(k.Type);
        c.USEDpl = true;
        c.UseUserDefinedSQL = k.UserSql;
        // Filled in for every case, but only the "user sql" case switches it on through
        // UseUserDefinedSQL.
        c.SqlInsert = QStringLiteral("insert into SCOTT.ITEMS (ID,NAME) values (:F1,:F2 )");
        TOracleImporterDm w;
        w.SetConnection(c);
        TZELFieldDefs fields = Fields(w, {"ID", "NAME"});
        if (k.SqlFunction) {
            // Field 5 is NOTE. The expression goes into the statement as SQL text, hence its own
            // quotes, and its value takes the place of the default 'none'.
            fields[5].MappingType = fmtSqlFunction;
            fields[5].Expression = QStringLiteral("'fixed'");
        }
        const test::TLoadOutcome r = test::DriveLoad(w, fields, c.TargetTable, {IdName("1", "a")});
        EXPECT_FALSE(w.UsesDirectPath());
        EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
        EXPECT_TRUE(Fake.log(QStringLiteral("dirpath")).isEmpty());
        EXPECT_EQ(Items().size(), 1);
        if (k.SqlFunction) {
            EXPECT_EQ(Items().value(0), QStringLiteral("1|a|<null>|<null>|<null>|fixed|<null>"));
        }
    }
}

// Each case breaks one step of the start. Whichever it is, the start gives that step's own error,
// the finish reports a rollback, no row is written and the script after the rows does not run.
TEST_F(OracleWriter, LoadStartsOnlyWhenEveryStepSucceeds)
{
    struct Case
    {
        const char *Name;
        std::function<void(TWriterConnection &, test::FakeOciClient &)> Setup;
        QString Error;
    };
    const std::vector<Case> cases = {
        {"no key", [](TWriterConnection &C, test::FakeOciClient &) { C.TransformationType = ttUPDATE; },
         "No Update Key Field Was specified"},
        {"script before",
         [](TWriterConnection &, test::FakeOciClient &F) {
             // The script is written in lower case below; the fake matches statements without
             // regard to case.
             F.failStatement("BAD SCRIPT", 900, "invalid SQL statement");
         },
         "ORA-00900: invalid SQL statement"},
        {"batch size", [](TWriterConnection &C, test::FakeOciClient &) { C.BatchSize = -1; },
         "The batch size -1 is not valid: it must be 0 or more"},
        {"logon",
         [](TWriterConnection &, test::FakeOciClient &F) { F.failLogon(1017, "invalid username/password"); },
         "ORA-01017: invalid username/password"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        // Failures set on the fake would otherwise last into the next case. The reset takes the
        // table with it, so the table is defined again.
        Fake.reset();
        Fake.table(ItemsTable);
        TOracleImporterDm w;
        // The fields are read with a working connection first. Setup comes after that, since a
        // failing logon would already stop the catalogue from being read.
        w.SetConnection(Config(ttADD));
        TZELFieldDefs fields = Fields(w, {"ID", "NAME"});
        TWriterConnection c = Config(ttADD);
        k.Setup(c, Fake);
        // Only the "no key" case loads with ttUPDATE, and it loses its key mark here; the other
        // cases keep ID as the key.
        for (TZELFieldDef &f : fields)
            f.Key = f.Key && c.TransformationType != ttUPDATE;
        w.SetConnection(c);
        TWriterLoadSettings settings;
        // Every case has this script, but only the "script before" case makes the fake refuse it.
        settings.SqlBefore = QStringList{QStringLiteral("bad script")};
        settings.SqlAfter = QStringList{QStringLiteral("after script")};
        const test::TLoadOutcome r =
            test::DriveLoad(w, fields, c.TargetTable, {IdName("1", "a")}, -1, settings);
        EXPECT_FALSE(r.Started);
        EXPECT_EQ(r.StartError, k.Error);
        EXPECT_FALSE(r.Finished);
        EXPECT_EQ(r.FinishError, QStringLiteral("Transformation was rolled back"));
        EXPECT_TRUE(Fake.log(QStringLiteral("prepare after script")).isEmpty());
        EXPECT_TRUE(r.SqlAfter.isEmpty());
        EXPECT_TRUE(Items().isEmpty());
    }
}

// The load stops after three of four rows, with batches and blocks of two. Rows 1 and 2 have
// filled a batch by then and row 3 is still waiting; only a load that commits as it goes may keep
// the first two.
TEST_F(OracleWriter, CancelledLoadKeepsOnlyWhatWasCommitted)
{
    // Kept is the number of rows left in the table after the cancelled load.
    struct Case
    {
        bool CommitData;
        bool DirectPath;
        int Kept;
    };
    for (const Case &k : {Case{false, false, 0}, Case{true, false, 2}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "commit " << k.CommitData << " direct path " << k.DirectPath);
        Fake.table(ItemsTable);
        Fake.dirPathRows(2);
        TWriterConnection c = Config(ttADD, 2);
        c.CommitData = k.CommitData;
        c.USEDpl = k.DirectPath;
        TOracleImporterDm w;
        w.SetConnection(c);
        TZELFieldDefs fields = Fields(w, {"ID", "NAME"});
        TWriterLoadSettings settings;
        settings.SqlAfter = QStringList{QStringLiteral("after script")};
        const test::TLoadOutcome r = test::DriveLoad(
            w, fields, c.TargetTable,
            {IdName("1", "a"), IdName("2", "b"), IdName("3", "c"), IdName("4", "d")}, 3, settings);
        EXPECT_EQ(Items().size(), k.Kept);
        EXPECT_TRUE(r.LogTexts("Error").contains(QStringLiteral("Transformation was rolled back")));
        // The script after the rows must not run even where a batch was committed.
        EXPECT_TRUE(Fake.log(QStringLiteral("prepare after script")).isEmpty());
        EXPECT_TRUE(r.SqlAfter.isEmpty());
    }
}

// A flush posts the rows the batch holds and commits them when the load commits as it goes; a post
// that fails is reported and leaves the rows waiting, and nothing is raised.
TEST_F(OracleWriter, FlushPostsTheHeldRowsAndReportsAFailedPost)
{
    struct Case
    {
        const char *Name;
        bool CommitData;
        bool Fails;
    };
    for (const Case &k : {Case{"one transaction", false, false}, Case{"commit data", true, false},
                          Case{"failed post", true, true}}) {
        SCOPED_TRACE(k.Name);
        Fake.reset();
        Fake.table(ItemsTable);
        if (k.Fails)
            Fake.failStatement("INSERT INTO", 3113, "end-of-file on communication channel");
        // Five is more than the two rows sent, so LoadData only stores them and nothing is posted
        // before the Flush.
        TWriterConnection c = Config(ttADD, 5);
        c.CommitData = k.CommitData;
        TOracleImporterDm w;
        w.SetConnection(c);
        TZELFieldDefs fields = Fields(w, {"ID", "NAME"});
        // The writer is driven step by step here because the test has to look at it between the
        // last row and FinishLoad, which DriveLoad would not allow.
        std::vector<TLogMessage> log;
        w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
        w.SetFieldsList(fields, c.TargetTable);
        QString error;
        ASSERT_TRUE(w.StartLoad({}, error)) << error.toStdString();
        for (int row = 1; row <= 2; ++row) {
            w.SetSourceRecordNo(row);
            for (TZELFieldDef &f : fields) {
                if (f.MappingType != fmtMappedTo)
                    continue;
                f.StrValue = f.FieldName == QLatin1String("ID") ? QString::number(row) : QStringLiteral("n");
                f.AnsiStrValue = StringToAnsi(f.StrValue);
                // Fields that are not mapped are passed over above; each mapped one gets both its
                // wide and its ANSI text before it is handed to the writer.
                ASSERT_TRUE(w.AssignFieldValue(f));
            }
            ASSERT_TRUE(w.LoadData());
        }
        ASSERT_EQ(w.PendingRows(), 2);
        // The start of a load may commit as well, so only commits made after this point are
        // counted for the Flush.
        const qsizetype commits = Fake.log(QStringLiteral("commit")).size();
        // As the engine reaches it.
        TImporterDM &writer = w;
        // Starts as the opposite of the expected result, so a Flush that throws and assigns
        // nothing also fails the comparison below.
        bool flushed = !k.Fails;
        EXPECT_NO_THROW(flushed = writer.Flush());
        EXPECT_EQ(flushed, !k.Fails);
        // After a failed post both rows are still held, so PendingRows stays at 2 and the table
        // stays empty.
        EXPECT_EQ(w.PendingRows(), k.Fails ? 2 : 0);
        EXPECT_EQ(Items().size(), k.Fails ? 0 : 2);
        EXPECT_EQ(Fake.log(QStringLiteral("commit")).size() - commits, k.CommitData && !k.Fails ? 1 : 0);
        EXPECT_EQ(test::LogTextsOf(log, "Error"),
                  k.Fails ? QStringList{"ORA-03113: end-of-file on communication channel"} : QStringList());
        // Ends the load as aborted, after the log was compared, so messages of the finish do not
        // count as messages of the Flush.
        w.FinishLoad(true);
    }
}

// The connection says ttUPDATE and no field is marked as key, yet the load must start: for a
// procedure target each row becomes a call, whatever the type. Three rows with batches of two also
// leave a last batch of one.
TEST_F(OracleWriter, ProcedureTargetIsCalledOncePerRow)
{
    Fake.procedure("SCOTT.ADD_ITEM(P_ID NUMBER(9), P_WHEN DATE, P_NAME VARCHAR2(10))");
    TWriterConnection c = Config(ttUPDATE, 2);
    c.TableType = ttStoredProcedure;
    c.TargetTable = QStringLiteral("SCOTT.ADD_ITEM");
    TOracleImporterDm w;
    w.SetConnection(c);
    TZELFieldDefs fields = w.GetFieldsForTable(c.TargetTable);
    for (TZELFieldDef &f : fields)
        f.MappingType = fmtMappedTo;
    // The date argument is an expression inside the call, so the rows below give an empty value in
    // its place to keep the others in position.
    fields[1].MappingType = fmtSqlFunction;
    fields[1].Expression = QStringLiteral("SYSDATE");
    const test::TLoadOutcome r = test::DriveLoad(
        w, fields, c.TargetTable, {{{"1"}, {}, {"a"}}, {{"2"}, {}, {"b"}}, {{"3"}, {}, {"c"}}});
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    // Parameters are numbered by field position, so the name is :F3 although only two values are
    // bound.
    EXPECT_EQ(w.Statements().InsertSQL, QStringLiteral("begin SCOTT.ADD_ITEM (:F1,SYSDATE,:F3  ) ; end;"));
    // The fake gives SYSDATE a fixed value, which makes the rows comparable.
    EXPECT_EQ(Fake.rows("SCOTT.ADD_ITEM"),
              QStringList({"1|2024-01-02 03:04:05|a", "2|2024-01-02 03:04:05|b", "3|2024-01-02 03:04:05|c"}));
}

// A mapped CLOB overrides both settings made here: neither the direct path nor the batch of 50 is
// used, and each row is sent on its own.
TEST_F(OracleWriter, MappedLobGoesRowByRowThroughTemporaryLobs)
{
    Fake.table("SCOTT.DOCS(ID NUMBER(9) PRIMARY KEY, BODY CLOB)");
    TWriterConnection c = Config(ttADD, 50);
    c.TargetTable = QStringLiteral("SCOTT.DOCS");
    c.USEDpl = true;
    TOracleImporterDm w;
    w.SetConnection(c);
    TZELFieldDefs fields = Fields(w, {"ID", "BODY"});
    // 100001 characters, ending in one that takes two bytes in UTF-8, so a mix-up of characters
    // and bytes would change or cut the end of the text.
    const QString body = QString(100000, QLatin1Char('z')) + QStringLiteral("ü");
    const test::TLoadOutcome r =
        test::DriveLoad(w, fields, c.TargetTable, {{{"1"}, {body}}, {{"2"}, {QStringLiteral("short")}}});
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_TRUE(r.LogTexts("Information")
                    .contains(QStringLiteral("Target table has blobs using array insert, BatchSize=1")));
    EXPECT_EQ(Fake.rows("SCOTT.DOCS"), QStringList({"1|" + body, "2|short"}));
    // One temporary LOB per row, the short text included, and all of them freed by the end of the
    // load.
    EXPECT_EQ(Fake.log(QStringLiteral("lob create")).size(), 2);
    EXPECT_EQ(Fake.openLobs(), 0);
}

// A script runs between StartSqlScript and EndSqlScript on one session, without a load around it.
TEST_F(OracleWriter, ScriptsRunChunkByChunkOnTheTarget)
{
    TOracleImporterDm w;
    w.SetConnection(Config(ttADD));
    QString error;
    ASSERT_TRUE(w.StartSqlScript(error)) << error.toStdString();
    // The separator has blanks and lower case although the connection says "GO". The empty line at
    // the end must not become a statement, so two are prepared.
    QStringList script{QStringLiteral("create table x (a number)"), QStringLiteral("  go "),
                       QStringLiteral("grant select on x to public"), QString()};
    w.ExecuteScript(script);
    EXPECT_EQ(Fake.log(QStringLiteral("prepare")),
              QStringList({"prepare create table x (a number)", "prepare grant select on x to public"}));
    Fake.failStatement("BROKEN", 900, "invalid SQL statement");
    EXPECT_FALSE(w.ExecSql(QStringLiteral("broken"), 0, error));
    EXPECT_EQ(error, QStringLiteral("ORA-00900: invalid SQL statement"));
    // Ending the script succeeds and closes the session even though the last statement failed.
    EXPECT_TRUE(w.EndSqlScript(error));
    EXPECT_EQ(Fake.openSessions(), 0);
}

} // namespace
