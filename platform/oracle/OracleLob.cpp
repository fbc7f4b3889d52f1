/*
 * Creates a temporary LOB on the server, writes a value into it as UTF-8 bytes and frees it with
 * the object. The constructor allocates the client descriptor first and the server LOB second, and
 * both setters go through Write. The session generation noted at creation tells the destructor
 * whether the LOB's session still exists.
 */
#include "platform/oracle/OracleLob.h"

#include "platform/oracle/OciBinding.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

namespace ferrolin {

using namespace oci;

TLOBLocator::TLOBLocator(TOracleSession &Session, int Type, bool Cache)
    : FSession(Session)
{
    FSession.RequireConnected();
    FForm = Type == otNCLOB ? SQLCS_NCHAR : SQLCS_IMPLICIT;
    void *locator = nullptr;
    FSession.Check(Oci.OCIDescriptorAlloc(FSession.Env(), &locator, OCI_DTYPE_LOB, 0, nullptr));
    FLocator = static_cast<OCILobLocator *>(locator);
    FGeneration = FSession.Generation();
    const sword created = Oci.OCILobCreateTemporary(FSession.Service(), FSession.Err(), FLocator, 0, FForm,
                                                    Type == otBLOB ? OCI_TEMP_BLOB : OCI_TEMP_CLOB,
                                                    Cache ? 1 : 0, OCI_DURATION_SESSION);
    // The descriptor is freed before Check throws, because the destructor does not run for an
    // object whose constructor failed.
    if (created != OCI_SUCCESS) {
        Oci.OCIDescriptorFree(FLocator, OCI_DTYPE_LOB);
        FLocator = nullptr;
        FSession.Check(created);
    }
}

TLOBLocator::~TLOBLocator()
{
    // After a new logon the old session took its temporary LOBs with it.
    if (FLocator && FSession.Connected() && FSession.Generation() == FGeneration) {
        Oci.OCILobFreeTemporary(FSession.Service(), FSession.Err(), FLocator);
        Oci.OCIDescriptorFree(FLocator, OCI_DTYPE_LOB);
    }
}

void TLOBLocator::Write(const QByteArray &Bytes)
{
    // An empty value writes nothing; a new LOB then stays empty, which is not the same as NULL.
    if (Bytes.isEmpty())
        return;
    // The byte count sets the amount, even for a CLOB, so the character count stays zero.
    oraub8 byteAmount = oraub8(Bytes.size());
    oraub8 charAmount = 0;
    QByteArray buffer = Bytes;
    FSession.Check(Oci.OCILobWrite2(FSession.Service(), FSession.Err(), FLocator, &byteAmount, &charAmount, 1,
                                    buffer.data(), oraub8(buffer.size()), OCI_ONE_PIECE, nullptr, nullptr, 0,
                                    FForm));
}

void TLOBLocator::SetAsString(const QString &Value)
{
    Write(Value.toUtf8());
}

void TLOBLocator::SetAsWideString(const QString &Value)
{
    Write(Value.toUtf8());
}

} // namespace ferrolin
