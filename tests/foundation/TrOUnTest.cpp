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
    QStringList &FJournal;
};

TTrValues Row(const QString &Value)
{
    TTrValue Cell;
    Cell.FieldID = 1;
    Cell.StrValue = Value;
    return {Cell};
}

} // namespace

TEST(TrOUn, RowsAndFinishWalkTheTreeDepthFirst)
{
    QStringList Journal;
    TTrO Root;
    TRecorder A(QStringLiteral("A"), Journal), B(QStringLiteral("B"), Journal),
        C(QStringLiteral("C"), Journal);
    Root.Outputs = {&A, &C};
    Root.IParamerIds = {7, 9};
    A.Outputs = {&B};
    A.IParamerIds = {3};

    Root.SetData(Row(QStringLiteral("r1")));
    Root.SetInputs(Row(QStringLiteral("r2")));
    Root.Finish();
    EXPECT_EQ(Journal, QStringList({"A:7:r1", "B:3:r1", "C:9:r1", "A:7:r2", "B:3:r2", "C:9:r2", "A:finish",
                                    "B:finish", "C:finish"}));
}

TEST(TrOUn, ConsumersWithoutParameterNumberStillReceiveTheRow)
{
    QStringList Journal;
    TTrO Root;
    TRecorder A(QStringLiteral("A"), Journal), B(QStringLiteral("B"), Journal);
    Root.Outputs = {&A, &B};
    Root.IParamerIds = {4};
    Root.SetData(Row(QStringLiteral("x")));
    EXPECT_EQ(Journal, QStringList({"A:4:x", "B:-1:x"}));
}

TEST(TrOUn, WithoutConsumersNothingHappens)
{
    TTrO Lone;
    Lone.SetData(Row(QStringLiteral("x")));
    Lone.Finish();
    Lone.InternalSimpleWriteToLog(QStringLiteral("Error"), QStringLiteral("dropped"));
    EXPECT_EQ(Lone.GLM.MessageText, QStringLiteral("dropped"));
}

TEST(TrOUn, PrepareClearsTheRowFlags)
{
    TTrO Object;
    Object.Rejected = Object.Discarded = Object.AbortExecution = true;
    EXPECT_TRUE(Object.Prepare());
    EXPECT_FALSE(Object.Rejected);
    EXPECT_FALSE(Object.Discarded);
    EXPECT_FALSE(Object.AbortExecution);
}

TEST(TrOUn, SimpleLogKeepsTheOtherFieldsOfTheRecord)
{
    TTrO Object;
    std::vector<TLogMessage> Logged;
    Object.SetOnWriteToLog([&Logged](const TLogMessage &Message) { Logged.push_back(Message); });
    Object.GLM.ObjectType = QStringLiteral("Reader");
    Object.GLM.ObjectName = QStringLiteral("Orders");
    Object.InternalSimpleWriteToLog(QStringLiteral("Warning"), QStringLiteral("late"));
    ASSERT_EQ(Logged.size(), 1u);
    EXPECT_EQ(Logged[0].Status, QStringLiteral("Warning"));
    EXPECT_EQ(Logged[0].MessageText, QStringLiteral("late"));
    EXPECT_EQ(Logged[0].ObjectType, QStringLiteral("Reader"));
    EXPECT_EQ(Logged[0].ObjectName, QStringLiteral("Orders"));
}

TEST(TrOUn, LocalReplaceVariablesExpandsOnlyThePathMacro)
{
    setenv("FERROLIN_COMMON_DOCUMENTS", "/srv/docs", 1);
    TTrO Object;
    EXPECT_EQ(Object.LocalReplaceVariables(QStringLiteral("<CommonDocumentsDir>/a.txt %X%")),
              QStringLiteral("/srv/docs/a.txt %X%"));
    EXPECT_EQ(Object.LocalReplaceVariables(QStringLiteral("plain")), QStringLiteral("plain"));
    unsetenv("FERROLIN_COMMON_DOCUMENTS");
}
