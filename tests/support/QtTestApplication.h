#pragma once

// The application object of the window tests, made once per test binary: offscreen, with the
// settings, the cache and the all-users documents folder in a temporary folder of the process, so
// test binaries that run side by side never share a stored value.

#include "QStringPrinter.h"
#include "TestEnv.h"

#include <QApplication>
#include <QDir>

namespace ferrolin::test {

inline QApplication &EnsureApplication()
{
    static QApplication *app = [] {
        const QString home = makeTempDir();
        qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", QDir(home).filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.toUtf8());
        qputenv("FERROLIN_COMMON_DOCUMENTS", home.toUtf8());
        static int argc = 1;
        static char name[] = "ferrolin-test";
        static char *argv[] = {name, nullptr};
        auto *application = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("ferrolin"));
        return application;
    }();
    return *app;
}

} // namespace ferrolin::test
