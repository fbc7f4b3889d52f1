/*
 * Logs a session on and off through the client library's function table and guards the few fields
 * another thread may touch. The handles are allocated under one environment handle, so freeing
 * that releases the rest. LogOn records each stage it reaches in a flag, and LogOff undoes just
 * those stages, which makes it fit for a logon that failed halfway as well as for a complete one.
 * FBreakLock covers the call count, the connected flag and the freeing of the handles, so that
 * Break can run beside a call.
 */
#include "platform/oracle/OracleSession.h"

#include "foundation/ZelException.h"
#include "platform/oracle/OciBinding.h"
#include "platform/oracle/OracleError.h"

namespace ferrolin {

using namespace oci;

namespace {

// Sent as one statement at the end of a logon. In the numeric characters the first is the decimal
// separator and the second the group separator.
constexpr char FixedFormats[] =
    "alter session set nls_numeric_characters = '.,' nls_date_format = 'YYYY-MM-DD HH24:MI:SS' "
    "nls_timestamp_format = 'YYYY-MM-DD HH24:MI:SS.FF3' "
    "nls_timestamp_tz_format = 'YYYY-MM-DD HH24:MI:SS.FF3 TZH:TZM'";

} // namespace

TOracleSession::~TOracleSession()
{
    LogOff();
}

void TOracleSession::Check(sword Result) const
{
    if (Result == OCI_SUCCESS || Result == OCI_SUCCESS_WITH_INFO)
        return;
    int code = 0;
    QString text = OciErrorText(FError, OCI_HTYPE_ERROR, &code);
    // An invalid handle, for one, has no message to read, so the result code itself then makes the
    // text.
    if (text.isEmpty())
        text = Result == OCI_INVALID_HANDLE
                   ? QStringLiteral("The Oracle client reported an invalid handle")
                   : QStringLiteral("The Oracle client reported error %1").arg(Result);
    throw EOracleError(text, code);
}

void TOracleSession::RequireConnected() const
{
    if (!Connected())
        throw EZelError(QStringLiteral("Not logged on to Oracle"));
}

void TOracleSession::LogOn()
{
    if (Connected())
        return;
    // Has to come before the logon values are read below, or values it puts in place would miss
    // this logon.
    if (BeforeLogOn)
        BeforeLogOn();
    LoadOci();
    try {
        if (Oci.OCIEnvNlsCreate(&FEnv, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, AL32UTF8,
                                AL32UTF8) != OCI_SUCCESS) {
            // Check cannot be used yet because it reads FError, which is allocated only after the
            // environment exists. The message comes from the environment handle if one was
            // returned.
            const QString text = FEnv ? OciErrorText(FEnv, OCI_HTYPE_ENV) : QString();
            throw EZelError(QStringLiteral("The Oracle client could not create its environment ") + text);
        }
        void *handle = nullptr;
        Check(Oci.OCIHandleAlloc(FEnv, &handle, OCI_HTYPE_ERROR, 0, nullptr));
        FError = static_cast<OCIError *>(handle);
        Check(Oci.OCIHandleAlloc(FEnv, &handle, OCI_HTYPE_ERROR, 0, nullptr));
        FBreakError = static_cast<OCIError *>(handle);
        Check(Oci.OCIHandleAlloc(FEnv, &handle, OCI_HTYPE_SERVER, 0, nullptr));
        FServer = static_cast<OCIServer *>(handle);
        Check(Oci.OCIHandleAlloc(FEnv, &handle, OCI_HTYPE_SVCCTX, 0, nullptr));
        FService = static_cast<OCISvcCtx *>(handle);
        Check(Oci.OCIHandleAlloc(FEnv, &handle, OCI_HTYPE_SESSION, 0, nullptr));
        FSession = static_cast<OCISession *>(handle);

        const QByteArray database = LogonDatabase.toUtf8();
        Check(Oci.OCIServerAttach(FServer, FError, reinterpret_cast<const OraText *>(database.constData()),
                                  sb4(database.size()), OCI_DEFAULT));
        // Set only after the attach succeeded, so that LogOff never detaches a server that was not
        // attached.
        FAttached = true;
        Check(Oci.OCIAttrSet(FService, OCI_HTYPE_SVCCTX, FServer, 0, OCI_ATTR_SERVER, FError));

        QByteArray user = LogonUsername.toUtf8();
        QByteArray password = LogonPassword.toUtf8();
        // Without user and password the operating system's account logs on.
        const ub4 credentials = user.isEmpty() && password.isEmpty() ? OCI_CRED_EXT : OCI_CRED_RDBMS;
        if (credentials == OCI_CRED_RDBMS) {
            Check(Oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, user.data(), ub4(user.size()),
                                 OCI_ATTR_USERNAME, FError));
            Check(Oci.OCIAttrSet(FSession, OCI_HTYPE_SESSION, password.data(), ub4(password.size()),
                                 OCI_ATTR_PASSWORD, FError));
        }
        // Overwrites the local UTF-8 copy after its last use. LogonPassword keeps its value, so a
        // later logon can use it again.
        password.fill('\0');
        const ub4 mode = ConnectAs == ocaSYSDBA    ? OCI_SYSDBA
                         : ConnectAs == ocaSYSOPER ? OCI_SYSOPER
                                                   : OCI_DEFAULT;
        Check(Oci.OCISessionBegin(FService, FError, FSession, credentials, mode));
        // Set before the next call that can throw: from here on LogOff has to roll back and end
        // the session.
        FBegun = true;
        Check(Oci.OCIAttrSet(FService, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, FError));
        {
            const std::lock_guard lock(FBreakLock);
            FConnected = true;
        }
        ++FGeneration;
        if (FixedTextFormats) {
            void *statement = nullptr;
            Check(Oci.OCIStmtPrepare2(FService, reinterpret_cast<OCIStmt **>(&statement), FError,
                                      reinterpret_cast<const OraText *>(FixedFormats),
                                      sizeof(FixedFormats) - 1, nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
            const sword executed = Oci.OCIStmtExecute(FService, static_cast<OCIStmt *>(statement), FError, 1,
                                                      0, nullptr, nullptr, OCI_DEFAULT);
            // Released before the result is checked, because Check may throw and the statement
            // would then stay unreleased.
            Oci.OCIStmtRelease(static_cast<OCIStmt *>(statement), FError, nullptr, 0, OCI_DEFAULT);
            Check(executed);
        }
    } catch (...) {
        // Undoes whatever part of the logon was reached, then passes the original error on.
        LogOff();
        throw;
    }
}

void TOracleSession::LogOff()
{
    // No environment means nothing to undo, so a second LogOff, or the destructor after one, does
    // nothing.
    if (!FEnv)
        return;
    // A client library released under the session (tests switch libraries) took the handles along.
    if (!Oci.OCIHandleFree) {
        // Cleared first so that FreeHandles skips the call through the missing function and only
        // resets the fields.
        FEnv = nullptr;
        FreeHandles();
        return;
    }
    // Stages are undone in the reverse order of LogOn. Results are ignored, as this also runs in
    // the destructor and while a logon error is being passed on.
    if (FBegun) {
        Oci.OCITransRollback(FService, FError, OCI_DEFAULT);
        Oci.OCISessionEnd(FService, FError, FSession, OCI_DEFAULT);
    }
    if (FAttached)
        Oci.OCIServerDetach(FServer, FError, OCI_DEFAULT);
    FreeHandles();
}

// Holds the lock so that Break cannot use a handle while it is freed. FCalls is left alone because
// each living TCall still takes its own count back.
void TOracleSession::FreeHandles()
{
    const std::lock_guard lock(FBreakLock);
    // Freeing the environment frees every handle and descriptor allocated under it.
    if (FEnv)
        Oci.OCIHandleFree(FEnv, OCI_HTYPE_ENV);
    FEnv = nullptr;
    FError = nullptr;
    FServer = nullptr;
    FService = nullptr;
    FSession = nullptr;
    FBreakError = nullptr;
    FAttached = false;
    FBegun = false;
    FConnected = false;
}

void TOracleSession::Break()
{
    // Held during the break itself to keep the service handle alive. The running call does not
    // hold this lock, so Break need not wait for it.
    const std::lock_guard lock(FBreakLock);
    if (FConnected && FCalls > 0 && Oci.OCIBreak)
        Oci.OCIBreak(FService, FBreakError);
}

// Locks only while counting, not for the length of the call. A count instead of a flag lets calls
// nest.
TOracleSession::TCall::TCall(TOracleSession &Session)
    : FSession(Session)
{
    const std::lock_guard lock(FSession.FBreakLock);
    ++FSession.FCalls;
}

TOracleSession::TCall::~TCall()
{
    const std::lock_guard lock(FSession.FBreakLock);
    --FSession.FCalls;
}

void TOracleSession::Commit()
{
    RequireConnected();
    Check(Oci.OCITransCommit(FService, FError, OCI_DEFAULT));
}

void TOracleSession::Rollback()
{
    RequireConnected();
    Check(Oci.OCITransRollback(FService, FError, OCI_DEFAULT));
}

} // namespace ferrolin
