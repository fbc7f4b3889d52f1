#pragma once

// The Oracle client library (libclntsh), bound at run time: Debian does not ship it, so the program
// builds and runs without it and only the Oracle sources and targets need it. The first Oracle
// operation loads it and looks up every entry point this program calls; a machine without it gets
// "The Oracle client is not installed".

#include "platform/oracle/OciTypes.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

struct TOciEntryPoints
{
    oci::OCIEnvNlsCreate_t OCIEnvNlsCreate = nullptr;
    oci::OCIHandleAlloc_t OCIHandleAlloc = nullptr;
    oci::OCIHandleFree_t OCIHandleFree = nullptr;
    oci::OCIErrorGet_t OCIErrorGet = nullptr;
    oci::OCIAttrSet_t OCIAttrSet = nullptr;
    oci::OCIAttrGet_t OCIAttrGet = nullptr;
    oci::OCIParamGet_t OCIParamGet = nullptr;
    oci::OCIDescriptorAlloc_t OCIDescriptorAlloc = nullptr;
    oci::OCIDescriptorFree_t OCIDescriptorFree = nullptr;
    oci::OCIServerAttach_t OCIServerAttach = nullptr;
    oci::OCIServerDetach_t OCIServerDetach = nullptr;
    oci::OCISessionBegin_t OCISessionBegin = nullptr;
    oci::OCISessionEnd_t OCISessionEnd = nullptr;
    oci::OCITransCommit_t OCITransCommit = nullptr;
    oci::OCITransRollback_t OCITransRollback = nullptr;
    oci::OCIStmtPrepare2_t OCIStmtPrepare2 = nullptr;
    oci::OCIStmtRelease_t OCIStmtRelease = nullptr;
    oci::OCIStmtExecute_t OCIStmtExecute = nullptr;
    oci::OCIStmtFetch2_t OCIStmtFetch2 = nullptr;
    oci::OCIBindByName_t OCIBindByName = nullptr;
    oci::OCIBindDynamic_t OCIBindDynamic = nullptr;
    oci::OCIBreak_t OCIBreak = nullptr;
    oci::OCIDefineByPos_t OCIDefineByPos = nullptr;
    oci::OCILobCreateTemporary_t OCILobCreateTemporary = nullptr;
    oci::OCILobFreeTemporary_t OCILobFreeTemporary = nullptr;
    oci::OCILobWrite2_t OCILobWrite2 = nullptr;
    oci::OCILobRead2_t OCILobRead2 = nullptr;
    oci::OCILobGetLength2_t OCILobGetLength2 = nullptr;
    oci::OCIDirPathPrepare_t OCIDirPathPrepare = nullptr;
    oci::OCIDirPathColArrayEntrySet_t OCIDirPathColArrayEntrySet = nullptr;
    oci::OCIDirPathColArrayToStream_t OCIDirPathColArrayToStream = nullptr;
    oci::OCIDirPathLoadStream_t OCIDirPathLoadStream = nullptr;
    oci::OCIDirPathColArrayReset_t OCIDirPathColArrayReset = nullptr;
    oci::OCIDirPathStreamReset_t OCIDirPathStreamReset = nullptr;
    oci::OCIDirPathFinish_t OCIDirPathFinish = nullptr;
    oci::OCIDirPathAbort_t OCIDirPathAbort = nullptr;
};

// The bound entry points; valid after LoadOci.
extern TOciEntryPoints Oci;

// The client library to load; empty: the first of OciLibraryCandidates that loads. Tests point it
// at a library of their own.
extern QString OciLibraryName;

// Where the client library is looked for: the Oracle home's lib folder, then the loader's search path
// under the names the client's releases install.
QStringList OciLibraryCandidates();

// The message of a machine without the client library.
QString OracleClientMissingText();

// Loads the client library and binds every entry point; returns at once when bound. EZelError with
// OracleClientMissingText when no library loads, or naming the missing entry point (the library is
// released again, so no half-bound interface stays behind).
void LoadOci();
// Releases the library (tests switch between libraries); nothing bound may be used afterwards.
void UnloadOci();

// "ORA-nnnnn: message" of the first diagnostic record of an error or environment handle, without
// its line end; ErrorCode receives the Oracle error number (0 when there is none).
QString OciErrorText(void *Handle, oci::ub4 HandleType, int *ErrorCode = nullptr);

} // namespace ferrolin
