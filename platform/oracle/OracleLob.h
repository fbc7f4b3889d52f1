#pragma once

// A temporary LOB of a session, filled with a value and bound to a statement variable; the server
// frees it when the locator is released or the session ends.

#include "platform/oracle/OciTypes.h"

#include <QString>

namespace ferrolin {

class TOracleSession;

class TLOBLocator
{
public:
    // Creates the temporary LOB: Type is otCLOB, otNCLOB or otBLOB. EOracleError when the server
    // refuses.
    TLOBLocator(TOracleSession &Session, int Type, bool Cache = false);
    ~TLOBLocator();
    TLOBLocator(const TLOBLocator &) = delete;
    TLOBLocator &operator=(const TLOBLocator &) = delete;

    // The value: text for a CLOB, the text's UTF-8 bytes for a BLOB.
    void SetAsString(const QString &Value);
    // The same for a national CLOB.
    void SetAsWideString(const QString &Value);

    oci::OCILobLocator *Handle() const { return FLocator; }

private:
    void Write(const QByteArray &Bytes);

    TOracleSession &FSession;
    oci::OCILobLocator *FLocator = nullptr;
    oci::ub1 FForm = 1;
    quint64 FGeneration = 0;
};

} // namespace ferrolin
