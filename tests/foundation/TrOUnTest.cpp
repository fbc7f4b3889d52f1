/*
 * Checks how a TTrO passes rows and the end of input down a tree of consumers, and how it resets
 * its flags, logs and expands a path macro. Outputs holds the consumers, and IParamerIds, matched
 * by position, the number a consumer has in PID when the row reaches it. The recorders of a test
 * write into one journal and then call the base method, which carries the call on to their own
 * Outputs, so the journal shows the order of the whole walk.
 */
#include "foundation/TrOUn.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ferrolin;

namespace {

// Records every row and finish it sees, with its PID at that moment, into a shared journal.
class TRecorder : public TTrO
{
public:
    TRecorder(QString Name, QStringList &Journal)
        : FName(std::move(Name))
        , FJournal(Journal)
    {}

    void SetData(const TTrValues &Row) override
    {
        // The entry is made before the base method passes the row on, so a parent stands before
        // its consumers in the journal. The row needs at least one cell for front().
        FJournal << QStringLiteral("%1:%2:%3").arg(FName).arg(PID).arg(Row.front().StrValue);
        TTrO::SetData(Row);
    }
    void Finish() override
    {
        FJournal << FName + QStringLiteral(":finish");
        TTrO::Finish();
    }

private:
    QString FName;
    // Held by reference, so the journal must outlive the recorder.
    QStringList &FJournal;
};

TTrValues Row(const QString &Value)
{
    TTrValue cell;
    cell.FieldID = 1;
    cell.StrValue = Value;
    return {cell};
}

} // namespace

TEST(TrOUn, RowsAndFinishWalkTheTreeDepthFirst)
{
    QStringList journal;
    TTrO root;
    TRecorder a(QStringLiteral("A"), journal), b(QStringLiteral("B"), journal),
        c(QStringLiteral("C"), journal);
    // The tree is root to A and C, and A to B. B gets its 3 from A's list, not from the root's.
    root.Outputs = {&a, &c};
    root.IParamerIds = {7, 9};
    a.Outputs = {&b};
    a.IParamerIds = {3};

    root.SetData(Row(QStringLiteral("r1")));
    // SetInputs must give the same walk as SetData.
    root.SetInputs(Row(QStringLiteral("r2")));
    root.Finish();
    EXPECT_EQ(journal, QStringList({"A:7:r1", "B:3:r1", "C:9:r1", "A:7:r2", "B:3:r2", "C:9:r2", "A:finish",
                                    "B:finish", "C:finish"}));
}

TEST(TrOUn, ConsumersWithoutParameterNumberStillReceiveTheRow)
{
    QStringList journal;
    TTrO root;
    TRecorder a(QStringLiteral("A"), journal), b(QStringLiteral("B"), journal);
    root.Outputs = {&a, &b};
    // One number for two consumers: B has no entry at position 1 and gets the row with PID -1.
    root.IParamerIds = {4};
    root.SetData(Row(QStringLiteral("x")));
    EXPECT_EQ(journal, QStringList({"A:4:x", "B:-1:x"}));
}

TEST(TrOUn, WithoutConsumersNothingHappens)
{
    TTrO lone;
    lone.SetData(Row(QStringLiteral("x")));
    lone.Finish();
    // No log handler is set here, yet the text is still kept in GLM.
    lone.InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("dropped"));
    EXPECT_EQ(lone.GLM.MessageText, QStringLiteral("dropped"));
}

TEST(TrOUn, PrepareClearsTheRowFlags)
{
    TTrO object;
    object.Rejected = object.Discarded = object.AbortExecution = true;
    EXPECT_TRUE(object.Prepare());
    EXPECT_FALSE(object.Rejected);
    EXPECT_FALSE(object.Discarded);
    EXPECT_FALSE(object.AbortExecution);
}

TEST(TrOUn, SimpleLogKeepsTheOtherFieldsOfTheRecord)
{
    TTrO object;
    std::vector<TLogMessage> logged;
    // The handler stores a copy, because it is only lent a reference to the message.
    object.SetOnWriteToLog([&logged](const TLogMessage &Message) { logged.push_back(Message); });
    object.GLM.ObjectType = QStringLiteral("Reader");
    object.GLM.ObjectName = QStringLiteral("Orders");
    object.InternalSimpleWriteToLog(QStringLiteral("Warning"), QStringLiteral("late"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].Status, QStringLiteral("Warning"));
    EXPECT_EQ(logged[0].MessageText, QStringLiteral("late"));
    EXPECT_EQ(logged[0].ObjectType, QStringLiteral("Reader"));
    EXPECT_EQ(logged[0].ObjectName, QStringLiteral("Orders"));
}

TEST(TrOUn, LocalReplaceVariablesExpandsOnlyThePathMacro)
{
    // The last argument replaces a value already set in the environment, so the expected path
    // doesn't depend on the machine.
    setenv("FERROLIN_COMMON_DOCUMENTS", "/srv/docs", 1);
    TTrO object;
    EXPECT_EQ(object.LocalReplaceVariables(QStringLiteral("<CommonDocumentsDir>/a.txt %X%")),
              QStringLiteral("/srv/docs/a.txt %X%"));
    EXPECT_EQ(object.LocalReplaceVariables(QStringLiteral("plain")), QStringLiteral("plain"));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("FERROLIN_COMMON_DOCUMENTS");
}
