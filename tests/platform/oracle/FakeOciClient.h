#pragma once

// Points the Oracle client binding at the fake client built with the tests (no Oracle server or
// client runs here), and reaches the fake's controls: its tables, programmed failures and call log.

#include "platform/oracle/OciBinding.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

namespace ferrolin::test {

class FakeOciClient
{
public:
    FakeOciClient()
    {
        UnloadOci();
        OciLibraryName = QStringLiteral(FAKE_OCI_LIBRARY);
        // The same copy the binding loads: the loader hands out the one loaded library.
        FHandle = dlopen(FAKE_OCI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(FHandle, nullptr) << dlerror();
        call<void (*)()>("fake_oci_reset")();
    }
    ~FakeOciClient()
    {
        UnloadOci();
        OciLibraryName.clear();
        if (FHandle)
            dlclose(FHandle);
    }
    FakeOciClient(const FakeOciClient &) = delete;
    FakeOciClient &operator=(const FakeOciClient &) = delete;

    // Back to no tables, no programmed failures and an empty log.
    void reset() { call<void (*)()>("fake_oci_reset")(); }
    // "OWNER.NAME(COL TYPE [NOT NULL] [PRIMARY KEY] [DEFAULT 'x'] [COMMENT 'y'], ...)"
    void table(const char *Spec) { call<void (*)(const char *)>("fake_oci_table")(Spec); }
    // "OWNER[.PACKAGE].NAME(ARG TYPE, ...)": its calls are its rows.
    void procedure(const char *Spec) { call<void (*)(const char *)>("fake_oci_procedure")(Spec); }
    // Values joined by "|", "<null>" for NULL.
    void addRow(const char *Table, const QString &Values)
    {
        call<void (*)(const char *, const char *)>("fake_oci_add_row")(Table, Values.toUtf8().constData());
    }
    QStringList rows(const char *Table)
    {
        return QString::fromUtf8(call<const char *(*)(const char *)>("fake_oci_rows")(Table))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Executions of statements whose text holds Needle fail with ORA-Code.
    void failStatement(const char *Needle, int Code, const char *Message)
    {
        call<void (*)(const char *, int, const char *)>("fake_oci_fail_statement")(Needle, Code, Message);
    }
    // A row of an array execution that binds Value fails with ORA-Code.
    void failValue(const char *Value, int Code, const char *Message)
    {
        call<void (*)(const char *, int, const char *)>("fake_oci_fail_value")(Value, Code, Message);
    }
    // The Call-th direct-path stream load (from 1) fails with ORA-Code.
    void failLoad(int Call, int Code, const char *Message)
    {
        call<void (*)(int, int, const char *)>("fake_oci_fail_load")(Call, Code, Message);
    }
    // Executions of statements whose text holds Needle run until OCIBreak breaks them off (ORA-01013).
    void hangStatement(const char *Needle)
    {
        call<void (*)(const char *)>("fake_oci_hang_statement")(Needle);
    }
    // How often OCIBreak was called.
    int breaks() { return call<int (*)()>("fake_oci_breaks")(); }
    void failLogon(int Code, const char *Message)
    {
        call<void (*)(int, const char *)>("fake_oci_fail_logon")(Code, Message);
    }
    void dirPathRows(int Rows) { call<void (*)(int)>("fake_oci_dirpath_rows")(Rows); }
    void streamRows(int Rows) { call<void (*)(int)>("fake_oci_stream_rows")(Rows); }
    int openLobs() { return call<int (*)()>("fake_oci_open_lobs")(); }
    int openSessions() { return call<int (*)()>("fake_oci_open_sessions")(); }
    QString lastPassword() { return QString::fromUtf8(call<const char *(*)()>("fake_oci_last_password")()); }
    QStringList log()
    {
        return QString::fromUtf8(call<const char *(*)()>("fake_oci_log")())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The log lines that start with Prefix.
    QStringList log(const QString &Prefix)
    {
        return log().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(Prefix)));
    }

private:
    template<typename F>
    F call(const char *Name)
    {
        return reinterpret_cast<F>(dlsym(FHandle, Name));
    }

    void *FHandle = nullptr;
};

} // namespace ferrolin::test
