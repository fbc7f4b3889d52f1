#pragma once

#include "editor/ImpEdModel.h"
#include "foundation/ZelException.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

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
            const QStringList Names = TableColumns(Connection.TargetTable);
            if (Names.isEmpty())
                throw EZelError(QStringLiteral("Table ") + Connection.TargetTable +
                                QStringLiteral(" not found"));
            TZELFieldDefs Fields;
            for (const QString &Name : Names) {
                TZELFieldDef Field;
                Field.FieldNo = qint32(Fields.size()) + 1;
                Field.FieldName = Name;
                Field.DataType = QStringLiteral("VARCHAR");
                Field.Length = 40;
                Fields.push_back(Field);
            }
            return Fields;
        };
        Editor.OnWriteToLog = [this](const TLogMessage &Message) { Log.push_back(Message); };
        Editor.OnShowError = [this](const QString &Message) { Errors.append(Message); };
    }

    static QStringList TableColumns(const QString &Table)
    {
        if (Table == QLatin1String("orders"))
            return {QStringLiteral("id"), QStringLiteral("customer"), QStringLiteral("amount"),
                    QStringLiteral("ordered")};
        if (Table == QLatin1String("public.upsert_customer"))
            return {QStringLiteral("p_id"), QStringLiteral("p_name"), QStringLiteral("P_Name")};
        return {};
    }

    static QString GoldenPath(const char *Name)
    {
        return sourceDir() + QStringLiteral("/tests/editor/data/") + QString::fromLatin1(Name);
    }

    static QByteArray ReadBytes(const QString &Path)
    {
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Path.toStdString();
        return File.readAll();
    }

    // The golden package's text without its byte-order mark.
    static QString GoldenText(const char *Name)
    {
        return QString::fromUtf8(ReadBytes(GoldenPath(Name)).mid(3));
    }

    TImpEdModel Editor;
    int TargetFieldRequests = 0;
    std::vector<TLogMessage> Log;
    QStringList Errors;
};

} // namespace ferrolin::test
