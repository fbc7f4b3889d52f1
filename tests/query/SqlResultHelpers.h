#pragma once

// Showing a statement's result in the workbench's result model and writing its rows back, as the
// workbench does, for the tests of each database kind.

#include "query/SqlConnection.h"
#include "query/SqlJobRunner.h"
#include "query/SqlResultModel.h"

#include <gtest/gtest.h>

namespace ferrolin::test {

inline void ShowResult(TSqlJobRunner &Runner, TSqlConnection &Session, TSqlResultModel &Model,
                       const QString &Sql, int PageRows = 1000)
{
    TSqlResultModel::TPrepared prepared;
    Runner.Run([&] { prepared = TSqlResultModel::Prepare(Session, Sql, Session.Run(Sql, true), PageRows); });
    Model.PageRows = PageRows;
    Model.Show(Session, std::move(prepared));
}

inline void PostRow(TSqlResultModel &Model, int Row)
{
    QString error;
    EXPECT_TRUE(Model.Post(Row, error)) << error.toStdString();
}

} // namespace ferrolin::test
