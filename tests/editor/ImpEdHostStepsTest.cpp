// A host application drives the sample package with rows of its own, through the real SQLite3 ODBC
// driver: a step run row by row, a silent run, and what each says when it cannot go on.

#include "editor/ImpEdUnit.h"
#include "editor/ZelTEdit.h"

#include "SampleEditorFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

class HostSteps : public test::SampleEditorFixture
{
protected:
    void SetUp() override
    {
        SampleEditorFixture::SetUp();
        // The host's rows take the place of the delimited file.
        TReaderConnection reader = Frame().GetRConnection();
        reader.ConnectionType = dsApplication;
        Frame().SetRConnection(reader);
        Frame().SetApplicationSourceFields("id\tname\tcity\tjoined\tstatus");
    }

    QStringList Rows() { return test::Sqlite(Dir + "/sample.db", "select * from customers order by id"); }

    int FinishedRunsLogged()
    {
        QFile log(Dir + "/Ferl.log");
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("\tImport is finished")) : 0;
    }
};

TEST_F(HostSteps, RowsPushedOneByOneReachTheTable)
{
    EXPECT_EQ(Frame().ApplicationSourceFields(), "id\tname\tcity\tjoined\tstatus");
    ASSERT_TRUE(Frame().StartImport()) << Frame().CurrentMessage().toStdString();
    Frame().SetApplicationSourceDataRow("7\t\"Ada\tL\"\tLondon\t10/12/2015\tgold");
    EXPECT_EQ(Frame().CurrentStatus(), "OK") << Frame().CurrentMessage().toStdString();
    // Fewer values than fields: the rest are empty and take their defaults.
    Frame().SetApplicationSourceDataRow("8\tBob");
    EXPECT_EQ(Frame().CurrentStatus(), "OK") << Frame().CurrentMessage().toStdString();
    // A row the package refuses says why.
    Frame().SetApplicationSourceDataRow("9\t\tParis");
    EXPECT_EQ(Frame().CurrentStatus(), "Error");
    EXPECT_TRUE(Frame().CurrentMessage().contains("name")) << Frame().CurrentMessage().toStdString();
    ASSERT_TRUE(Frame().FinishImport()) << Frame().CurrentMessage().toStdString();
    EXPECT_EQ(Rows(), QStringList({"7|Ada\tL|London|2015-12-10|gold", "8|Bob|Unknown||standard"}));
    EXPECT_EQ(FinishedRunsLogged(), 1);

    // A second start discards the run the host left open, unfinished: its row is not written.
    ASSERT_TRUE(Frame().StartImport());
    Frame().SetApplicationSourceDataRow("10\tCy");
    EXPECT_EQ(Frame().CurrentStatus(), "OK") << Frame().CurrentMessage().toStdString();
    ASSERT_TRUE(Frame().StartImport()) << Frame().CurrentMessage().toStdString();
    EXPECT_EQ(FinishedRunsLogged(), 1);
    Frame().SetApplicationSourceDataRow("11\tDee");
    ASSERT_TRUE(Frame().FinishImport()) << Frame().CurrentMessage().toStdString();
    EXPECT_EQ(FinishedRunsLogged(), 2);
    EXPECT_EQ(Rows(), QStringList({"7|Ada\tL|London|2015-12-10|gold", "8|Bob|Unknown||standard",
                                   "11|Dee|Unknown||standard"}));

    EXPECT_FALSE(Frame().FinishImport()) << "no run to finish";
    EXPECT_EQ(Frame().CurrentStatus(), "Error");
    EXPECT_EQ(Frame().CurrentMessage(), "No import has been started");
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

TEST_F(HostSteps, TheSilentRunShowsNoBoxAndKeepsTheReasonReadable)
{
    Frame().ApplicationSourceData = "20\tZed\tParis\t01/01/2020\tgold\r\n";
    ASSERT_TRUE(Frame().ExecuteSilent()) << Frame().CurrentMessage().toStdString();
    EXPECT_EQ(Rows(), QStringList({"20|Zed|Paris|2020-01-01|gold"}));

    // A target that is gone: the engine's reason, not just false.
    test::Sqlite(Dir + "/sample.db", "drop table customers");
    EXPECT_FALSE(Frame().StartImport());
    EXPECT_EQ(Frame().CurrentStatus(), "Error");
    EXPECT_TRUE(Frame().CurrentMessage().contains("customers")) << Frame().CurrentMessage().toStdString();

    // A mapping the check refuses: no message box, the check's text instead.
    ASSERT_GT(Frame().Model.FieldsList.size(), 1u);
    Frame().Model.FieldsList[1].MappedTo = "nosuch";
    EXPECT_FALSE(Frame().ExecuteSilent());
    EXPECT_TRUE(Frame().CurrentMessage().contains("Source field: nosuch not found"))
        << Frame().CurrentMessage().toStdString();
    EXPECT_FALSE(Frame().StartImport());
    EXPECT_TRUE(Frame().CurrentMessage().contains("nosuch"));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
}

} // namespace
