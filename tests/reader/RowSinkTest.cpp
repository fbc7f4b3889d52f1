// The row sink the source kinds deliver through: which limit counts, what reaching it ends, the
// progress position each row carries, and the kinds' rules for naming and numbering columns.

#include "ReaderFixture.h"

#include "foundation/ZelSettings.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Swaps a built-in kind's routine for a scripted one and runs whole reads through the reader, so
// the tests see both what the sink does with a row and whether the next table is still read.
class RowSink : public ReaderTest
{
protected:
    RowSink() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }

    // Reads the tables A and B of five rows each through a sink of Limit and Ends.
    void ReadTwoTables(TRowLimit Limit, TLimitEnds Ends, const TReaderConnection &Limits)
    {
        // The entry is a copy of the SQLite one with only Connect and Read replaced, so the rest
        // of the kind's behaviour stays as registered while no database takes part.
        TSourceKind entry = SourceKindOf(dsSqLite);
        entry.Connect = nullptr;
        // Limit and Ends are captured by value because the entry keeps the routine and runs it
        // later, inside ReadData, once for each table that is read.
        entry.Read = [Limit, Ends](TSourceRead &Source) {
            Source.ResetCounters();
            Source.SetFirstRecordInFile();
            TRowSink sink(Source, Limit, Ends);
            // DefineColumns comes first: it sets the number of columns that DefineColumn and Row
            // then index.
            sink.DefineColumns(1, TColumnNaming::Rule, TColumnIds::FromZero);
            sink.DefineColumn(0, QStringLiteral("v"));
            for (int i = 1; i <= 5; ++i) {
                // Table name plus row number makes each value tell its origin: "B2" is the second
                // row of table B. The position check below relies on this form.
                sink.Row()[0].StrValue = Source.Connection().Table + QString::number(i);
                // False means the limit is reached and ends the loop for this table. Whether table
                // B follows is decided by Ends, not by this routine.
                if (!sink.DeliverRow())
                    break;
            }
        };
        Reader.UseSourceKind(entry);
        TReaderConnection c = Limits;
        c.ConnectionType = dsSqLite;
        c.IsTable = true;
        // Two tables are needed to tell TLimitEnds::Table from TLimitEnds::Read; with one table
        // both would deliver the same rows.
        c.Tables = QStringLiteral("A;B");
        Reader.SetConnection(c);
        Reader.onProgress = nullptr;
        Reader.ReadData();
    }
};

TEST_F(RowSink, TheLimitCountsWhatTheKindSaysAndEndsWhatItSays)
{
    // ReadFirstLines is how often the log must report a reached limit: once for each table it cuts
    // short, once if it ends the whole read, and 0 if the rows run out first.
    struct TCase
    {
        const char *Name;
        TRowLimit Limit;
        TLimitEnds Ends;
        bool ReadAllData;
        quint32 Records;
        bool ReadAllTables;
        quint32 Messages;
        const char *Rows;
        int ReadFirstLines;
    };
    // With a limit of 2 that ends the table, A stops after A2, B still gives B1 and B2, and two
    // lines are logged; ending the read leaves A1 A2 and one line. ReadAllData switches off the
    // record limit and ReadAllTables the message limit. Read as signed, 3000000000 would be
    // -1294967296 and cut the tables short.
    const TCase cases[] = {
        {"rows, per table", TRowLimit::Records, TLimitEnds::Table, false, 2, true, 0, "A1 A2 B1 B2", 2},
        {"rows, the whole read", TRowLimit::Records, TLimitEnds::Read, false, 2, true, 0, "A1 A2", 1},
        {"a limit of 0 still delivers a row", TRowLimit::Records, TLimitEnds::Table, false, 0, true, 0,
         "A1 B1", 2},
        // The limit is unsigned: one past the largest signed count is no limit at all.
        {"a limit above 2^31", TRowLimit::Records, TLimitEnds::Table, false, 3000000000u, true, 0,
         "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5", 0},
        {"messages", TRowLimit::Messages, TLimitEnds::Read, true, 0, false, 3, "A1 A2 A3", 1},
        {"messages, rows unlimited", TRowLimit::Messages, TLimitEnds::Table, false, 1, true, 0,
         "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5", 0},
        {"no limit of its own", TRowLimit::None, TLimitEnds::Read, false, 1, true, 0,
         "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5", 0},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.Name);
        // Rows and Log belong to the fixture and would otherwise carry over from the case before.
        Rows.clear();
        Log.clear();
        TReaderConnection c;
        c.ReadAllData = t.ReadAllData;
        c.NoOfRecordsToRead = t.Records;
        c.ReadAllTables = t.ReadAllTables;
        c.NoOfTablesToRead = t.Messages;
        std::vector<qint64> positions;
        // The position is taken inside the handler because it moves on with each row. The handler
        // refers to this case's vector, so it is set anew before each read.
        Reader.onSetData = [&](const TTrValues &Row) {
            SeenRow seen;
            seen.Values << Row[0].StrValue;
            Rows.push_back(seen);
            positions.push_back(Reader.StatusInfo().Position);
        };
        ReadTwoTables(t.Limit, t.Ends, c);
        QStringList values;
        for (const SeenRow &row : Rows)
            values << row.Values;
        EXPECT_EQ(values.join(QLatin1Char(' ')), QString::fromLatin1(t.Rows));
        // The log line names the limit that counts: NoOfTablesToRead for messages,
        // NoOfRecordsToRead otherwise.
        const quint32 limit = t.Limit == TRowLimit::Messages ? t.Messages : t.Records;
        EXPECT_EQ(Log.count(QStringLiteral("Information: Read first %1 records/lines/messages").arg(limit)),
                  t.ReadFirstLines);
        // While a row is delivered, the progress shows its number within its table.
        for (size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(positions[i], values[qsizetype(i)].mid(1).toLongLong());
    }
}

TEST_F(RowSink, ColumnsAreNamedAndNumberedByTheKindsRule)
{
    struct TCase
    {
        TColumnNaming Naming;
        TColumnIds Ids;
        bool KeepFieldNames;
        const char *Names;
    };
    // "id" and "Id" differ only in case and "[name]" already has brackets, so the cases show which
    // rules change case, number duplicates or add brackets. Rule gives [ID_2] for the second name,
    // while Upper leaves two [ID] columns and ignores KeepFieldNames. Brackets are not doubled.
    const TCase cases[] = {
        {TColumnNaming::Rule, TColumnIds::FromZero, false, "[ID] [ID_2] [NAME]"},
        {TColumnNaming::Rule, TColumnIds::FromZero, true, "id Id [name]"},
        {TColumnNaming::Bracketed, TColumnIds::FromZero, false, "[id] [Id] [name]"},
        {TColumnNaming::Bracketed, TColumnIds::FromOne, true, "id Id [name]"},
        {TColumnNaming::Upper, TColumnIds::FromOne, true, "[ID] [ID] [NAME]"},
        {TColumnNaming::Unique, TColumnIds::FromOne, false, "id Id [name]"},
        {TColumnNaming::Fixed, TColumnIds::FromOne, false, "id Id [name]"},
    };
    for (const TCase &t : cases) {
        SCOPED_TRACE(t.Names);
        Reader.SetKeepFieldNames(t.KeepFieldNames);
        TRowSink sink(Reader.Source());
        sink.DefineColumns(3, t.Naming, t.Ids);
        sink.DefineColumn(0, QStringLiteral("id"));
        sink.DefineColumn(1, QStringLiteral("Id"), TextColumn(QStringLiteral("INTEGER"), 0));
        sink.DefineColumn(2, QStringLiteral("[name]"), SizedColumn(QStringLiteral("NUMBER"), 2, 10, true));
        QStringList names;
        for (qsizetype i = 0; i < 3; ++i) {
            // A column's name is kept in the row, the source fields and the descriptions, and all
            // three must agree. FieldID follows the Ids rule but FieldNo counts from 1 regardless:
            // with FromZero the third column has FieldID 2 and FieldNo 3.
            const TTrValue &value = Reader.Row()[i];
            names << value.FieldName;
            EXPECT_EQ(value.FieldID, t.Ids == TColumnIds::FromZero ? i : i + 1);
            EXPECT_FALSE(value.ValueIsNull);
            EXPECT_EQ(Reader.SourceFields()[i].FieldName, value.FieldName);
            EXPECT_EQ(Reader.FieldDescs[i].FieldName, value.FieldName);
            EXPECT_EQ(Reader.FieldDescs[i].FieldNo, i + 1);
        }
        EXPECT_EQ(names.join(QLatin1Char(' ')), QString::fromLatin1(t.Names));
        // The first column was defined without a type, so these are the defaults.
        EXPECT_EQ(Reader.FieldDescs[0].DataType, QStringLiteral("WIDESTRING"));
        EXPECT_EQ(Reader.FieldDescs[0].Length, 20);
        EXPECT_EQ(Reader.FieldDescs[1].DataType, QStringLiteral("INTEGER"));
        // A number's precision is its length, its size the decimals.
        const TODBCFieldDesc &number = Reader.FieldDescs[2];
        EXPECT_EQ(std::tuple(number.Length, number.Precision, number.Scale, number.Mandatory),
                  std::tuple(10, 10, 2, true));
    }
}

} // namespace
