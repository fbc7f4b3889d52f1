#pragma once

// One Oracle session: the logon values, logging on and off, and the session's one transaction.
// Text travels as UTF-8 in both directions (the client character set is AL32UTF8 for the database
// and the national character set alike).
//
// Logon values are handed to the client as separate attributes, never spliced into a text. Logging
// off rolls back what was not committed: Oracle itself would commit it when a session ends normally.

#include "foundation/ZelTypes.h"
#include "platform/oracle/OciTypes.h"

#include <QString>

#include <functional>
#include <mutex>

namespace ferrolin {

class TOracleSession
{
public:
    TOracleSession() = default;
    ~TOracleSession();
    TOracleSession(const TOracleSession &) = delete;
    TOracleSession &operator=(const TOracleSession &) = delete;

    QString LogonUsername;
    QString LogonPassword;
    // The net service name (or connect descriptor) of the database.
    QString LogonDatabase;
    ToraConnectAs ConnectAs = ocaNormal;
    // Runs before every logon, so that an owner can put its logon values in place.
    std::function<void()> BeforeLogOn;
    // After logon the session formats numbers with "." and dates and timestamps year first
    // ("YYYY-MM-DD HH24:MI:SS", timestamps with milliseconds), so that their texts do not depend on
    // the client's language settings.
    bool FixedTextFormats = false;

    // Loads the client when needed and logs on; does nothing when logged on. EZelError when the
    // client is missing, EOracleError with the server's message when the logon fails.
    void LogOn();
    // Rolls back what was not committed and ends the session; never raises.
    void LogOff();
    bool Connected() const { return FConnected; }
    // EOracleError when the server refuses.
    void Commit();
    void Rollback();
    // Breaks off the call that runs on the session now (it fails with ORA-01013); from any thread,
    // and nothing happens when no call runs.
    void Break();
    // Bytes one character of the client character set may take (AL32UTF8).
    int BytesPerCharacter() const { return 4; }

    // --- For the queries, LOB locators and loaders of this session ----------------------------
    oci::OCIEnv *Env() const { return FEnv; }
    oci::OCIError *Err() const { return FError; }
    oci::OCISvcCtx *Service() const { return FService; }
    // Counts the logons: a handle made under an earlier logon was freed with its session.
    quint64 Generation() const { return FGeneration; }
    // Raises EOracleError with the error handle's text unless Result is success (with or without
    // information).
    void Check(oci::sword Result) const;
    // EZelError "Not logged on to Oracle" when the session is not connected.
    void RequireConnected() const;
    // Marks a call to the server (an execution, a fetch) while it runs, for Break.
    class TCall
    {
    public:
        explicit TCall(TOracleSession &Session);
        ~TCall();
        TCall(const TCall &) = delete;
        TCall &operator=(const TCall &) = delete;

    private:
        TOracleSession &FSession;
    };

private:
    void FreeHandles();

    oci::OCIEnv *FEnv = nullptr;
    oci::OCIError *FError = nullptr;
    oci::OCIServer *FServer = nullptr;
    oci::OCISvcCtx *FService = nullptr;
    oci::OCISession *FSession = nullptr;
    // Break's own error handle: the running call uses FError meanwhile.
    oci::OCIError *FBreakError = nullptr;
    std::mutex FBreakLock;
    int FCalls = 0;
    bool FAttached = false;
    bool FBegun = false;
    bool FConnected = false;
    quint64 FGeneration = 0;
};

} // namespace ferrolin
