#pragma once

// Qt's checker of the item-model contract over a model for as long as it lives: it checks the model
// once and again on every change the model signals. A broken rule aborts the test binary, naming
// the rule (Qt Test's own way of failing has no place in a GoogleTest run).

#include <QAbstractItemModelTester>

#include <memory>

namespace ferrolin::test {

inline std::unique_ptr<QAbstractItemModelTester> ModelTester(QAbstractItemModel &Model)
{
    return std::make_unique<QAbstractItemModelTester>(&Model,
                                                      QAbstractItemModelTester::FailureReportingMode::Fatal);
}

} // namespace ferrolin::test
