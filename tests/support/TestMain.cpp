// Shared main of every test binary: fixes the environment so results do not depend on the machine
// (time zone, locale, ODBC configuration of the test servers), then runs GoogleTest.
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

void setDefault(const char *Name, const QString &Value)
{
    if (!std::getenv(Name))
        setenv(Name, Value.toUtf8().constData(), 1);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace ferrolin::test;
    setenv("TZ", "UTC", 1);
    setDefault("LC_ALL", QStringLiteral("C.UTF-8"));
    // As the application's start-up does: the driver manager converts text for 8-bit drivers in
    // the locale's character set.
    setlocale(LC_ALL, "");
    setDefault("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    setDefault("ODBCSYSINI", serversDir() + QStringLiteral("/odbc"));
    setDefault("ODBCINI", serversDir() + QStringLiteral("/odbc/odbc.ini"));
    // A temporary folder of this process's own: tests that look for what the program left in the
    // temporary folder would otherwise find the files of tests running beside them.
    QTemporaryDir processTemp(QDir::tempPath() + QStringLiteral("/ferrolin-tests-XXXXXX"));
    if (processTemp.isValid())
        setenv("TMPDIR", QFile::encodeName(processTemp.path()).constData(), 1);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
