#include "writers/WriterKind.h"
#include "writers/ODBCImporterDMUn.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TEST(WriterKinds, EachKindCreatesItsOwnWriter)
{
    // dtApplication is served by the base itself, dtODBC by the ODBC writer; the others have none.
    EXPECT_EQ(typeid(*CreateTargetWriter(dtApplication)), typeid(TImporterDM));
    EXPECT_EQ(typeid(*CreateTargetWriter(dtODBC)), typeid(TODBCImporterDM));
    for (TDataTargetType Kind : {dtNone, dtBDE, dtOracle, TDataTargetType(999)})
        EXPECT_EQ(CreateTargetWriter(Kind), nullptr) << Kind;
    // Every call gives a writer of its own.
    EXPECT_NE(CreateTargetWriter(dtODBC), CreateTargetWriter(dtODBC));
}

TEST(WriterKinds, TheBaseRunsNoSqlForLackOfADatabase)
{
    TImporterDM W;
    TWriterConnection C;
    C.ConnectionType = dtApplication;
    W.SetConnection(C);
    QString Error;
    EXPECT_FALSE(W.StartSqlScript(Error));
    EXPECT_EQ(Error, QStringLiteral("The host application target has no database to run SQL on"));
    QStringList Script{QStringLiteral("delete from t")};
    EXPECT_THROW(W.ExecuteScript(Script), std::exception);
    QStringList Blank{QStringLiteral(" ")};
    EXPECT_NO_THROW(W.ExecuteScript(Blank));
}

} // namespace
