#pragma once

// An editor on a fresh copy of the sample package, in the package's folder, with the recording
// prompts in place.

#include "editor/ImpEdUnit.h"
#include "editor/ZelTEdit.h"

#include "support/QtTestApplication.h"
#include "support/RecordingPrompts.h"
#include "support/SamplePackage.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ferrolin::test {

class SampleEditorFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override
    {
        Dir = CopySamplePackage();
        // The package names its files relative to the folder it is run in.
        Previous = QDir::currentPath();
        QDir::setCurrent(Dir);
        qputenv("FERROLIN_COMMON_DOCUMENTS", Dir.toUtf8());
        Edit = std::make_unique<TZelTEdit>();
        Edit->SetParseConnection(true);
        Frame().SetTemplateFileName(Dir + "/customers.qpk");
        ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join("\n").toStdString();
    }

    void TearDown() override
    {
        Edit.reset();
        QDir::setCurrent(Previous);
    }

    TImpEdFrm &Frame() { return Edit->Editor(); }

    QString Dir;
    QString Previous;
    RecordingPrompts Prompts;
    std::unique_ptr<TZelTEdit> Edit;
};

} // namespace ferrolin::test
