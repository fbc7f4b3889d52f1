#pragma once

// Points the ODBC binding at the fake driver manager built with the tests, and reads its call log.

#include "odbc/ODBCUnBinding.h"

#include <gtest/gtest.h>

#include <QString>

#include <dlfcn.h>

namespace ferrolin::test {

class FakeDriverManagerTest : public testing::Test
{
protected:
    void SetUp() override { use(QStringLiteral(FAKE_ODBC_LIBRARY)); }

    void TearDown() override
    {
        UnloadOdbc();
        if (FHandle)
            dlclose(FHandle);
        OdbcLibraryName = QStringLiteral("libodbc.so.2");
    }

    void use(const QString &Library)
    {
        UnloadOdbc();
        OdbcLibraryName = Library;
        LoadOdbc();
        // The same library the binding loaded: the loader hands out the one loaded copy.
        FHandle = dlopen(Library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(FHandle, nullptr);
        call<void (*)()>("fake_odbc_reset")();
    }

    template<typename F>
    F call(const char *Name)
    {
        return reinterpret_cast<F>(dlsym(FHandle, Name));
    }

    QString callLog() { return QString::fromUtf8(call<const char *(*)()>("fake_odbc_log")()); }

private:
    void *FHandle = nullptr;
};

} // namespace ferrolin::test
