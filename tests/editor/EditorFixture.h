/*
 * Gives editor tests a TImpEdModel whose callbacks the fixture answers itself. Requests for target
 * fields are counted and served from TableColumns(), while log messages and errors are collected
 * in Log and Errors for the test to read. The callbacks hold a pointer to the fixture, so the
 * model must not outlive it.
 */
#pragma once

#include "editor/ImpEdModel.h"
#include "foundation/ZelException.h"

#include "support/CheckedFiles.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace ferrolin::test {

// An editor whose target lists the fields of the golden packages' tables.
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        Editor.FParseConnection = true;
        Editor.OnGetTargetFields = [this](const TWriterConnection &Connection) {
            ++TargetFieldRequests;
            const QStringList names = TableColumns(Connection.TargetTable);
            // An unknown table raises an error and does not pass for a table without fields.
            if (names.isEmpty())
                throw EZelError(QStringLiteral("Table ") + Connection.TargetTable +
                                QStringLiteral(" not found"));
            TZELFieldDefs fields;
            for (const QString &name : names) {
                TZELFieldDef field;
                // Numbers start at 1, as the size is taken before the field is added.
                field.FieldNo = qint32(fields.size()) + 1;
                field.FieldName = name;
                field.DataType = QStringLiteral("VARCHAR");
                field.Length = 40;
                fields.push_back(field);
            }
            return fields;
        };
        Editor.OnWriteToLog = [this](const TLogMessage &Message) { Log.push_back(Message); };
        Editor.OnShowError = [this](const QString &Message) { Errors.append(Message); };
    }

    static QStringList TableColumns(const QString &Table)
    {
        if (Table == QLatin1String("orders"))
            return {QStringLiteral("id"), QStringLiteral("customer"), QStringLiteral("amount"),
                    QStringLiteral("ordered")};
        // The last two names differ in letter case alone, so a lookup that ignores case cannot
        // tell them apart.
        if (Table == QLatin1String("public.upsert_customer"))
            return {QStringLiteral("p_id"), QStringLiteral("p_name"), QStringLiteral("P_Name")};
        return {};
    }

    static QString GoldenPath(const char *Name)
    {
        return sourceDir() + QStringLiteral("/tests/editor/data/") + QString::fromLatin1(Name);
    }

    // The golden package's text without its byte-order mark.
    static QString GoldenText(const char *Name)
    {
        // The mark takes three bytes in UTF-8. They are cut unseen, so the file must begin with
        // it.
        return QString::fromUtf8(CheckedReadBytes(GoldenPath(Name)).mid(3));
    }

    TImpEdModel Editor;
    int TargetFieldRequests = 0;
    std::vector<TLogMessage> Log;
    QStringList Errors;
};

} // namespace ferrolin::test
