#pragma once

#include <QString>

namespace ferrolin::test {

// Root of the source tree and of the build tree the tests were built in.
QString sourceDir();
QString binaryDir();

// Folder where tests/servers leaves the state of the servers it started (ports, ODBC ini files).
QString serversDir();

// True when running under CI: a test that needs a server must fail, not skip, when it is missing.
bool underCI();

// A fresh temporary folder for one test, removed when the process ends.
QString makeTempDir();

} // namespace ferrolin::test
