/*
 * Supplies tests with paths fixed at build time, the CI switch and temporary folders.
 */
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace ferrolin::test {

QString sourceDir() { return QStringLiteral(FERROLIN_SOURCE_DIR); }

QString binaryDir() { return QStringLiteral(FERROLIN_BINARY_DIR); }

QString serversDir() { return binaryDir() + QStringLiteral("/test-servers"); }

bool underCI()
{
    const char *ci = std::getenv("CI");
    // Only "true" counts, in any letter case; CI=1 gives false.
    return ci && QByteArray(ci).toLower() == "true";
}

QString makeTempDir()
{
    // Owns the folders past the call: a local QTemporaryDir would delete its folder on return.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ferrolin-test-XXXXXX")));
    return dirs.back()->path();
}

} // namespace ferrolin::test
