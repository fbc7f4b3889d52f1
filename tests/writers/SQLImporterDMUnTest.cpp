// The SQL Server writer against the fake driver manager (no SQL Server runs here): its bulk copy
// goes through FreeTDS's bulk-copy attributes, which the fake records together with the bytes of
// every bound column at each row sent; the ODBC write path through its prepared statements.

#include "writers/SQLImporterDMUn.h"

#include "SqlServerWriterFixture.h"
#include "WriterDriver.h"

using namespace ferrolin;
using test::NullValue;
using test::TValue;

namespace {

// Drives both write paths of TSQLImporterDM through the fake driver manager and judges them by the
// calls it recorded. Tests that load rows go through Load, which sets the connection and hands the
// writer to DriveLoad; two others stop after SetFieldsList and look at the path chosen or the call
// text built. Lines and BulkCalls read one shared call log, so a test that loads more than once
// resets the fake in between. Bulk copy also holds global state, BcpUseCount and BcpLibraryHandle,
// which a load has to give back.
class SqlServerWriter : public test::SqlServerWriterTest
{
protected:
    // The bulk-copy calls by their attribute numbers: 1500 init ... 1506 bind.
    QStringList BulkCalls()
    {
        QStringList calls;
        // The prefix 15 takes in the 1500 range but not attribute 1219, which one failure case
        // below uses. Word 1 of a line is the attribute number, so "SetConnectAttr 1506 prefix=8
        // column=1" gives "1506".
        for (const QString &l : Lines("SetConnectAttr 15"))
            calls << l.section(' ', 1, 1);
        return calls;
    }

    // The connection goes in before DriveLoad, which gets the table name from the same
    // configuration. Fields is a reference, so a test can see after the load what the writer
    // filled in, such as ODBCDataType.
    test::TLoadOutcome Load(TSQLImporterDM &W, TZELFieldDefs &Fields,
                            const std::vector<std::vector<TValue>> &Rows,
                            const TWriterConnection &C = Config(), const TWriterLoadSettings &Settings = {})
    {
        W.SetConnection(C);
        return test::DriveLoad(W, Fields, C.TargetTable, Rows, -1, Settings);
    }
};

// Asks UseBulkCopy straight after SetFieldsList, with no rows sent: the connection and the field
// list together decide the path.
TEST_F(SqlServerWriter, BulkCopyServesPlainAddsOnly)
{
    struct Case
    {
        const char *Name;
        // Change edits the connection or the second field, DOC; the ID field stays the same in
        // each case.
        std::function<void(TWriterConnection &, TZELFieldDef &)> Change;
        bool Bulk;
    };
    const std::vector<Case> cases = {
        {"plain add", [](TWriterConnection &, TZELFieldDef &) {}, true},
        {"add or update", [](TWriterConnection &C, TZELFieldDef &) { C.TransformationType = ttADDUPDATE; },
         false},
        {"procedure", [](TWriterConnection &C, TZELFieldDef &) { C.TableType = ttStoredProcedure; }, false},
        {"user sql", [](TWriterConnection &C, TZELFieldDef &) { C.UseUserDefinedSQL = true; }, false},
        {"mapped blob", [](TWriterConnection &, TZELFieldDef &F) { F.IsBlob = true; }, false},
        {"calculated blob",
         [](TWriterConnection &, TZELFieldDef &F) {
             // A blob bars bulk copy only while it is mapped: with fmtMappedTo the answer is
             // false, with fmtCalculation the same field leaves it true.
             F.IsBlob = true;
             F.MappingType = fmtCalculation;
         },
         true},
        {"sql function", [](TWriterConnection &, TZELFieldDef &F) { F.MappingType = fmtSqlFunction; }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        TWriterConnection c = Config();
        TZELFieldDefs fields{Field(1, "ID", zftInteger, 10, "INT"), Field(2, "DOC", zftString, 0, "TEXT")};
        k.Change(c, fields[1]);
        TSQLImporterDM w;
        w.SetConnection(c);
        w.SetFieldsList(fields, c.TargetTable);
        EXPECT_EQ(w.UseBulkCopy(), k.Bulk);
    }
}

// Every column of every row as the client sends it: text as UTF-16, numbers with ".", dates in
// their templates, values longer than the first buffer in a grown one, NULL for what has no value.
TEST_F(SqlServerWriter, BulkRowsCarryEveryValueByteForByte)
{
    // With a decimal comma the input "1234,5" has to be read by the regional settings and still go
    // out as "1234.5". TearDown restores the fixed English settings.
    TFormatSettings settings = TFormatSettings::fixedEnglish();
    settings.DecimalSeparator = QLatin1Char(',');
    settings.ThousandSeparator = QLatin1Char('.');
    SetRegionalSettings(settings);
    // Both prefix lengths must give the same rows; only the bind lines show the difference.
    for (quint32 prefix : {8u, 4u}) {
        SCOPED_TRACE(testing::Message() << "prefix " << prefix);
        // The expected list holds exactly two BcpRow lines, so those of the first pass must be
        // gone before the second.
        call<void (*)()>("fake_odbc_reset")();
        // This is a global and has to be set before the load binds its columns; TearDown puts 8
        // back.
        BulkPrefixLength = prefix;
        TZELFieldDefs fields{Field(1, "ID", zftInteger, 10, "INT"),
                             Field(2, "NAME", zftWideString, 5, "NVARCHAR"),
                             Field(3, "NOTE", zftString, 8, "VARCHAR"),
                             Field(4, "AMOUNT", zftFloat, 5, "DECIMAL"),
                             Field(5, "BORN", zftDate, 23, "DATETIME"),
                             Field(6, "DAY", zftDate, 10, "DATE"),
                             Field(7, "SHORT", zftSmallDateTime, 16, "SMALLDATETIME"),
                             Field(8, "AT", zftTime, 12, "TIME"),
                             Field(9, "STAMP", zftTimeStamp, 0, "DATETIMEOFFSET"),
                             Field(10, "EXTRA", zftString, 4, "VARCHAR", fmtNotMapped)};
        TSQLImporterDM w;
        // Eight characters and 60 blanks make 68, against a declared length of 5. The blanks on
        // both sides are dropped, so 6 bytes go out.
        const QString padded = QStringLiteral("  1234,5") + QString(60, QLatin1Char(' '));
        // Nine values serve ten fields, because EXTRA is not mapped and takes none from the row.
        const test::TLoadOutcome r = Load(w, fields,
                                          {{{"1"},
                                            {QStringLiteral("Grüße")},
                                            {QStringLiteral("naïve €")},
                                            {padded},
                                            {"2024-02-29 13:45:07.005"},
                                            {"2024-02-29"},
                                            {"2024-02-29 13:45:42"},
                                            {"1899-12-30 13:45:07.005"},
                                            {"2024-03-05 07:08:09.1234567 +01:00"}},
                                           {{"2"},
                                            NullValue,
                                            NullValue,
                                            NullValue,
                                            NullValue,
                                            NullValue,
                                            NullValue,
                                            NullValue,
                                            NullValue}});
        ASSERT_TRUE(r.Started) << r.StartError.toStdString();
        EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
        EXPECT_EQ(r.Written, 2) << r.LogTexts("Error").join('\n').toStdString();
        // Each entry reads column=type:bytes:text. Grüße has 5 characters and shows 10 bytes, two
        // for each, while 1234.5 takes 6 bytes, one for each. SMALLDATETIME loses its seconds
        // without rounding up, 13:45:42 to 13:45:00, and TIME drops the date part. EXTRA is still
        // bound and goes out as NULL in both rows.
        EXPECT_EQ(
            Lines("BcpRow"),
            QStringList({"BcpRow 1=47:1:1 2=239:10:Grüße 3=239:14:naïve € 4=47:6:1234.5 "
                         "5=47:23:2024-02-29 13:45:07.005 6=47:10:2024-02-29 7=47:19:2024-02-29 13:45:00 "
                         "8=47:12:13:45:07.005 9=47:34:2024-03-05 07:08:09.1234567 +01:00 10=239:NULL",
                         "BcpRow 1=47:1:2 2=239:NULL 3=239:NULL 4=47:NULL 5=47:NULL 6=47:NULL 7=47:NULL "
                         "8=47:NULL 9=47:NULL 10=239:NULL"}));
        // The timestamp did not fit its first buffer: a grown one was bound for it.
        EXPECT_EQ(Lines("SetConnectAttr 1506").filter(QStringLiteral("column=9")).size(), 2);
        // Column 1 is bound first, and its log line carries the prefix length in force: 8 in the
        // first pass, 4 in the second.
        EXPECT_EQ(Lines("SetConnectAttr 1506").value(0),
                  QStringLiteral("SetConnectAttr 1506 prefix=%1 column=1").arg(prefix));
    }
}

TEST_F(SqlServerWriter, BatchesCommitEveryBatchSizeRowsAndAnEmptyLoadEndsWithoutDone)
{
    TWriterConnection c = Config();
    c.BatchSize = 2;
    // Two options are set, yet the calls expected below hold one 1501, because both travel in a
    // single hint text.
    c.FireTriggers = true;
    c.KeepNulls = true;
    TZELFieldDefs fields{Field(1, "ID", zftInteger, 10, "INT")};
    TSQLImporterDM w;
    TWriterLoadSettings settings;
    // The error-log path accounts for the one warning expected below; the load goes on without
    // that file.
    settings.ErrorLog = QStringLiteral("/logs/runLD.log");
    settings.SqlBefore = QStringList{QStringLiteral("exec before")};
    settings.SqlAfter = QStringList{QStringLiteral("exec after")};
    const test::TLoadOutcome r = Load(w, fields, {{{"1"}}, {{"2"}}, {{"3"}}, {{"4"}}, {{"5"}}}, c, settings);
    EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
    EXPECT_EQ(w.LoadedRecords(), 5);
    // Rows 1 and 2 are sent (1503) and closed by 1504, rows 3 and 4 likewise. Row 5 is left over,
    // and 1505 ends the load without a further 1504. Init, options and binding come once, before
    // the first row.
    EXPECT_EQ(BulkCalls(), QStringList({"1500", "1501", "1506", "1503", "1503", "1504", "1503", "1503",
                                        "1504", "1503", "1505"}));
    EXPECT_EQ(r.LogTexts("Warning").size(), 1) << "no load-error file with FreeTDS";
    const QStringList log = callLog().split('\n');
    // Searching the list with a regular expression matches whole lines, hence the .* for the rest
    // of the 1500 line.
    EXPECT_LT(log.indexOf(QStringLiteral("ExecDirect exec before")),
              log.indexOf(QRegularExpression("SetConnectAttr 1500.*")));
    EXPECT_GT(log.indexOf(QStringLiteral("ExecDirect exec after")),
              log.indexOf(QStringLiteral("SetConnectAttr 1505")));
    // The writer is still alive here, so the count has to drop at the end of the load and not in a
    // destructor.
    EXPECT_EQ(BcpUseCount, 0);

    // Clears the 1505 of the first load, which would otherwise fail the check on the empty one.
    call<void (*)()>("fake_odbc_reset")();
    TSQLImporterDM empty;
    TZELFieldDefs again{Field(1, "ID", zftInteger, 10, "INT")};
    EXPECT_TRUE(Load(empty, again, {}).Finished);
    // With no rows the load still succeeds, but the closing call is left out.
    EXPECT_FALSE(BulkCalls().contains(QStringLiteral("1505")));
    EXPECT_EQ(BcpUseCount, 0);
    EXPECT_EQ(BcpLibraryHandle, nullptr);
}

// Each hint call replaces the one before: the options a package sets reach the server's bulk
// insert as one hint text; identity is an option of its own.
TEST_F(SqlServerWriter, BulkCopyOptionsReachTheLoadTogether)
{
    // Options lists the expected 1501 calls in order, without their first two words; an empty list
    // means that no such call is made.
    struct Case
    {
        bool FireTriggers, KeepIdentity, KeepNulls, CheckConstraints;
        QStringList Options;
    };
    // KeepIdentity makes its own call, field=8, ahead of the hints. The hints are joined in a
    // fixed order, so the fourth case gives one field=6 call with all three, and the second leaves
    // out KEEP_NULLS without a stray comma.
    const Case cases[] = {
        {false, false, false, false, {}},
        {true, false, false, true, {"field=6 hint=FIRE_TRIGGERS, CHECK_CONSTRAINTS"}},
        {false, false, true, false, {"field=6 hint=KEEP_NULLS"}},
        {true,
         true,
         true,
         true,
         {"field=8 value=true", "field=6 hint=FIRE_TRIGGERS, KEEP_NULLS, CHECK_CONSTRAINTS"}},
        {false, true, false, false, {"field=8 value=true"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Options.join(" / ").toStdString());
        call<void (*)()>("fake_odbc_reset")();
        TWriterConnection c = Config();
        // All four switches are set in each case, so the result does not depend on the defaults of
        // the configuration.
        c.FireTriggers = k.FireTriggers;
        c.KeepIdentity = k.KeepIdentity;
        c.KeepNulls = k.KeepNulls;
        c.CheckConstraints = k.CheckConstraints;
        TZELFieldDefs fields{Field(1, "ID", zftInteger, 10, "INT")};
        TSQLImporterDM w;
        const test::TLoadOutcome r = Load(w, fields, {{{"1"}}}, c);
        EXPECT_TRUE(r.Finished) << r.FinishError.toStdString();
        QStringList options;
        // The tail from word 2 on is kept whole, because a hint text has blanks of its own.
        for (const QString &line : Lines("SetConnectAttr 1501 "))
            options << line.section(' ', 2);
        EXPECT_EQ(options, k.Options);
        EXPECT_EQ(r.LogTexts("Warning"), QStringList()) << "NULLs are kept, no warning";
    }
}

TEST_F(SqlServerWriter, BulkCopyFailuresAreReportedWhereTheyHappen)
{
    // Attribute and Call tell the fake which call to refuse: 1503 with 2 refuses the second row
    // sent. An empty Logged or FinishError is not checked.
    struct Case
    {
        const char *Name;
        int Attribute;
        int Call;
        QString StartError;
        QList<int> Rejected;
        QString Logged;
        QString FinishError;
    };
    // The stage decides the outcome. A refused connection or bind stops the start, a refused row
    // is rejected alone while rows 1 and 3 are not, and a refused 1505 shows up in FinishError
    // after the start and the rows went well.
    const std::vector<Case> cases = {
        {"connection",
         1219,
         0,
         "Failed to Connect to Sql Server: Bulk copy could not be switched on: HY000 refused",
         {},
         {},
         {}},
        {"bind",
         1506,
         0,
         "Bulk copy could not take the field ID: HY000 refused",
         {},
         "Bulk copy could not take the field ID: HY000 refused",
         {}},
        {"row", 1503, 2, {}, {2}, "Bulk copy refused the row: HY000 refused", {}},
        {"done",
         1505,
         0,
         {},
         {},
         "Bulk copy could not finish: HY000 refused",
         "Bulk copy could not finish: HY000 refused"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        call<void (*)()>("fake_odbc_reset")();
        // This has to be set before the writer connects, because the first case already fails
        // while connecting.
        call<void (*)(int, int)>("fake_odbc_fail_attribute_call")(k.Attribute, k.Call);
        TZELFieldDefs fields{Field(1, "ID", zftInteger, 10, "INT")};
        TSQLImporterDM w;
        TWriterLoadSettings settings;
        settings.SqlAfter = QStringList{QStringLiteral("exec after")};
        const test::TLoadOutcome r = Load(w, fields, {{{"1"}}, {{"2"}}, {{"3"}}}, Config(), settings);
        EXPECT_EQ(r.StartError, k.StartError);
        EXPECT_EQ(r.Rejected, k.Rejected);
        if (!k.Logged.isEmpty()) {
            EXPECT_TRUE(r.LogTexts("Error").contains(k.Logged))
                << r.LogTexts("Error").join('\n').toStdString();
        }
        if (!k.FinishError.isEmpty()) {
            EXPECT_FALSE(r.Finished);
            EXPECT_EQ(r.FinishError, k.FinishError);
            EXPECT_TRUE(Lines("ExecDirect exec after").isEmpty()) << "the script after is not run";
        }
        // Wherever the load breaks off, the use count must return to 0, even if it never got past
        // connecting.
        EXPECT_EQ(BcpUseCount, 0);
    }
}

TEST_F(SqlServerWriter, OdbcPathTakesTheCatalogueTypesByName)
{
    // The catalogue lists ID first and NAME second, the fields the other way round, so a match by
    // position would give ID the type of NAME.
    call<void (*)(const char *, const char *)>("fake_odbc_set_table")("dbo.Items",
                                                                      "ID:4:10:int,NAME:-9:10:nvarchar");
    TZELFieldDefs fields{Field(2, "NAME", zftWideString, 10, "NVARCHAR"),
                         Field(1, "ID", zftInteger, 10, "INT")};
    // The key field supplies the where clause of the count statement.
    fields[1].Key = true;
    TSQLImporterDM w;
    // ttADDUPDATE rules out bulk copy, so the rows go through prepared statements. The value
    // "fail" makes the insert of row 2 fail.
    const test::TLoadOutcome r =
        Load(w, fields, {{{QStringLiteral("Grüße")}, {"7"}}, {{QStringLiteral("fail")}, {"8"}}},
             Config(ttADDUPDATE));
    ASSERT_TRUE(r.Started) << r.StartError.toStdString();
    EXPECT_EQ(fields[1].ODBCDataType, SQL_INTEGER) << "matched by name, not by position";
    EXPECT_EQ(r.Rejected, QList<int>({2}));
    // The brackets hold the bound values in field-list order, split by |. Row 2 is logged as well,
    // since it fails on execution and not before.
    EXPECT_EQ(Lines("Execute insert"),
              QStringList({"Execute insert into dbo.Items (\"NAME\",\"ID\" ) values (?,?  ) [Grüße|7]",
                           "Execute insert into dbo.Items (\"NAME\",\"ID\" ) values (?,?  ) [fail|8]"}));
    // The count runs for each row and binds the key alone, 7 and then 8, though ID is the second
    // value of the row.
    EXPECT_EQ(Lines("Execute select count"),
              QStringList({"Execute select count(*) as rec_count from dbo.Items where \"ID\"=? [7]",
                           "Execute select count(*) as rec_count from dbo.Items where \"ID\"=? [8]"}));
    EXPECT_FALSE(r.Finished) << "a failed row rolls the load back";
    // One transaction spans the load: the good first row brings no commit, and the only EndTran is
    // the rollback.
    EXPECT_EQ(Lines("EndTran"), QStringList({"EndTran rollback"}));

    // Without the catalogue's types the load does not start.
    call<void (*)()>("fake_odbc_reset")();
    TSQLImporterDM blind;
    TZELFieldDefs again{Field(1, "ID", zftInteger, 10, "INT")};
    again[0].Key = true;
    const test::TLoadOutcome none = Load(blind, again, {{{"1"}}}, Config(ttUPDATE));
    EXPECT_FALSE(none.Started);
    // Only the beginning is compared; the text after the colon is left open.
    EXPECT_TRUE(
        none.StartError.startsWith(QStringLiteral("Cannot get list of fields for table dbo.Items Error: ")))
        << none.StartError.toStdString();
}

TEST_F(SqlServerWriter, ProcedureNamesAreQuotedWithTheConnectionsDatabase)
{
    struct Case
    {
        const char *Name;
        const char *Database;
        QString Call;
    };
    // The connection's database replaces the one in the name: other.dbo.AddItem;1 becomes
    // "Sa""les"."dbo"."AddItem";1, with the inner quote doubled and ;1 kept outside the quotes.
    // Brackets in the name give way to double quotes. A name without a schema leaves that part
    // empty, hence the two dots.
    for (const Case &k :
         {Case{"other.dbo.AddItem;1", "Sa\"les", "{CALL \"Sa\"\"les\".\"dbo\".\"AddItem\";1(?  )}"},
          Case{"dbo.[Add Item]", "Sales", "{CALL \"Sales\".\"dbo\".\"Add Item\"(?  )}"},
          Case{"AddItem", "Sales", "{CALL \"Sales\"..\"AddItem\"(?  )}"}}) {
        SCOPED_TRACE(k.Name);
        TWriterConnection c = Config();
        c.TableType = ttStoredProcedure;
        c.Logon.Database = QLatin1String(k.Database);
        TZELFieldDefs fields{Field(1, "@ID", zftInteger, 10, "INT")};
        TSQLImporterDM w;
        // SetFieldsList builds the statement texts, so InsertSQL can be read without a load. The
        // connection comes first, because the text takes the database from it.
        w.SetConnection(c);
        w.SetFieldsList(fields, QLatin1String(k.Name));
        EXPECT_EQ(w.Statements().InsertSQL, k.Call);
    }
}

} // namespace
