#pragma once

// The ground of a SQL Server writer test: the fake driver manager with FreeTDS as the installed SQL
// Server client (no SQL Server runs here), fixed regional settings, a writer configuration and
// fields, and the bulk-copy state put back after each test.

#include "odbc/FakeDriverManager.h"
#include "odbc/ODBCUnBulkCopy.h"

#include "foundation/ZelSettings.h"

#include <QRegularExpression>

namespace ferrolin::test {

class SqlServerWriterTest : public FakeDriverManagerTest
{
protected:
    void SetUp() override
    {
        FakeDriverManagerTest::SetUp();
        DetectSqlServerClient();
        SetRegionalSettings(TFormatSettings::fixedEnglish());
    }
    void TearDown() override
    {
        BcpUseCount = 0;
        BcpLibraryHandle = nullptr;
        BulkPrefixLength = 8;
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        FakeDriverManagerTest::TearDown();
    }

    static TWriterConnection Config(TTransformationType Type = ttADD)
    {
        TWriterConnection w;
        w.ConnectionType = dtSqlServer;
        w.Logon.Server = QStringLiteral("db1");
        w.Logon.Database = QStringLiteral("Sales");
        w.Logon.UserName = QStringLiteral("loader");
        w.Logon.Password = QStringLiteral("pw");
        w.TargetTable = QStringLiteral("dbo.Items");
        w.TransformationType = Type;
        return w;
    }

    static TZELFieldDef Field(int No, const char *Name, TZelFieldType Class, int Length, const char *Type,
                              TFieldMapingType Mapping = fmtMappedTo)
    {
        TZELFieldDef f;
        f.FieldNo = No;
        f.FieldName = QLatin1String(Name);
        f.ValFieldType = Class;
        f.Length = Length;
        f.DataType = QLatin1String(Type);
        f.MappingType = Mapping;
        return f;
    }

    // The lines of the fake's call log that start with Prefix.
    QStringList Lines(const char *Prefix)
    {
        return callLog().split('\n').filter(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QLatin1String(Prefix))));
    }
};

} // namespace ferrolin::test
