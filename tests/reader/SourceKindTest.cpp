#include "ReaderFixture.h"

#include "foundation/ZelToolsEnums.h"

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

TEST(SourceKinds, EveryKindHasAnEntry)
{
    // A kind is read by its own entry, or through ODBC as the kinds without a reader are.
    for (int Ordinal = 0; Ordinal < EnumCount<TDataSourceType>; ++Ordinal) {
        const TDataSourceType Kind = TDataSourceType(Ordinal);
        const TSourceKind &Entry = SourceKindOf(Kind);
        EXPECT_TRUE(Entry.Kind == Kind || Entry.Kind == dsODBC) << Ordinal;
        EXPECT_TRUE(Entry.Read) << Ordinal;
    }
    EXPECT_EQ(SourceKindOf(dsText).Drive, TSourceDrive::Files);
    EXPECT_EQ(SourceKindOf(dsApplication).Drive, TSourceDrive::Once);
    EXPECT_EQ(SourceKindOf(dsBDE).Kind, dsODBC);
}

// A family object that counts what happens to it.
struct TCountingClient : TSourceClient
{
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
        TSourceKind Entry = SourceKindOf(dsRSS);
        Entry.Read = [](TSourceReader &Source) {
            // Asking twice gives the same object.
            TCountingClient &First = Source.Client<TCountingClient>();
            EXPECT_EQ(&Source.Client<TCountingClient>(), &First);
            Source.ResetCounters();
            Source.SetArraysLength(1);
            Source.SetColumnName(0, QStringLiteral("item"));
            Source.Row()[0].StrValue = QStringLiteral("x");
            Source.Row()[0].ValueIsNull = false;
            Source.ProcessRecord();
        };
        Reader.UseSourceKind(Entry);
        TReaderConnection C;
        C.ConnectionType = dsRSS;
        C.ReadAllData = true;
        Reader.SetConnection(C);
    }
};

TEST_F(ClientObjects, CreatedOnFirstUseKeptAcrossReadsClosedAfterEachRead)
{
    ASSERT_TRUE(Reader.ReadData());
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(Values(), (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
    EXPECT_EQ(TCountingClient::Created, 1);
    EXPECT_EQ(TCountingClient::Closed, 2);
    EXPECT_EQ(TCountingClient::Freed, 0);

    Reader.KeepConnectionOpen = true;
    ASSERT_TRUE(Reader.ReadData());
    EXPECT_EQ(TCountingClient::Closed, 2);
}

TEST(ClientObjectsLifetime, FreedWithTheReaderAfterClosing)
{
    TCountingClient::Created = TCountingClient::Closed = TCountingClient::Freed = 0;
    {
        TDataReader Reader;
        TSourceReader Source(Reader);
        EXPECT_EQ(Source.FindClient<TCountingClient>(), nullptr);
        Source.Client<TCountingClient>();
        // Released on request, the next use makes a new one.
        Source.ReleaseClient<TCountingClient>();
        EXPECT_EQ(TCountingClient::Freed, 1);
        Source.ReleaseClient<TCountingClient>();
        Source.Client<TCountingClient>();
    }
    EXPECT_EQ(TCountingClient::Created, 2);
    EXPECT_EQ(TCountingClient::Closed, 2);
    EXPECT_EQ(TCountingClient::Freed, 2);
}

} // namespace
