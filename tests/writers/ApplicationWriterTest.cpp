#include "writers/ApplicationWriter.h"

#include "NamedFields.h"

#include <gtest/gtest.h>

using namespace ferrolin;
using ferrolin::test::Named;

namespace {

TWriterConnection ApplicationConfig(TTransformationType Type = ttADD)
{
    TWriterConnection w;
    w.ConnectionType = dtApplication;
    w.TransformationType = Type;
    w.TargetTable = "T";
    return w;
}

// The host application receives each row as one TAB-separated line of the values.
TEST(ApplicationTarget, RowsReachTheHostAsOneLine)
{
    TApplicationWriter w;
    w.SetConnection(ApplicationConfig());
    TZELFieldDefs target = Named({"a", "b", "c"});
    w.SetFieldsList(target, "T");
    QStringList lines;
    w.onWriteData = [&](const QString &Line) { lines << Line; };

    // The engine validates its own copy of each field; the writer copies it into its list.
    TZELFieldDefs row = target;
    row[0].StrValue = "one";
    row[1].StrValue = "";
    row[2].StrValue = "th\"ree";
    EXPECT_TRUE(w.CheckData(row));
    EXPECT_TRUE(w.LoadData());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toStdString(), "one\t\tth\"ree");
    EXPECT_EQ(target[2].StrValue.toStdString(), "th\"ree");

    TZELFieldDef stray = row[0];
    stray.FieldNo = 9; // outside the list: ignored
    EXPECT_TRUE(w.AssignFieldValue(stray));
}

TEST(ApplicationTarget, WithoutReceiverNoRowCountsAsWritten)
{
    TApplicationWriter w;
    w.SetConnection(ApplicationConfig());
    TZELFieldDefs target = Named({"a"});
    w.SetFieldsList(target, "T");
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    w.SetSourceRecordNo(4);
    EXPECT_FALSE(w.LoadData());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Status.toStdString(), "Error");
    EXPECT_EQ(log[0].MessageText.toStdString(),
              "Record/Line:4 Insert failed: no host application receives the rows");
}

// The host application takes rows only: other operations write nothing and say so.
TEST(ApplicationTarget, OperationsWithoutStatementsFailWithoutWriting)
{
    TApplicationWriter w;
    w.SetConnection(ApplicationConfig(ttADDUPDATE));
    TZELFieldDefs target = Named({"a"});
    target[0].Key = true;
    w.SetFieldsList(target, "T");
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    QString error;
    ASSERT_TRUE(w.StartLoad({}, error));
    EXPECT_FALSE(w.CheckUpdateKey());
    EXPECT_FALSE(w.UpdateData()); // the row whose key could not be checked
    EXPECT_FALSE(w.UpdateData());
    EXPECT_FALSE(w.DeleteData());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].MessageText.toStdString(), "Count failed:  the statement is not prepared");
    EXPECT_EQ(log[1].MessageText.toStdString(), "Update failed:  the statement is not prepared");
    EXPECT_EQ(log[2].MessageText.toStdString(), "Delete failed:  the statement is not prepared");
    EXPECT_TRUE(w.FinishLoad(false).Finished);
}

} // namespace
