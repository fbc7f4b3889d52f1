#pragma once

// The openers of the query builder (the reader dialog's SQL button, the workbench's "SQL Build..."),
// held to what each promises: the builder opens on the opener's connection with the opener's
// statement, its statement comes back on OK, the opener's own stays on Cancel, and a statement of
// more than 1024 characters goes there and back whole.

#include "ui/TextEditorFrameUn.h"
#include "workbench/querybuilder/fuAQBuilder.h"

#include "ModalHelpers.h"
#include "NamedChild.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace ferrolin::test {

// Open runs the opener's command; Text and SetText are the opener's statement. The opener's
// connection reaches a database with the table "customers" (id, name, ...), as the sample's has.
inline void ExpectQueryBuilderOpener(const std::function<void()> &Open, const std::function<QString()> &Text,
                                     const std::function<void(const QString &)> &SetText)
{
    struct Case
    {
        const char *Name;
        QString Start;
        // What the user does in the builder; true for OK, false for Cancel.
        std::function<bool(TfmAQBuilder &)> Work;
    };
    const QString longCriterion = QStringLiteral("<> '") + QString(1100, u'x') + u'\'';
    const Case cases[] = {
        {"a column added, OK", QStringLiteral("SELECT id FROM customers"),
         [](TfmAQBuilder &B) {
             B.ToggleField(0, QStringLiteral("name"));
             return true;
         }},
        {"a statement typed, Cancel", QStringLiteral("SELECT id FROM customers"),
         [](TfmAQBuilder &B) {
             test::NamedChild<TTextEditorFrame>(B, "editSQL")
                 .SetText(QStringLiteral("SELECT name FROM customers"));
             return false;
         }},
        {"a criterion of 1100 characters, OK", QStringLiteral("SELECT name FROM customers"),
         [&](TfmAQBuilder &B) {
             if (B.Query().Fields.empty())
                 return true;
             TQbField field = B.Query().Fields[0];
             field.Criteria = longCriterion;
             B.SetField(0, field);
             return true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetText(c.Start);
        bool opened = false;
        bool ok = false;
        QString built;
        OnNextModal([&](QWidget *Modal) {
            auto *builder = qobject_cast<TfmAQBuilder *>(Modal);
            if (!builder) {
                ADD_FAILURE() << "not the query builder: " << Modal->metaObject()->className();
                static_cast<QDialog *>(Modal)->reject();
                return;
            }
            opened = true;
            // On the opener's database, with the opener's statement taken apart.
            EXPECT_TRUE(builder->Online());
            EXPECT_FALSE(test::NamedChild<QTreeWidget>(*builder, "tvMetadata")
                             .findItems(QStringLiteral("customers"), Qt::MatchExactly | Qt::MatchRecursive)
                             .isEmpty());
            EXPECT_EQ(builder->Sql(), c.Start);
            EXPECT_FALSE(builder->SleepMode());
            ok = c.Work(*builder);
            built = builder->Sql();
            test::NamedChild<QPushButton>(*builder, ok ? "OKBtn" : "CancelBtn").click();
        });
        Open();
        EXPECT_TRUE(opened);
        EXPECT_NE(built, c.Start);
        EXPECT_EQ(Text(), ok ? built : c.Start);
    }
    EXPECT_GT(Text().size(), 1024);
    EXPECT_TRUE(Text().contains(longCriterion)) << Text().toStdString();
}

} // namespace ferrolin::test
