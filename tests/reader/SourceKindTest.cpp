/*
 * Checks the lookup from a data source type to the entry that reads it, and the lifetime of the
 * client objects a read keeps for its kind. The lookup tests query the registered entries
 * directly. The client tests let a counting client pass through the reader, once with a replaced
 * read routine over several reads and once through the source alone. The counts are static and
 * shared between tests, so they are set to zero before each use.
 */
#include "ReaderFixture.h"

#include "foundation/ZelToolsEnums.h"

#include <set>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Walking the ordinals covers a newly added type without a change here.
TEST(SourceKinds, EveryKindHasAnEntry)
{
    // A kind is read by its own entry, or through ODBC as the kinds without a reader are.
    for (int ordinal = 0; ordinal < EnumCount<TDataSourceType>; ++ordinal) {
        const TDataSourceType kind = TDataSourceType(ordinal);
        const TSourceKind &entry = SourceKindOf(kind);
        EXPECT_TRUE(entry.Kind == kind || entry.Kind == dsODBC) << ordinal;
        EXPECT_TRUE(entry.Read) << ordinal;
    }
    EXPECT_EQ(SourceKindOf(dsText).Drive, TSourceDrive::Files);
    EXPECT_EQ(SourceKindOf(dsApplication).Drive, TSourceDrive::Once);
    EXPECT_EQ(SourceKindOf(dsNone).Kind, dsODBC);
}

TEST(SourceKinds, TheImageOfAKindServesTheTargetOfItsOrdinal)
{
    // The second argument is the fallback: 7 comes back for a kind without a picture and is
    // ignored for one that has its own.
    EXPECT_EQ(ConnectionImageIndex(dsPOP3, 7), 7) << "a kind without a picture";
    EXPECT_EQ(ConnectionImageIndex(dsQVD, 7), 188);
    EXPECT_EQ(ConnectionImageIndex(dtOracle, 7), 1);
}

TEST(SourceKinds, EachKindHasOneEntryAtMost)
{
    // The lookups take the first entry of a kind: a second one would never be asked.
    std::set<TDataSourceType> kinds;
    // The second member of insert's result is false when the kind was already in the set.
    for (const TSourceKind *entry : SourceKindEntries())
        EXPECT_TRUE(kinds.insert(entry->Kind).second) << entry->Kind;
    // FindSourceKind gives null for a kind without an entry, where SourceKindOf falls back to the
    // ODBC entry.
    EXPECT_EQ(FindSourceKind(dsNone), nullptr);
    EXPECT_EQ(FindSourceKind(dsTDE)->Form.FileFilter, QStringLiteral("Tableau files|*.tde;*.tde"));
}

// A family object that counts what happens to it.
struct TCountingClient : TSourceClient
{
    // The counts are static because the source creates and frees the object itself; they can still
    // be read once it is gone.
    static inline int Created = 0;
    static inline int Closed = 0;
    static inline int Freed = 0;
    TCountingClient() { ++Created; }
    ~TCountingClient() override { ++Freed; }
    void Close() override { ++Closed; }
};

class ClientObjects : public ReaderTest
{
protected:
    ClientObjects()
    {
        TCountingClient::Created = TCountingClient::Closed = TCountingClient::Freed = 0;
        TSourceKind entry = SourceKindOf(dsRSS);
        // The sink only defines the column here; the row is filled and passed on by ProcessRecord
        // directly, so no limit is involved.
        entry.Read = [](TSourceRead &Source) {
            // Asking twice gives the same object.
            TCountingClient &first = Source.Client<TCountingClient>();
            EXPECT_EQ(&Source.Client<TCountingClient>(), &first);
            Source.ResetCounters();
            TRowSink sink(Source);
            sink.DefineColumns(1, TColumnNaming::Rule, TColumnIds::FromZero);
            sink.DefineColumn(0, QStringLiteral("item"));
            Source.Row()[0].StrValue = QStringLiteral("x");
            Source.Row()[0].ValueIsNull = false;
            Source.ProcessRecord();
        };
        Reader.UseSourceKind(entry);
        TReaderConnection c;
        c.ConnectionType = dsRSS;
        c.ReadAllData = true;
        Reader.SetConnection(c);
    }
};

// Closing ends a read but does not free the object: two reads give one creation, two closings and
// no release.
TEST_F(ClientObjects, CreatedOnFirstUseKeptAcrossReadsClosedAfterEachRead)
{
    ASSERT_TRUE(Reader.ReadData());
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
    EXPECT_EQ(TCountingClient::Created, 1);
    EXPECT_EQ(TCountingClient::Closed, 2);
    EXPECT_EQ(TCountingClient::Freed, 0);

    // With the connection kept open, a third read leaves the count of closings at 2.
    Reader.KeepConnectionOpen = true;
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(TCountingClient::Closed, 2);
}

// The first release closes and frees the object, the second finds none and changes nothing. The
// next use creates another, which the reader closes and frees as it goes out of scope, so each
// count ends at 2.
TEST(ClientObjectsLifetime, FreedWithTheReaderAfterClosing)
{
    TCountingClient::Created = TCountingClient::Closed = TCountingClient::Freed = 0;
    {
        TDataReader reader;
        // FindClient only looks, it does not create; Client creates when there is none.
        EXPECT_EQ(reader.Source().FindClient<TCountingClient>(), nullptr);
        reader.Source().Client<TCountingClient>();
        // Released on request, the next use makes a new one.
        reader.Source().ReleaseClient<TCountingClient>();
        EXPECT_EQ(TCountingClient::Freed, 1);
        reader.Source().ReleaseClient<TCountingClient>();
        reader.Source().Client<TCountingClient>();
    }
    EXPECT_EQ(TCountingClient::Created, 2);
    EXPECT_EQ(TCountingClient::Closed, 2);
    EXPECT_EQ(TCountingClient::Freed, 2);
}

} // namespace
