#pragma once

// Tables of script calls for the library's functions: each case is a script and the text of its
// value, or the reason of the error it ends with. The calls go through the process-wide table, as
// the calculations of a run reach them.

#include "foundation/ZelSettings.h"
#include "script/ScriptInterpreter.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace ferrolin::test {

struct TZelCase
{
    const char *Source;
    const char *Expected;
};

class ZelFunctionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterScriptFunctions(); }
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        QString error;
        ASSERT_TRUE(SetAnsiCodePage(QStringLiteral("Windows-1252"), error)) << error.toStdString();
    }

    QString Text(const QString &Source) const { return Interpreter.Evaluate(Source).toText(); }

    void ExpectResults(std::initializer_list<TZelCase> Cases) const
    {
        for (const TZelCase &c : Cases) {
            SCOPED_TRACE(c.Source);
            try {
                EXPECT_EQ(Text(QString::fromUtf8(c.Source)), QString::fromUtf8(c.Expected));
            } catch (const EZelError &e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    void ExpectErrors(std::initializer_list<TZelCase> Cases) const
    {
        for (const TZelCase &c : Cases) {
            SCOPED_TRACE(c.Source);
            try {
                Text(QString::fromUtf8(c.Source));
                ADD_FAILURE() << "no error";
            } catch (const EScriptError &e) {
                EXPECT_EQ(e.Reason(), QString::fromUtf8(c.Expected));
            }
        }
    }

    TScriptInterpreter Interpreter;
};

} // namespace ferrolin::test
