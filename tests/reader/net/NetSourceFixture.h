#pragma once

// A data reader of a network source kind with what it delivers and logs recorded, the network
// settings trusting the test certificate authority and the test servers' host keys, and fixed
// English regional settings.

#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/net/NetSettings.h"
#include "support/TestEnv.h"
#include "support/TestServers.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace ferrolin::test {

class NetSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegionalSettings(TFormatSettings::fixedEnglish());
        FSavedSettings = NetSettings();
        TNetSettings settings = FSavedSettings;
        settings.CaFile = testCaFile();
        settings.KnownHostsFile = serversDir() + QStringLiteral("/sshd/known_hosts");
        settings.ClientTimeOut = std::chrono::seconds(20);
        SetNetSettings(settings);
        // Temporary files (the mail trace) of this test alone, apart from tests running beside it.
        FSavedTemp = qgetenv("TMPDIR");
        TempDir = makeTempDir();
        qputenv("TMPDIR", QFile::encodeName(TempDir));
        Reader.SetOnWriteToLog([this](const TLogMessage &Message) {
            Log << Message.Status + QStringLiteral(": ") + Message.MessageText;
        });
        Reader.onSetData = [this](const TTrValues &Row) {
            Rows.push_back(Row);
            if (RejectRows)
                Reader.SetRejectRecord();
        };
        // A listener test that goes wrong ends instead of waiting for ever.
        Reader.onProgress = [this](TStatusInfo &, bool &Stop) {
            ++Reports;
            if (StopAfterRows > 0 && int(Rows.size()) >= StopAfterRows)
                Stop = true;
            if (std::chrono::steady_clock::now() > FDeadline)
                Stop = true;
        };
    }
    void TearDown() override
    {
        SetNetSettings(FSavedSettings);
        if (FSavedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FSavedTemp);
    }

    // Reads the configured source; the rows and log lines are recorded.
    bool Read(const TReaderConnection &Connection)
    {
        Reader.SetConnection(Connection);
        FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        return Reader.ReadData();
    }

    // The value of column Name in row Index.
    QString Value(size_t Index, const QString &Name) const
    {
        for (const TTrValue &value : Rows.at(Index))
            if (value.FieldName == Name)
                return value.ValueIsNull ? QStringLiteral("<null>") : value.StrValue;
        return QStringLiteral("<no column>");
    }

    bool Logged(const QString &Line) const { return Log.contains(Line); }

    TDataReader Reader;
    // The test's own temporary folder.
    QString TempDir;
    std::vector<TTrValues> Rows;
    QStringList Log;
    bool RejectRows = false;
    int StopAfterRows = 0;
    int Reports = 0;

private:
    TNetSettings FSavedSettings;
    QByteArray FSavedTemp;
    std::chrono::steady_clock::time_point FDeadline;
};

} // namespace ferrolin::test
