// The native database writers against their real servers (SQLite on a temporary file): every
// transformation type in loader and statement mode, the mode rules, the values that lose digits or
// bits elsewhere, the target catalogue of each kind.

#include "writers/UnImporterDMUn.h"
#include "writers/IBImporterDMUn.h"
#include "writers/WriterKind.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "support/TestBackends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ferrolin::test {
namespace {

// The writer configuration of a test server's database.
TWriterConnection WriterOf(TDbKind Kind, const ServerInfo &Server, const QString &Table)
{
    // Only the kind, the logon and the table are set here. Tests change the transformation type,
    // table type, driver mode or user SQL on the returned value before a Load takes it.
    TWriterConnection w;
    w.ConnectionType = DbTargetKind(Kind);
    w.Logon = ConnectionLogonOf(Kind, Server);
    w.TargetTable = Table;
    return w;
}

// The name of the test table as each kind's catalogue finds it.
QString TableName(TDbKind Kind, const QString &Name)
{
    const QString &plain = Name;
    // The PostgreSQL catalogue is asked with the schema in front, and a bare name yields an empty
    // field list.
    if (Kind == TDbKind::PostgreSQL)
        return QStringLiteral("public.") + plain;
    // Firebird folds an unquoted name to upper case when the table is created, so the catalogue
    // holds "DBW..." for a table created as "dbw...".
    if (Kind == TDbKind::Firebird)
        return plain.toUpper();
    return plain;
}

QString ColumnsOf(TDbKind Kind)
{
    // A MySQL datetime without a precision keeps whole seconds only; (3) keeps the milliseconds
    // that the 13:45:10.250 row needs.
    const QString stamp =
        Kind == TDbKind::MySql ? QStringLiteral("datetime(3)") : QStringLiteral("timestamp");
    // The column order is part of the tests: Row takes its values by position, Rows selects in the
    // same order, and the catalogue test reads the fields by index. A new column belongs at the
    // end, and the field count of 7 changes with it.
    return QStringLiteral("id int not null primary key, name varchar(40), big bigint, amount numeric(18,4), "
                          "dday date, stamp %1, note varchar(40)")
        .arg(stamp);
}

// A load driven as the import engine drives it.
class Load
{
public:
    // The three callbacks below capture this, so the object must stay at the address where it was
    // built for as long as the writer lives. NewLoad builds it on the heap and moves only the
    // pointer.
    Load(TDbKind Kind, TWriterConnection Connection)
        : FKind(Kind)
    {
        Writer = CreateTargetWriter(Connection.ConnectionType);
        EXPECT_TRUE(Writer);
        Writer->SetConnection(Connection);
        // Each entry becomes "status: text", so a test can search the joined log for a rejection
        // together with its row number.
        Writer->onWriteToLog = [this](const TLogMessage &M) {
            Log << M.Status + QStringLiteral(": ") + M.MessageText;
        };
        // This hears of rows that Row had already accepted and that fail when their batch runs. A
        // row refused at once shows in the result of Row instead.
        Writer->onRowRejected = [this](int Row, const QString &) { Deferred.push_back(Row); };
        // For a row in a batch the count is known only when the batch runs. This entry then
        // replaces the one Row stored under the same number right after the call.
        Writer->onRowWritten = [this](int Row, TRowWrite Write, qint64 Rows) {
            Written[Row] = {Write, Rows};
        };
    }

    // Fields of the catalogue, mapped directly unless named in Mappings; Keys are the keys.
    void Prepare(const QStringList &Keys, const std::map<QString, TFieldMapingType> &Mappings = {},
                 const std::map<QString, QString> &Expressions = {})
    {
        // This must come before the field listing: it lets the session opened for the listing
        // serve the load as well. Without it the listing closes its session again.
        Writer->LoadFollows();
        Fields = Writer->GetFieldsForTable(Writer->Connection().TargetTable);
        for (TZELFieldDef &f : Fields) {
            // Firebird lists its names in upper case, so names are compared in lower case and the
            // tests write their keys and mappings in lower case for every kind.
            const QString name = f.FieldName.toLower();
            f.MappingType = Mappings.count(name) ? Mappings.at(name) : fmtMappedTo;
            f.Key = Keys.contains(name);
            if (Expressions.count(name))
                f.Expression = Expressions.at(name);
        }
        // Mapping types, keys and expressions must be complete before this call. The tests ask
        // UsesLoader straight after Prepare, so the choice between loader and statements has to
        // follow from this list.
        Writer->SetFieldsList(Fields, Writer->Connection().TargetTable);
    }

    bool Start(const TWriterLoadSettings &Settings = {})
    {
        QString error;
        // The error text is kept even when the start succeeds, so that an assertion can print it
        // without a local variable of its own.
        const bool started = Writer->StartLoad(Settings, error);
        StartError = error;
        return started;
    }

    // One row: a value per field in list order ("<null>" for null); date and time fields as
    // "YYYY-MM-DD HH:NN:SS.ZZZ"; fields past the values given are null. The row operation of the
    // transformation type; its result.
    bool Row(const QStringList &Values)
    {
        // Rows are numbered from 1 and a refused row uses up its number too. The writer gets the
        // number before the first value, so a rejection at any later step names the right row.
        ++RowNo;
        Writer->SetSourceRecordNo(RowNo);
        for (size_t i = 0; i < Fields.size(); ++i) {
            TZELFieldDef &f = Fields[i];
            // A skipped field still takes up its position in Values. With id, name and note
            // mapped, note needs the seventh value, not the third.
            if (f.MappingType == fmtNotMapped || f.MappingType == fmtSqlFunction)
                continue;
            // QStringList::value gives an empty string past the end of the list, so a short row
            // does not go out of range; the next line turns such a field into null.
            const QString v = Values.value(qsizetype(i));
            // An empty string is a value and not null: "" for a name must come back as an empty
            // cell, and only "<null>" or a missing value sets the flag.
            f.ValueIsNull = qsizetype(i) >= Values.size() || v == QLatin1String("<null>");
            f.StrValue = f.ValueIsNull ? QString() : v;
            f.TimeStampValue = TSQLTimeStamp();
            // Date, time and time stamp fields are parsed with one full pattern. "2024-02-29"
            // alone would fail the check, so even a pure date is written with 00:00:00.000 and a
            // pure time with some date in front.
            if (!f.ValueIsNull &&
                (f.ValFieldType == zftDate || f.ValFieldType == zftTimeStamp || f.ValFieldType == zftTime)) {
                const QDateTime t = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                EXPECT_TRUE(t.isValid()) << v.toStdString();
                f.TimeStampValue = TSQLTimeStamp{quint16(t.date().year()),   quint16(t.date().month()),
                                                 quint16(t.date().day()),    quint16(t.time().hour()),
                                                 quint16(t.time().minute()), quint16(t.time().second()),
                                                 quint32(t.time().msec())};
            }
            // The first refused field ends the row before any write, so such a row leaves neither
            // a statement nor an entry in Written.
            if (!Writer->AssignFieldValue(f)) {
                Log << QStringLiteral("field refused: ") + f.FieldName;
                return false;
            }
        }
        bool written = false;
        switch (Writer->Transformation()) {
        // A plain add stores no verdict here. Unless the writer reports one through onRowWritten,
        // Verdict answers with its default of -2 rows.
        case ttADD:
            written = Writer->LoadData();
            break;
        case ttADDONLY:
            // A key that exists already counts as success without a write, so true does not mean
            // that a row was added.
            written = Writer->CheckUpdateKey() ? true : Writer->LoadData();
            break;
        case ttADDUPDATE:
            // The key check decides between the two writes, so it comes first for each row.
            // RowsAffected is read straight after the update, before another statement can replace
            // the count.
            if (Writer->CheckUpdateKey()) {
                written = Writer->UpdateData();
                Written[RowNo] = {TRowWrite::Updated, Writer->RowsAffected()};
            } else {
                written = Writer->LoadData();
                Written[RowNo] = {TRowWrite::Inserted, 1};
            }
            break;
        case ttUPDATE:
            // No key check comes first: an update whose key matches nothing still returns true,
            // and only the row count of 0 tells it apart from a hit.
            written = Writer->UpdateData();
            Written[RowNo] = {TRowWrite::Updated, Writer->RowsAffected()};
            break;
        case ttDELETE:
            written = Writer->DeleteData();
            Written[RowNo] = {TRowWrite::Deleted, Writer->RowsAffected()};
            break;
        }
        return written;
    }

    // What row No did in the target: told at once, or once its batch ran (onRowWritten).
    std::pair<TRowWrite, qint64> Verdict(int No) const
    {
        // A row without an entry answers Inserted with -2 rows. No real count is negative, so a
        // missing entry cannot pass for a count of 0 or 1.
        const auto found = Written.find(No);
        return found == Written.end() ? std::pair{TRowWrite::Inserted, qint64(-2)} : found->second;
    }

    // Batches that are still waiting run in FinishLoad, so Deferred and Written are complete only
    // after this call. An aborted load returns false.
    bool Finish(bool Aborted = false)
    {
        const TWriterLoadOutcome outcome = Writer->FinishLoad(Aborted);
        FinishError = outcome.Error;
        SqlAfter = outcome.SqlAfter;
        return outcome.Finished;
    }

    // The cast is not checked at run time, so this may be asked only of writers that derive from
    // TUnImporterDM.
    bool UsesLoader() const { return static_cast<TUnImporterDM &>(*Writer).UsesLoader(); }

    std::unique_ptr<TImporterDM> Writer;
    // The test's working list: Prepare sets mapping and keys in it, and Row overwrites the value
    // members for each row before it hands the field to the writer.
    TZELFieldDefs Fields;
    QStringList Log;
    // Row numbers in the order in which the refusals arrived; the tests compare that order too.
    std::vector<int> Deferred;
    // Keyed by source row number, not by the id value in the row.
    std::map<int, std::pair<TRowWrite, qint64>> Written;
    QString StartError;
    QString FinishError;
    // The statements the outcome says the load ran after its last row.
    QStringList SqlAfter;
    int RowNo = 0;

private:
    TDbKind FKind;
};

class NativeWriterTest : public DbEnglishBackendTest
{
protected:
    void SetUpConnected() override
    {
        // Two forms of one name are needed: Plain goes into the SQL text of the tests, Table into
        // the writer and its catalogue queries.
        Plain = TestTable("dbw");
        Table = TableName(Kind(), Plain);
        Recreate(Plain, ColumnsOf(Kind()));
    }

    std::unique_ptr<Load> NewLoad(TTransformationType Type)
    {
        TWriterConnection w = WriterOf(Kind(), Server, Table);
        w.TransformationType = Type;
        return std::make_unique<Load>(Kind(), w);
    }

    // Every row of the table ordered by id, values joined by "|".
    QStringList Rows()
    {
        // Null and empty cells must stay distinct in the text: a row with id 2, an empty name and
        // nulls reads "2||<null>|<null>|<null>|<null>|<null>".
        QStringList out;
        std::unique_ptr<TDbQuery> q = Db->Query(
            QStringLiteral("select id, name, big, amount, dday, stamp, note from %1 order by id").arg(Plain));
        while (q->Next()) {
            QStringList cells;
            for (int i = 0; i < q->ColumnCount(); ++i)
                cells << (q->IsNull(i) ? QStringLiteral("<null>") : q->Text(i));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // The stored text of amount 12345678901234.5678, of a date and of a time stamp with 250 ms.
    QString Amount() const
    {
        // SQLite keeps this numeric value as an 8-byte floating point number and prints 15
        // significant digits, so the 18 digits of 12345678901234.5678 come back as
        // 12345678901234.6.
        return Kind() == TDbKind::SQLite ? QStringLiteral("12345678901234.6")
                                         : QStringLiteral("12345678901234.5678");
    }
    QString Stamp() const
    {
        // PostgreSQL drops trailing zeros of the fraction, so 250 ms reads as .25 there.
        return Kind() == TDbKind::PostgreSQL ? QStringLiteral("2024-02-29 13:45:10.25")
                                             : QStringLiteral("2024-02-29 13:45:10.250");
    }

    // The test's table as SQL names it, and as the writer's catalogue finds it.
    QString Plain;
    QString Table;
};

// Holds two- and three-byte UTF-8 characters, one beyond the basic plane (a surrogate pair in
// UTF-16, four bytes in UTF-8), and a quote, a tab and a backslash, which statements or load
// formats may have to escape. Its 15 characters fit varchar(40).
const QString Unicode = QStringLiteral("Gr\u00fc\u00dfe \u2713 \U0001D11E 'q'\t\\");

// The blocks share one table and build on each other, so their order matters: the add leaves ids 1
// to 3, add new only brings 4, add or update changes 2 and brings 5, the update changes 3, the
// delete takes 4. Ids 1, 2, 3 and 5 remain.
TEST_P(NativeWriterTest, EveryTransformationTypeWritesWhatItCounts)
{
    {
        // A plain add goes through the loader; the note is filled by a script and loaded too.
        std::unique_ptr<Load> l = NewLoad(ttADD);
        l->Prepare({}, {{"note", fmtScript}});
        ASSERT_TRUE(l->UsesLoader());
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        // The largest signed 64-bit number and an amount that fills all 18 digits of
        // numeric(18,4). A path through a double, with its 53 bits, would change both.
        EXPECT_TRUE(l->Row({"1", Unicode, "9223372036854775807", "12345678901234.5678",
                            "2024-02-29 00:00:00.000", "2024-02-29 13:45:10.250", "scripted"}));
        // The empty name next to the nulls checks that the loader does not write one as the other.
        EXPECT_TRUE(l->Row({"2", "", "<null>", "<null>", "<null>", "<null>", "<null>"}));
        // The smallest 64-bit number, and the smallest step that scale 4 can hold, with a sign.
        EXPECT_TRUE(l->Row({"3", "three", "-9223372036854775808", "-0.0001", "1999-12-31 00:00:00.000",
                            "1999-12-31 23:59:59.000", "n3"}));
        ASSERT_TRUE(l->Finish()) << l->FinishError.toStdString();
        EXPECT_TRUE(l->Deferred.empty());
    }
    const QString day = QStringLiteral("2024-02-29");
    // The whole second of row 3 reads without a fraction from PostgreSQL and Firebird and with
    // .000 from the others; the first row takes its forms from Amount and Stamp.
    QStringList expected = {
        QStringLiteral("1|%1|9223372036854775807|%2|%3|%4|scripted").arg(Unicode, Amount(), day, Stamp()),
        QStringLiteral("2||<null>|<null>|<null>|<null>|<null>"),
        QStringLiteral("3|three|-9223372036854775808|%1|1999-12-31|1999-12-31 23:59:59%2|n3")
            .arg(Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::Firebird ? QStringLiteral("-0.0001")
                                                                              : QStringLiteral("-0.0001"),
                 Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::Firebird ? QString()
                                                                              : QStringLiteral(".000")),
    };
    EXPECT_EQ(Rows(), expected);

    {
        // Add new only: row 1 exists and is left alone, row 4 is new.
        std::unique_ptr<Load> l = NewLoad(ttADDONLY);
        l->Prepare({"id"});
        // Each row needs a key check before it may be written, which a bulk loader cannot give, so
        // this mode runs on statements.
        ASSERT_FALSE(l->UsesLoader());
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        // Each value differs from the stored row or is null, so a wrong overwrite would show in
        // the check of after[0] at the end.
        EXPECT_TRUE(l->Row({"1", "changed", "1", "1", "<null>", "<null>", "x"}));
        EXPECT_TRUE(l->Row({"4", "four", "4", "4.5", "<null>", "<null>", "n4"}));
        ASSERT_TRUE(l->Finish());
    }
    {
        // Add or update: row 2 is updated, row 5 added.
        std::unique_ptr<Load> l = NewLoad(ttADDUPDATE);
        l->Prepare({"id"});
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        EXPECT_TRUE(l->Row({"2", "two", "2", "2.25", "<null>", "<null>", "n2"}));
        EXPECT_TRUE(l->Row({"5", "five", "5", "5", "<null>", "<null>", "n5"}));
        ASSERT_TRUE(l->Finish());
        // Row numbers start again with each Load: row 1 here is the record with id 2, row 2 the
        // one with id 5.
        EXPECT_EQ(l->Verdict(1), std::pair(TRowWrite::Updated, qint64(1)));
        EXPECT_EQ(l->Verdict(2).first, TRowWrite::Inserted);
    }
    {
        // Update: row 3's name; a key that is missing changes nothing.
        std::unique_ptr<Load> l = NewLoad(ttUPDATE);
        // Unmapped columns must keep their contents. The stored big value of row 3 is checked
        // again at the end, and a null written into it would show there.
        l->Prepare({"id"}, {{"big", fmtNotMapped},
                            {"amount", fmtNotMapped},
                            {"dday", fmtNotMapped},
                            {"stamp", fmtNotMapped},
                            {"note", fmtNotMapped}});
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        EXPECT_TRUE(l->Row({"3", "THREE"}));
        EXPECT_TRUE(l->Row({"99", "none"}));
        // A row whose values stay as they were was found all the same.
        EXPECT_TRUE(l->Row({"3", "THREE"}));
        ASSERT_TRUE(l->Finish());
        EXPECT_EQ(l->Verdict(1).second, 1);
        EXPECT_EQ(l->Verdict(2).second, 0) << "the row count tells a key that matched no row";
        // MySQL by default reports the rows changed, which would be 0 for this repeat. The
        // expected 1 needs the rows matched, and without it an unchanged row would look like a
        // missing key.
        EXPECT_EQ(l->Verdict(3).second, 1);
    }
    {
        std::unique_ptr<Load> l = NewLoad(ttDELETE);
        // Only the key stays mapped, so each row carries a single value, the id to delete.
        l->Prepare({"id"}, {{"name", fmtNotMapped},
                            {"big", fmtNotMapped},
                            {"amount", fmtNotMapped},
                            {"dday", fmtNotMapped},
                            {"stamp", fmtNotMapped},
                            {"note", fmtNotMapped}});
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        EXPECT_TRUE(l->Row({"4"}));
        EXPECT_TRUE(l->Row({"99"}));
        ASSERT_TRUE(l->Finish());
        EXPECT_EQ(l->Verdict(1), std::pair(TRowWrite::Deleted, qint64(1)));
        EXPECT_EQ(l->Verdict(2), std::pair(TRowWrite::Deleted, qint64(0)));
    }
    const QStringList after = Rows();
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(after.size(), 4);
    EXPECT_TRUE(after[0].startsWith(QStringLiteral("1|") + Unicode + QLatin1Char('|')))
        << after[0].toStdString();
    // Only the start of the row is compared, since the kinds differ in the trailing zeros of an
    // amount: 2.25 here, 2.2500 there.
    EXPECT_TRUE(after[1].startsWith(QLatin1String("2|two|2|2.25"))) << after[1].toStdString();
    EXPECT_TRUE(after[2].startsWith(QLatin1String("3|THREE|-9223372036854775808"))) << after[2].toStdString();
    EXPECT_TRUE(after[3].startsWith(QLatin1String("5|five|5|5"))) << after[3].toStdString();
}

TEST_P(NativeWriterTest, ARefusedRowIsReportedAndTheOthersAreWritten)
{
    std::unique_ptr<Load> l = NewLoad(ttADD);
    l->Prepare({});
    ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
    int refused = 0;
    // The keys sent are 1, 2, 3, 2, 5, 6, 3. Rows 4 and 7 break the primary key, which leaves the
    // five records 1, 2, 3, 5 and 6.
    for (int row = 1; row <= 7; ++row) {
        // Row 4 repeats the key of row 2, and the last row that of row 3: its refusal comes when
        // the load ends, while the writer's row number still names it.
        const int key = row == 4 ? 2 : row == 7 ? 3 : row;
        if (!l->Row({QString::number(key), QStringLiteral("r%1").arg(row)}))
            ++refused;
    }
    ASSERT_TRUE(l->Finish()) << l->FinishError.toStdString();
    // The batching loaders give their verdict later, the others at once: each refused row once.
    if (Kind() == TDbKind::PostgreSQL || Kind() == TDbKind::MySql || Kind() == TDbKind::SQLite) {
        // In these kinds Row accepts all seven rows, and the duplicates come back through
        // onRowRejected under their source row numbers, in source order.
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(l->Deferred, (std::vector<int>{4, 7}));
    } else {
        EXPECT_EQ(refused, 2);
        EXPECT_TRUE(l->Deferred.empty());
    }
    EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Plain)), QStringList{"5"});
    // The message must name source row 4, not the key 2 that the row carried.
    EXPECT_TRUE(l->Log.join(QLatin1Char('\n')).contains(QLatin1String("Record/Line:4 Record Rejected: ")))
        << l->Log.join(QLatin1Char('\n')).toStdString();
}

// The outcome names the script after only when it ran: an aborted load keeps its rows and runs none.
TEST_P(NativeWriterTest, TheOutcomeNamesTheScriptAfterOnlyWhenItRan)
{
    // The script's id 9 differs from the loaded id 1, so the primary key cannot refuse it and the
    // row count alone tells whether it ran.
    const QString script = QStringLiteral("insert into %1 (id, name) values (9, 'after')").arg(Plain);
    for (const bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "aborted" : "finished");
        // Both passes load id 1, so the table is made anew for each; otherwise the second pass
        // would meet the row of the first.
        Recreate(Plain, ColumnsOf(Kind()));
        std::unique_ptr<Load> l = NewLoad(ttADD);
        l->Prepare({});
        TWriterLoadSettings settings;
        settings.SqlAfter = QStringList{script};
        ASSERT_TRUE(l->Start(settings)) << l->StartError.toStdString();
        EXPECT_TRUE(l->Row({QStringLiteral("1"), QStringLiteral("a")}));
        EXPECT_EQ(l->Finish(aborted), !aborted) << l->FinishError.toStdString();
        EXPECT_EQ(l->SqlAfter, aborted ? QStringList() : QStringList{script});
        // Aborted, the loaded row stays alone and the count is 1; finished, the script's row joins
        // it and the count is 2.
        EXPECT_EQ(Column(QStringLiteral("select count(*) from %1").arg(Plain)),
                  QStringList{aborted ? QStringLiteral("1") : QStringLiteral("2")});
    }
}

TEST_P(NativeWriterTest, StatementsForSqlFunctionsBlobsAndUserSqlTheLoaderForPlainAdds)
{
    struct Case
    {
        const char *What;
        bool Loader;
    };
    const QString now = Kind() == TDbKind::MySql || Kind() == TDbKind::SQLite ? QStringLiteral("'sql'")
                                                                              : QStringLiteral("'sql'");
    {
        std::unique_ptr<Load> l = NewLoad(ttADD);
        // The expression goes into the statement as SQL text. Its quotes make it a literal, so the
        // stored note is sql without quotes.
        l->Prepare({}, {{"note", fmtSqlFunction}}, {{"note", now}});
        EXPECT_FALSE(l->UsesLoader());
        ASSERT_TRUE(l->Start()) << l->StartError.toStdString();
        // Two values suffice: note gets none because it is an SQL function, and the mapped columns
        // between are written as null.
        EXPECT_TRUE(l->Row({"1", "one"}));
        ASSERT_TRUE(l->Finish());
    }
    {
        TWriterConnection w = WriterOf(Kind(), Server, Table);
        w.UseUserDefinedSQL = true;
        // The parameters follow the field list: :F1 takes id and :F2 takes name, which the later
        // select of id 2 confirms.
        w.SqlInsert = QStringLiteral("insert into %1 (id, name) values (:F1, :F2)").arg(Plain);
        Load l(Kind(), w);
        // The columns that the user's statement does not name are left unmapped, so no value is
        // assigned to them.
        l.Prepare({}, {{"big", fmtNotMapped},
                       {"amount", fmtNotMapped},
                       {"dday", fmtNotMapped},
                       {"stamp", fmtNotMapped},
                       {"note", fmtNotMapped}});
        EXPECT_FALSE(l.UsesLoader());
        ASSERT_TRUE(l.Start()) << l.StartError.toStdString();
        EXPECT_TRUE(l.Row({"2", "user"}));
        ASSERT_TRUE(l.Finish());
    }
    EXPECT_EQ(Column(QStringLiteral("select note from %1 where id = 1").arg(Plain)), QStringList{"sql"});
    EXPECT_EQ(Column(QStringLiteral("select name from %1 where id = 2").arg(Plain)), QStringList{"user"});
}

TEST_P(NativeWriterTest, CatalogueOfTheTargetTable)
{
    // No Load stands behind this: the writer is asked for its catalogue alone, as when no load
    // follows.
    std::unique_ptr<TImporterDM> w = CreateTargetWriter(DbTargetKind(Kind()));
    w->SetConnection(WriterOf(Kind(), Server, Table));
    const TZELFieldDefs fields = w->GetFieldsForTable(Table);
    QStringList names;
    for (const TZELFieldDef &f : fields)
        names << f.FieldName;
    ASSERT_EQ(fields.size(), 7u) << names.join(QLatin1Char(',')).toStdString();
    // FieldNo counts from 1 while the list index counts from 0.
    EXPECT_EQ(fields[0].FieldNo, 1);
    EXPECT_EQ(fields[0].FieldName.toLower(), QStringLiteral("id"));
    EXPECT_TRUE(fields[0].PK);
    EXPECT_TRUE(fields[0].Mandatory);
    EXPECT_FALSE(fields[1].PK);
    EXPECT_FALSE(fields[1].Mandatory);
    EXPECT_EQ(fields[1].ValFieldType, zftString);
    EXPECT_EQ(fields[1].Length, 40);
    EXPECT_EQ(fields[2].ValFieldType, zftInteger);
    EXPECT_EQ(fields[3].Scale, 4);
    EXPECT_EQ(fields[4].ValFieldType, zftDate);
    // MariaDB's DATETIME is of the date class.
    EXPECT_EQ(fields[5].ValFieldType, Kind() == TDbKind::MySql ? zftDate : zftTimeStamp);
}

FERROLIN_NATIVE_BACKENDS(NativeWriterTest);

// Stored procedures: their input parameters are the fields, one call per row.
TEST(NativeWriterModes, StoredProceduresOnPostgresAndMariaDB)
{
    struct Case
    {
        TDbKind Kind;
        const char *Create;
        const char *Target;
    };
    const Case cases[] = {
        {TDbKind::PostgreSQL,
         "create or replace procedure dbw_add(x int, y varchar) language sql as $$ insert into dbw_p values "
         "(x, y) $$",
         "public.dbw_add"},
        {TDbKind::MySql,
         "create procedure dbw_add(in x int, in y varchar(20)) insert into dbw_p values (x, y)", "dbw_add"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(backendName(nativeBackend(c.Kind)));
        FERROLIN_REQUIRE_BACKEND(backend, nativeBackend(c.Kind));
        std::unique_ptr<TDbConnection> db = TDbConnection::Open(c.Kind, LogonOf(backend.Server));
        db->ExecDirect(QStringLiteral("drop table if exists dbw_p"));
        db->ExecDirect(QStringLiteral("drop procedure if exists dbw_add"));
        // PostgreSQL checks the body of an SQL procedure when it is created, so the table must
        // exist before the procedure. The columns are a and b while the parameters are x and y, so
        // a field named x can only come from the procedure.
        db->ExecDirect(QStringLiteral("create table dbw_p (a int, b varchar(20))"));
        db->ExecDirect(QString::fromLatin1(c.Create));
        TWriterConnection w = WriterOf(c.Kind, backend.Server, QString::fromLatin1(c.Target));
        w.TableType = ttStoredProcedure;
        // The update type sends each row through UpdateData, which here makes the call; the insert
        // itself is done inside the procedure.
        w.TransformationType = ttUPDATE;
        Load l(c.Kind, w);
        l.Prepare({});
        ASSERT_EQ(l.Fields.size(), 2u);
        EXPECT_EQ(l.Fields[0].FieldName, QStringLiteral("x"));
        EXPECT_FALSE(l.UsesLoader());
        ASSERT_TRUE(l.Start()) << l.StartError.toStdString();
        EXPECT_TRUE(l.Row({"1", "one"}));
        EXPECT_TRUE(l.Row({"2", "<null>"}));
        ASSERT_TRUE(l.Finish()) << l.FinishError.toStdString();
        // The null is turned into a dash by the server, so a parameter that arrived as an empty
        // string would read "2|" and fail.
        std::unique_ptr<TDbQuery> q =
            db->Query(QStringLiteral("select a, coalesce(b, '-') from dbw_p order by a"));
        QStringList rows;
        while (q->Next())
            rows << q->Text(0) + QLatin1Char('|') + q->Text(1);
        EXPECT_EQ(rows, (QStringList{"1|one", "2|-"}));
    }
}

// MariaDB: a TEXT column is bound as text in statements, BIGINT keeps its 64 bits, dates and
// times travel as text with milliseconds.
TEST(NativeWriterModes, MariaDbTextBigintAndDateRules)
{
    FERROLIN_REQUIRE_BACKEND(maria, TTestBackend::MariaDB);
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::MySql, LogonOf(maria.Server));
    db->ExecDirect(QStringLiteral("drop table if exists dbw_m"));
    db->ExecDirect(
        QStringLiteral("create table dbw_m (id bigint primary key, body text, d date, ts datetime(3), "
                       "t time(3))"));
    TWriterConnection w = WriterOf(TDbKind::MySql, maria.Server, QStringLiteral("dbw_m"));
    Load l(TDbKind::MySql, w);
    l.Prepare({});
    // TEXT counts as a blob: the add takes statements.
    EXPECT_FALSE(l.UsesLoader());
    ASSERT_TRUE(l.Start()) << l.StartError.toStdString();
    // One clock time goes into three column types: d must keep only the date, t only the time, and
    // ts both. 1899-12-30 is merely the day zero that stands in front of a pure time.
    EXPECT_TRUE(l.Row({"9223372036854775807", QStringLiteral("long é text"), "2024-02-29 13:14:15.678",
                       "2024-02-29 13:14:15.678", "1899-12-30 13:14:15.678"}));
    ASSERT_TRUE(l.Finish()) << l.FinishError.toStdString();
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select id, body, d, ts, t from dbw_m"));
    ASSERT_TRUE(q->Next());
    // As a double this number would round up to 9223372036854775808, one past the range of the
    // column.
    EXPECT_EQ(q->Text(0), QStringLiteral("9223372036854775807"));
    EXPECT_EQ(q->Text(1), QStringLiteral("long é text"));
    EXPECT_EQ(q->Text(2), QStringLiteral("2024-02-29"));
    EXPECT_EQ(q->Text(3), QStringLiteral("2024-02-29 13:14:15.678"));
    EXPECT_EQ(q->Text(4), QStringLiteral("13:14:15.678"));
}

// A mapped blob column takes statements where the loader leaves long values to them (MariaDB;
// PostgreSQL's COPY takes them, PgLongValuesTest); the loader's table is the rest.
TEST(NativeWriterModes, AMappedBlobTakesStatements)
{
    FERROLIN_REQUIRE_BACKEND(my, TTestBackend::MariaDB);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::MySql, LogonOf(my.Server));
    db->ExecDirect(QStringLiteral("drop table if exists dbw_b"));
    db->ExecDirect(QStringLiteral("create table dbw_b (id int, raw blob)"));
    Load l(TDbKind::MySql, WriterOf(TDbKind::MySql, my.Server, QStringLiteral("dbw_b")));
    l.Prepare({});
    EXPECT_FALSE(l.UsesLoader());
    ASSERT_TRUE(l.Start()) << l.StartError.toStdString();
    EXPECT_TRUE(l.Row({"1", "raw bytes"}));
    ASSERT_TRUE(l.Finish());
    EXPECT_EQ(db->Query(QStringLiteral("select raw from dbw_b"))->Next(), true);
}

// Catalogue rules of single kinds.
TEST(NativeWriterCatalogue, PostgresNeedsTheSchemaAndCountsEveryConstrainedColumn)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(pg.Server));
    // The doubled quotes stand for one quote, so the table's real name is Odd "Name" in a schema
    // with a space. The table is dropped first, because a schema that still holds objects cannot
    // be dropped without cascade.
    db->ExecDirect(QStringLiteral(
        "drop table if exists \"dbw s\".\"Odd \"\"Name\"\"\"; drop schema if exists \"dbw s\"; "
        "create schema \"dbw s\"; create table \"dbw s\".\"Odd \"\"Name\"\"\" "
        "(a int primary key, b int unique, c varchar(5) default 'x' check (c <> ''))"));
    std::unique_ptr<TImporterDM> w = CreateTargetWriter(dtPostgreSQL);
    w->SetConnection(
        WriterOf(TDbKind::PostgreSQL, pg.Server, QStringLiteral("\"dbw s\".\"Odd \"\"Name\"\"\"")));
    const TZELFieldDefs fields = w->GetFieldsForTable(QStringLiteral("\"dbw s\".\"Odd \"\"Name\"\"\""));
    ASSERT_EQ(fields.size(), 3u);
    // PK is set for a primary key, for a unique column and for a column with a check alike, so it
    // does not mean primary key alone on this target.
    EXPECT_TRUE(fields[0].PK && fields[1].PK && fields[2].PK);
    // The default arrives as the server writes the expression, with the cast added, not as it
    // stood in the create statement.
    EXPECT_EQ(fields[2].DBDefault, QStringLiteral("'x'::character varying"));
    EXPECT_EQ(fields[2].DataType, QStringLiteral("CHARACTER VARYING"));
    EXPECT_TRUE(w->GetFieldsForTable(QStringLiteral("dbw_t")).empty());
}

// The sessions of a PostgreSQL target's own user: a bare field listing (an editor's) leaves none
// open, a load logs on once, from its field listing to its last row.
TEST(NativeWriterSessions, ALoadLogsOnOnceAndABareListingLeavesNoSession)
{
    FERROLIN_REQUIRE_BACKEND(pg, TTestBackend::PostgreSQL);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::PostgreSQL, LogonOf(pg.Server));
    // The load logs on under a role of its own, so the session count does not include the
    // connection db that does the counting.
    const QString role = TestTable("dbw_sessions");
    const QString table = TestTable("dbw_st");
    // The table goes before the role, since PostgreSQL refuses to drop a role that still holds
    // grants on an existing table.
    db->ExecDirect(QStringLiteral("drop table if exists %1; drop role if exists %2; "
                                  "create role %2 login password 'Pw_sessions_1'; "
                                  "create table %1 (id int, v varchar(10)); grant all on %1 to %2")
                       .arg(table, role));
    // The backends of the role, by process number, once Count are left (a backend whose client
    // left ends a moment later), or after some seconds.
    const auto sessions = [&](qsizetype Count) {
        QStringList pids;
        // Up to 500 tries with a pause of 10 ms each, about five seconds and the time of the
        // queries. If the count is never reached, the last list is returned and the caller's
        // comparison fails.
        for (int i = 0; i < 500; ++i) {
            pids.clear();
            std::unique_ptr<TDbQuery> q = db->Query(
                QStringLiteral("select pid from pg_stat_activity where usename = ? order by pid"), {role});
            while (q->Next())
                pids << q->Text(0);
            if (pids.size() == Count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return pids;
    };
    TWriterConnection connection =
        WriterOf(TDbKind::PostgreSQL, pg.Server, QStringLiteral("public.") + table);
    connection.Logon.UserName = role;
    connection.Logon.Password = QStringLiteral("Pw_sessions_1");
    connection.TransformationType = ttADD;
    {
        Load listing(TDbKind::PostgreSQL, connection);
        EXPECT_EQ(listing.Writer->GetFieldsForTable(connection.TargetTable).size(), 2u);
        // Counted while the listing object still lives, so it is the field listing itself that
        // closes the session and not the writer's destructor.
        EXPECT_EQ(sessions(0), QStringList());
    }
    // As the engine drives it.
    Load load(TDbKind::PostgreSQL, connection);
    // The steps of Prepare are written out here so that the sessions can be counted between the
    // field listing and the start of the load.
    load.Writer->LoadFollows();
    load.Fields = load.Writer->GetFieldsForTable(connection.TargetTable);
    const QStringList first = sessions(1);
    EXPECT_EQ(first.size(), 1);
    for (TZELFieldDef &f : load.Fields)
        f.MappingType = fmtMappedTo;
    load.Writer->SetFieldsList(load.Fields, connection.TargetTable);
    ASSERT_TRUE(load.Start()) << load.StartError.toStdString();
    for (int id = 1; id <= 3; ++id)
        EXPECT_TRUE(load.Row({QString::number(id), QStringLiteral("v")}));
    // The process numbers are compared, not just how many there are: a second logon after a logoff
    // would also leave one session, but under another number.
    EXPECT_EQ(sessions(1), first);
    EXPECT_TRUE(load.Finish()) << load.FinishError.toStdString();
    std::unique_ptr<TDbQuery> q = db->Query(QStringLiteral("select count(*) from ") + table);
    ASSERT_TRUE(q->Next());
    EXPECT_EQ(q->Text(0), QStringLiteral("3"));
    q.reset();
    // The writer's session ends before the clean-up; a transaction still open on the table would
    // make the drop wait for its lock.
    load.Writer.reset();
    db->ExecDirect(QStringLiteral("drop table %1; drop role %2").arg(table, role));
}

TEST(NativeWriterCatalogue, FirebirdNamesAndDefaults)
{
    FERROLIN_REQUIRE_BACKEND(fb, TTestBackend::Firebird);
    std::unique_ptr<TDbConnection> db = TDbConnection::Open(TDbKind::Firebird, LogonOf(fb.Server));
    // The drops fail when the tables do not exist yet, as on a fresh database, so their errors are
    // ignored. The quoted name is a separate relation stored in lower case.
    for (const char *drop : {"drop table dbw_fb", "drop table \"dbw_lower\""}) {
        try {
            db->ExecDirect(QString::fromLatin1(drop));
        } catch (const EDbError &) {
        }
    }
    db->ExecDirect(QStringLiteral("create table dbw_fb (k int not null primary key, u int not null unique, "
                                  "amount numeric(18,4) default 1.5, big bigint, txt varchar(10))"));
    db->ExecDirect(QStringLiteral("create table \"dbw_lower\" (k int not null primary key)"));
    std::unique_ptr<TImporterDM> w = CreateTargetWriter(dtInterbase);
    w->SetConnection(WriterOf(TDbKind::Firebird, fb.Server, QStringLiteral("DBW_FB")));
    const TZELFieldDefs fields = w->GetFieldsForTable(QStringLiteral("DBW_FB"));
    ASSERT_EQ(fields.size(), 5u);
    // A unique column counts as a key here just as the primary key does; the plain column after
    // them does not.
    EXPECT_TRUE(fields[0].PK && fields[1].PK);
    EXPECT_FALSE(fields[2].PK);
    // Firebird stores numeric(18,4) as a scaled 64-bit integer: 1.5 is held as 15000 with scale 4,
    // so the type name is that of the integer and the scale has to be read with it.
    EXPECT_EQ(fields[2].DataType, QStringLiteral("INT64"));
    EXPECT_EQ(fields[2].Scale, 4);
    // The leading blank belongs to the expected text: what follows the word default is taken over
    // untrimmed.
    EXPECT_EQ(fields[2].DBDefault, QStringLiteral(" 1.5"));
    EXPECT_EQ(fields[4].Length, 10);
    // A name is read as a statement reads it: a plain one in upper case (dbw_fb is DBW_FB), a
    // quoted one as written, keys included; the plain dbw_lower names no relation.
    EXPECT_EQ(w->GetFieldsForTable(QStringLiteral("dbw_fb")).size(), 5u);
    const TZELFieldDefs lower = w->GetFieldsForTable(QStringLiteral("\"dbw_lower\""));
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_TRUE(lower[0].PK);
    EXPECT_TRUE(w->GetFieldsForTable(QStringLiteral("dbw_lower")).empty());
    // A type code without a name gives a fixed word instead of an empty string.
    EXPECT_EQ(TIBImporterDM::FieldTypeName(23), QStringLiteral("UNKNOWN"));
}

TEST(NativeWriterCatalogue, CompactEditionIsNotAvailableOnThisPlatform)
{
    // Creating this writer and giving it a connection must work on this platform too; the refusal
    // comes only when the catalogue is read.
    std::unique_ptr<TImporterDM> w = CreateTargetWriter(dtSqlServerCE);
    ASSERT_TRUE(w);
    TWriterConnection c;
    c.ConnectionType = dtSqlServerCE;
    c.TargetTable = QStringLiteral("t");
    w->SetConnection(c);
    try {
        w->GetFieldsForTable(QStringLiteral("t"));
        FAIL() << "a Compact Edition catalogue was read";
    } catch (const EZelError &e) {
        // Only the end of the message is compared, which leaves room for text in front of it.
        EXPECT_TRUE(e.message().endsWith(
            QLatin1String("SQL Server Compact Edition is not available on this platform")))
            << e.message().toStdString();
    }
}

// PostgreSQL's long-value columns (text, bytea, xml, json) go through COPY as any other column, in
// text and in binary form, and hold what statements write into them: backslashes, tabs and line
// ends, and bytea in its hex and its escape form. A value the server would refuse is refused alone.
class PgLongValuesTest : public DbBackendTest
{};

TEST_P(PgLongValuesTest, LoadThroughCopyAsStatementsWriteThem)
{
    // In row 3 the bytea is in escape form: two backslashes give one and \101 is octal for A, so
    // the bytes are 61 5c 62 41. Row 1 uses the hex form, three bytes including a zero. Row 4 has
    // the invalid escape \q and row 5 an xml element that is never closed; each must be refused
    // without its neighbours.
    const QStringList rows[] = {
        {"1", "a\tb\\c\nd", "\\x00ff41", "<r a=\"1\">x</r>", "{\"k\": \"v\\\\w\"}"},
        {"2", "", "plain", "<r/>", "[1, 2]"},
        {"3", "<null>", "a\\\\b\\101", "<null>", "<null>"},
        {"4", "bad", "a\\qb", "<r/>", "{}"},
        {"5", "x", "plain", "<r>", "{}"},
    };
    // Loads the same five rows into a new table and returns the stored rows as text with the
    // numbers of the refused ones, so that the ways of writing can be compared with each other.
    const auto load = [&](const QString &Table, TTransformationType Type, bool TextMode) {
        Recreate(Table, QStringLiteral("id int not null primary key, t text, b bytea, x xml, j jsonb"));
        TWriterConnection w = WriterOf(Kind(), Server, QStringLiteral("public.") + Table);
        w.TransformationType = Type;
        w.Driver.TextMode = TextMode;
        Load l(Kind(), w);
        l.Prepare({"id"});
        EXPECT_EQ(l.UsesLoader(), Type == ttADD);
        EXPECT_TRUE(l.Start()) << l.StartError.toStdString();
        // Refused at once or once its batch ran.
        std::vector<int> refused;
        for (const QStringList &row : rows)
            if (!l.Row(row))
                refused.push_back(l.RowNo);
        EXPECT_TRUE(l.Finish()) << l.FinishError.toStdString();
        // Refusals at once come first and the deferred ones after them. The expected order 4, 5
        // therefore also fails if row 5 were refused at once and row 4 only later.
        refused.insert(refused.end(), l.Deferred.begin(), l.Deferred.end());
        // Each nullable column needs its coalesce, because || with a null makes the whole line
        // null. The bytea is encoded as hex so that its bytes compare as plain text.
        QStringList stored = Column(
            QStringLiteral("select id || '|' || coalesce(t, '<null>') || '|' || coalesce(encode(b, 'hex'), "
                           "'<null>') || '|' || coalesce(x::text, '<null>') || '|' || coalesce(j::text, "
                           "'<null>') from %1 order by id")
                .arg(Table));
        return std::pair{stored, refused};
    };
    const auto statements = load(TestTable("pglong_s"), ttADDONLY, true);
    // The statements are the reference for all later runs, so their result is asserted first: five
    // rows sent, two refused, three stored.
    ASSERT_EQ(statements.first.size(), 3) << statements.first.join('\n').toStdString();
    EXPECT_EQ(statements.second, (std::vector<int>{4, 5}));
    // Both forms of COPY must refuse the same two rows and store the same three. In binary form
    // the values have to be converted before they are sent, in text form the server parses them.
    for (const bool textMode : {true, false}) {
        SCOPED_TRACE(textMode ? "text COPY" : "binary COPY");
        const auto copied = load(TestTable("pglong_c"), ttADD, textMode);
        EXPECT_EQ(copied.first, statements.first);
        EXPECT_EQ(copied.second, (std::vector<int>{4, 5}));
    }
    // Keyed rows in a batch of arrays.
    const auto keyed = load(TestTable("pglong_k"), ttADDUPDATE, true);
    // The table starts empty, so each key is new and add or update has to insert; the stored rows
    // must equal those of the plain statements.
    EXPECT_EQ(keyed.first, statements.first);
    EXPECT_EQ(keyed.second, (std::vector<int>{4, 5}));
}

// Only PostgreSQL runs this suite, as jsonb, encode and COPY in these forms belong to that server.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, PgLongValuesTest, testing::Values(TTestBackend::PostgreSQL),
                         BackendParamName);

} // namespace
} // namespace ferrolin::test
