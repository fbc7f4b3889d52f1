/*
 * Checks the factory that turns a target kind into a writer, and the one writer tested here that
 * has no database. A kind without a writer gives a null pointer, which callers have to test for.
 * The host application writer refuses SQL in two ways: StartSqlScript returns false with a reason,
 * and ExecuteScript throws.
 */
#include "writers/WriterKind.h"
#include "writers/ApplicationWriter.h"
#include "writers/ODBCImporterDMUn.h"
#include "writers/OracleImporterDmUn.h"
#include "writers/SQLImporterDMUn.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TEST(WriterKinds, EachKindCreatesItsOwnWriter)
{
    // Every kind is served by its own writer; some have none.
    EXPECT_EQ(typeid(*CreateTargetWriter(dtApplication)), typeid(TApplicationWriter));
    // If the factory returned null, typeid on the dereferenced pointer would throw
    // std::bad_typeid, so the test fails without crashing.
    EXPECT_EQ(typeid(*CreateTargetWriter(dtODBC)), typeid(TODBCImporterDM));
    EXPECT_EQ(typeid(*CreateTargetWriter(dtOracle)), typeid(TOracleImporterDm));
    EXPECT_EQ(typeid(*CreateTargetWriter(dtSqlServer)), typeid(TSQLImporterDM));
    for (TDataTargetType kind : {dtNone, dtBDE, TDataTargetType(999)})
        EXPECT_EQ(CreateTargetWriter(kind), nullptr) << kind;
    // Every call gives a writer of its own.
    EXPECT_NE(CreateTargetWriter(dtODBC), CreateTargetWriter(dtODBC));
}

TEST(WriterKinds, TheHostApplicationRunsNoSqlForLackOfADatabase)
{
    TApplicationWriter w;
    TWriterConnection c;
    c.ConnectionType = dtApplication;
    w.SetConnection(c);
    QString error;
    EXPECT_FALSE(w.StartSqlScript(error));
    EXPECT_EQ(error, QStringLiteral("The host application target has no database to run SQL on"));
    QStringList script{QStringLiteral("delete from t")};
    EXPECT_THROW(w.ExecuteScript(script), std::exception);
    // A blank script holds no statement to send, so the lack of a database does not matter and
    // nothing is thrown.
    QStringList blank{QStringLiteral(" ")};
    EXPECT_NO_THROW(w.ExecuteScript(blank));
}

} // namespace
