/*
 * Opens the Oracle client library with dlopen and fills the global table Oci with the addresses
 * found in it. LoadOci tries the candidate names in order, keeps the first library that opens and
 * has BindAll look up the entry points. LibraryHandle marks the loaded state, so it and the table
 * are set and cleared together. Calls through Oci need a successful LoadOci first; OciErrorText
 * alone also copes with an empty table.
 */
#include "platform/oracle/OciBinding.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsEnvironment.h"

#include <dlfcn.h>

namespace ferrolin {

TOciEntryPoints Oci;
QString OciLibraryName;

namespace {

void *LibraryHandle = nullptr;

template<typename F>
void Bind(F &Variable, const char *Name)
{
    // F is deduced from the table member, so the address takes that member's signature. Nothing
    // compares the name with the member: a wrong pairing would compile and bind.
    Variable = reinterpret_cast<F>(dlsym(LibraryHandle, Name));
    if (!Variable)
        throw EZelError(QStringLiteral("The Oracle client library lacks the entry point ") +
                        QLatin1String(Name));
}

void BindAll()
{
    TOciEntryPoints &o = Oci;
    Bind(o.OCIEnvNlsCreate, "OCIEnvNlsCreate");
    Bind(o.OCIHandleAlloc, "OCIHandleAlloc");
    Bind(o.OCIHandleFree, "OCIHandleFree");
    Bind(o.OCIErrorGet, "OCIErrorGet");
    Bind(o.OCIAttrSet, "OCIAttrSet");
    Bind(o.OCIAttrGet, "OCIAttrGet");
    Bind(o.OCIParamGet, "OCIParamGet");
    Bind(o.OCIDescriptorAlloc, "OCIDescriptorAlloc");
    Bind(o.OCIDescriptorFree, "OCIDescriptorFree");
    Bind(o.OCIServerAttach, "OCIServerAttach");
    Bind(o.OCIServerDetach, "OCIServerDetach");
    Bind(o.OCISessionBegin, "OCISessionBegin");
    Bind(o.OCISessionEnd, "OCISessionEnd");
    Bind(o.OCITransCommit, "OCITransCommit");
    Bind(o.OCITransRollback, "OCITransRollback");
    Bind(o.OCIStmtPrepare2, "OCIStmtPrepare2");
    Bind(o.OCIStmtRelease, "OCIStmtRelease");
    Bind(o.OCIStmtExecute, "OCIStmtExecute");
    Bind(o.OCIStmtFetch2, "OCIStmtFetch2");
    Bind(o.OCIBindByName, "OCIBindByName");
    Bind(o.OCIBindDynamic, "OCIBindDynamic");
    Bind(o.OCIBreak, "OCIBreak");
    Bind(o.OCIDefineByPos, "OCIDefineByPos");
    Bind(o.OCILobCreateTemporary, "OCILobCreateTemporary");
    Bind(o.OCILobFreeTemporary, "OCILobFreeTemporary");
    Bind(o.OCILobWrite2, "OCILobWrite2");
    Bind(o.OCILobRead2, "OCILobRead2");
    Bind(o.OCILobGetLength2, "OCILobGetLength2");
    Bind(o.OCIDirPathPrepare, "OCIDirPathPrepare");
    Bind(o.OCIDirPathColArrayEntrySet, "OCIDirPathColArrayEntrySet");
    Bind(o.OCIDirPathColArrayToStream, "OCIDirPathColArrayToStream");
    Bind(o.OCIDirPathLoadStream, "OCIDirPathLoadStream");
    Bind(o.OCIDirPathColArrayReset, "OCIDirPathColArrayReset");
    Bind(o.OCIDirPathStreamReset, "OCIDirPathStreamReset");
    Bind(o.OCIDirPathFinish, "OCIDirPathFinish");
    Bind(o.OCIDirPathAbort, "OCIDirPathAbort");
}

} // namespace

QStringList OciLibraryCandidates()
{
    // With the home /opt/oracle the list has eight names: /opt/oracle/lib/libclntsh.so, the plain
    // name, then the six numbered ones from 23.1 down to 11.1.
    QStringList names;
    const QString home = GetOracleHome();
    if (!home.isEmpty())
        names << home + QStringLiteral("/lib/libclntsh.so");
    names << QStringLiteral("libclntsh.so");
    for (const char *version : {"23.1", "21.1", "19.1", "18.1", "12.1", "11.1"})
        names << QStringLiteral("libclntsh.so.") + QLatin1String(version);
    return names;
}

QString OracleClientMissingText()
{
    return QStringLiteral("The Oracle client is not installed");
}

void LoadOci()
{
    if (LibraryHandle)
        return;
    const QStringList names = OciLibraryName.isEmpty() ? OciLibraryCandidates() : QStringList{OciLibraryName};
    for (const QString &name : names) {
        // RTLD_NOW resolves the library's own references here, so one with an unmet dependency
        // fails at once and the next name gets its turn.
        LibraryHandle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (LibraryHandle)
            break;
    }
    if (!LibraryHandle)
        throw EZelError(OracleClientMissingText());
    try {
        BindAll();
    } catch (...) {
        // Clears LibraryHandle as well; otherwise the next LoadOci would return early with a
        // partly filled table.
        UnloadOci();
        throw;
    }
}

void UnloadOci()
{
    if (LibraryHandle)
        dlclose(LibraryHandle);
    LibraryHandle = nullptr;
    // The old addresses point into a library that may be unmapped now, so they go back to null.
    Oci = TOciEntryPoints();
}

QString OciErrorText(void *Handle, oci::ub4 HandleType, int *ErrorCode)
{
    oci::sb4 code = 0;
    // Zeroed and offered one byte short, so the text stays terminated even when no record is
    // written.
    oci::OraText buffer[2048] = {};
    if (Handle && Oci.OCIErrorGet)
        Oci.OCIErrorGet(Handle, 1, nullptr, &code, buffer, sizeof(buffer) - 1, HandleType);
    // Set on every call that passes a pointer, so the caller's old value does not survive as a
    // false error.
    if (ErrorCode)
        *ErrorCode = code;
    return QString::fromUtf8(reinterpret_cast<const char *>(buffer)).trimmed();
}

} // namespace ferrolin
