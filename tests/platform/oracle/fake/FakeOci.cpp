// A stand-in for the Oracle client library (libclntsh), built for the tests and loaded in its place:
// it exports the OCI entry points the program calls, with their documented signatures and
// behaviour, over the in-memory database of FakeOciDatabase. Programmable failures: a refused
// logon, statements that fail, values that make their row of an array execution fail (batch
// errors), direct-path loads that fail, a small column array or stream. Every call the tests look
// at goes into a call log (fake_oci_log); passwords never do.
//
// Like the real client it reads the values of a column array only when the rows are converted into
// a stream: the program must keep them in place until then.

#include "FakeOciDatabase.h"

#include "platform/oracle/OciTypes.h"

#include "../../../support/Utf16Text.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace ferrolin::oci;
using fakeoci::Value;

namespace {

// Base of what the program holds as OCI handles and descriptors. The virtual destructor lets Free
// delete through this type and lets As check the real type. Kind is compared when a handle is
// freed, and Env ties it to the environment that takes it along when freed.
struct Object
{
    virtual ~Object() = default;
    ub4 Kind = 0;
    Object *Env = nullptr;
};

// One failing row of an array execution. Offset is the row's index in the bound arrays, which the
// program reads back to find the row.
struct RowError
{
    ub4 Offset = 0;
    int Code = 0;
    std::string Message;
};

// Holds the latest failure for OCIErrorGet. Rows carries the row errors of a batch execution;
// OCIParamGet copies one of them into another error handle, whose Offset then answers
// OCI_ATTR_DML_ROW_OFFSET.
struct ErrorObject : Object
{
    int Code = 0;
    std::string Message;
    ub4 Offset = 0;
    std::vector<RowError> Rows;
};

struct ServerObject : Object
{
    bool Attached = false;
    std::string Database;
};

// User is kept as given until the logon succeeds, then in upper case, so that it can serve as the
// owner of unqualified tables.
struct SessionObject : Object
{
    std::string User;
    std::string Password;
    // Guards OpenSessions: ending a session that never began, or ending it twice, does not lower
    // the count.
    bool Begun = false;
};

// Points to handles it does not own; freeing the service leaves the server and the session alone.
struct ServiceObject : Object
{
    ServerObject *Server = nullptr;
    SessionObject *Session = nullptr;
};

// Describes memory of the program rather than holding values. The arrays are read when the
// statement runs, so they must stay in place until then.
struct BindObject : Object
{
    std::string Name;
    char *Data = nullptr;
    // The distance in bytes from one row's slot to the next, and for numbers also the width that
    // decides how they are read.
    sb4 Size = 0;
    ub2 Type = 0;
    sb2 *Indicators = nullptr;
    ub2 *Lengths = nullptr;
    ub1 Form = SQLCS_IMPLICIT;
    // Bound with OCI_DATA_AT_EXEC: the values pass through the callbacks of OCIBindDynamic.
    bool AtExec = false;
    void *InContext = nullptr;
    OCICallbackInBind In = nullptr;
    void *OutContext = nullptr;
    OCICallbackOutBind Out = nullptr;
};

// Where a fetch puts one column: row n goes to Data + n * Size. It is no Object, because
// OCIDefineByPos gives out no handle for it.
struct DefineObject
{
    char *Data = nullptr;
    sb4 Size = 0;
    ub2 Type = 0;
    sb2 *Indicators = nullptr;
    ub2 *Lengths = nullptr;
    ub2 *ReturnCodes = nullptr;
};

// The bytes of the LOB live in the locator itself. Temporary marks the locators counted in
// OpenLobs, so a LOB that was freed explicitly is not counted down again with its descriptor.
struct LobObject : Object
{
    bool Temporary = false;
    bool Clob = true;
    std::string Data;
};

struct StatementObject : Object
{
    std::string Sql;
    ServiceObject *Service = nullptr;
    // Held by pointer because the program keeps bind handles: growing the vector must not move the
    // objects.
    std::vector<std::unique_ptr<BindObject>> Binds;
    std::vector<DefineObject> Defines;
    fakeoci::Result Result;
    // The next result row to fetch. It runs on over several fetches, while Fetched is the count of
    // the latest one.
    size_t Cursor = 0;
    ub4 Fetched = 0;
    ub4 DmlErrors = 0;
    // Defined further down, since it needs Live.
    ~StatementObject() override;
};

// A copy of the column, so the name pointer handed out by OCIAttrGet lasts as long as this
// descriptor, whatever the statement does next.
struct ParamObject : Object
{
    fakeoci::Column Column;
};

struct DirPathContext;

// Names its column by context and index instead of a pointer, so it stays valid when the column
// list is assigned anew; the index is checked at each use.
struct DirPathColumnParam : Object
{
    DirPathContext *Context = nullptr;
    size_t Index = 0;
};

// The program's description of one column to load. Size is the largest entry accepted in bytes,
// and an empty DateFormat means that the context's format applies.
struct DirPathColumn
{
    std::string Name;
    ub2 Type = SQLT_CHR;
    ub4 Size = 0;
    std::string DateFormat;
    ub2 Charset = 0;
};

// One cell of a column array. It points at the program's data without copying it. Set tells a cell
// that was never filled, which is an error, from one that was set to NULL.
struct Entry
{
    const ub1 *Data = nullptr;
    ub4 Length = 0;
    ub1 Flag = 0;
    bool Set = false;
};

// State of one direct-path load. Rows gather in Loaded and reach the table in OCIDirPathFinish;
// OCIDirPathAbort throws them away.
struct DirPathContext : Object
{
    std::string Table;
    std::string Schema;
    std::string DateFormat = "YYYY-MM-DD HH24:MI:SS";
    std::vector<DirPathColumn> Columns;
    // Its address serves as the handle of the column list. It is not in Live, so OCIParamGet has
    // to look for the context that contains it.
    Object List;
    bool Prepared = false;
    ServiceObject *Service = nullptr;
    std::vector<fakeoci::Row> Loaded;
};

struct DirPathColumnArray : Object
{
    DirPathContext *Context = nullptr;
    // Indexed by row, then by column; both sizes are settled when the array is allocated.
    std::vector<std::vector<Entry>> Entries;
    // Rows converted by the latest call alone, not since the array was filled. With the offset of
    // that call it tells the program where conversion stopped.
    ub4 Converted = 0;
};

struct DirPathStream : Object
{
    std::vector<fakeoci::Row> Rows;
};

// One programmed failure. Needle is a part of the statement or a whole value, and stays empty for
// loads, which are chosen by their number.
struct Programmed
{
    std::string Needle;
    int Code = 0;
    std::string Message;
};

fakeoci::Database Db;
// The handles that exist now. As looks here before it touches a pointer, so a freed or foreign
// handle is refused instead of read.
std::set<Object *> Live;
std::string CallLog;
// Keeps the text of the latest dump alive after fake_oci_rows has returned a pointer to it.
std::string Scratch;
std::vector<Programmed> FailingStatements;
std::vector<Programmed> FailingValues;
std::vector<std::pair<int, Programmed>> FailingLoads;
std::string FailingLogon;
int FailingLogonCode = 0;
int LoadCalls = 0;
int DirPathRows = 100;
// Rows a stream takes before it is full; 0 sets no limit.
int StreamRows = 0;
int OpenLobs = 0;
int OpenSessions = 0;
std::string LastPassword;
// Statements that run until OCIBreak breaks them off; the breaks asked (from any thread).
std::vector<std::string> HangingStatements;
// Atomic because OCIBreak sets it from another thread. The hanging statement clears it as it reads
// it, so one break ends one statement.
std::atomic<bool> BreakAsked = false;
std::atomic<int> Breaks = 0;

// The binds are listed in Live but owned by the statement. They are taken off the list before
// their memory goes, or As would later read a dead pointer.
StatementObject::~StatementObject()
{
    for (const auto &b : Binds)
        Live.erase(b.get());
}

void Log(const std::string &Line)
{
    CallLog += Line + "\n";
}

// Creates a handle and lists it in Live. From then on Live stands for its ownership, and Free is
// the way to delete it.
template<typename T>
T *Make(Object *Env, ub4 Kind)
{
    auto *o = new T();
    o->Kind = Kind;
    o->Env = Env;
    Live.insert(o);
    return o;
}

// Turns a handle of the program into its object, or null if it is null, freed or of another type.
// The address is looked up before it is dereferenced, so the order of the two tests matters. The
// cast relies on Object being the first base of the handle types.
template<typename T>
T *As(const void *Handle)
{
    auto *o = static_cast<Object *>(const_cast<void *>(Handle));
    return Live.count(o) ? dynamic_cast<T *>(o) : nullptr;
}

// Taking the object off the list comes first and decides whether to delete, so freeing the same
// pointer twice has no effect.
void Free(Object *O)
{
    if (Live.erase(O))
        delete O;
}

// Records the failure and returns OCI_ERROR, so a caller can write it as its return statement.
// With a handle that is no error handle nothing is recorded, but the result is the same.
sword Fail(OCIError *Err, int Code, const std::string &Message)
{
    if (auto *e = As<ErrorObject>(Err)) {
        e->Code = Code;
        e->Message = Message;
        // Row errors of an earlier batch would otherwise be taken for errors of this call.
        e->Rows.clear();
    }
    return OCI_ERROR;
}

// Reads Oracle's seven-byte date: century and year are stored plus 100, the time parts plus 1,
// month and day as they are. The bytes 119 187 6 5 5 4 3 give 1987-06-05 04:03:02.
std::string DateText(const unsigned char *D)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", (D[0] - 100) * 100 + (D[1] - 100),
                  D[2], D[3], D[4] - 1, D[5] - 1, D[6] - 1);
    return buffer;
}

// The value of a bound variable in one row, as text.
Value BoundValue(const BindObject &B, ub4 Row)
{
    // The indicator comes first: with -1 the slot may hold anything and is not looked at.
    if (B.Indicators && B.Indicators[Row] == -1)
        return Value();
    // With slots of 11 bytes, row 2 starts at byte 22.
    const char *slot = B.Data + size_t(Row) * size_t(B.Size);
    switch (B.Type) {
    case SQLT_INT: {
        long long v = 0;
        if (B.Size == 4) {
            int i = 0;
            std::memcpy(&i, slot, 4);
            v = i;
        } else {
            std::memcpy(&v, slot, 8);
        }
        return std::to_string(v);
    }
    case SQLT_FLT: {
        double d = 0;
        if (B.Size == 4) {
            float f = 0;
            std::memcpy(&f, slot, 4);
            d = f;
        } else {
            std::memcpy(&d, slot, 8);
        }
        return fakeoci::NumberText(d);
    }
    case SQLT_DAT:
        return DateText(reinterpret_cast<const unsigned char *>(slot));
    case SQLT_CHR:
    case SQLT_AFC:
        // Without a length array the whole slot counts, padding included.
        return std::string(slot, B.Lengths ? B.Lengths[Row] : ub4(B.Size));
    case SQLT_STR:
        // Ends at the first zero byte, or at the end of the slot if there is none.
        return std::string(slot, strnlen(slot, size_t(B.Size)));
    case SQLT_LVC:
    case SQLT_LVB: {
        sb4 length = 0;
        // These types start with a four-byte length, followed by that many bytes. Binary content
        // becomes hex text, the form in which the fake handles binary values.
        std::memcpy(&length, slot, 4);
        const std::string bytes(slot + 4, size_t(length));
        return B.Type == SQLT_LVC ? bytes : fakeoci::Hex(bytes);
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
        void *handle = nullptr;
        // The slot holds a locator, not the content. The LOB's bytes are copied out now, so the
        // program may free the locator once the statement has run.
        std::memcpy(&handle, slot, sizeof handle);
        const LobObject *lob = As<LobObject>(handle);
        // A locator that no longer exists counts as NULL.
        if (!lob)
            return Value();
        return B.Type == SQLT_CLOB ? lob->Data : fakeoci::Hex(lob->Data);
    }
    default:
        return fakeoci::Hex(std::string(slot, size_t(B.Size)));
    }
}

// Gives an empty name when no session is attached. The static string is there because the function
// returns a reference.
const std::string &SessionUser(const ServiceObject *S)
{
    static const std::string none;
    return S && S->Session ? S->Session->User : none;
}

// OCI texts come with a length and need no terminating zero, so the length decides.
std::string Narrow(const OraText *Text, size_t Length)
{
    return std::string(reinterpret_cast<const char *>(Text), Length);
}

// Fills row Row of the defines from a result row.
void PutRow(StatementObject &S, const fakeoci::Row &R, ub4 Row, bool &Truncated)
{
    for (size_t c = 0; c < S.Defines.size() && c < R.size(); ++c) {
        DefineObject &d = S.Defines[c];
        // A column the program did not define keeps its empty entry and is passed over.
        if (!d.Data)
            continue;
        char *slot = d.Data + size_t(Row) * size_t(d.Size);
        if (d.ReturnCodes)
            d.ReturnCodes[Row] = 0;
        // For NULL the indicator alone is set; the slot keeps its old bytes, so the program must
        // look at the indicator first.
        if (!R[c]) {
            if (d.Indicators)
                d.Indicators[Row] = -1;
            continue;
        }
        if (d.Indicators)
            d.Indicators[Row] = 0;
        const std::string &v = *R[c];
        switch (d.Type) {
        case SQLT_DAT: {
            int y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
            // Parts missing from the text stay 0, so a date without a time reads as midnight.
            std::sscanf(v.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &da, &h, &mi, &s);
            // The reverse of DateText: the year 2024 becomes 120 and 124, and midnight is stored
            // as 1 1 1.
            const unsigned char date[7] = {(unsigned char)(y / 100 + 100),
                                           (unsigned char)(y % 100 + 100),
                                           (unsigned char)mo,
                                           (unsigned char)da,
                                           (unsigned char)(h + 1),
                                           (unsigned char)(mi + 1),
                                           (unsigned char)(s + 1)};
            std::memcpy(slot, date, 7);
            break;
        }
        case SQLT_LVC:
        case SQLT_LVB: {
            // Four bytes of the slot belong to the length in front, so a slot of 104 bytes holds
            // 100 bytes of data. What does not fit is cut off and marked with return code 1406.
            const sb4 length = sb4(std::min<size_t>(v.size(), size_t(d.Size - 4)));
            if (size_t(length) < v.size()) {
                Truncated = true;
                if (d.ReturnCodes)
                    d.ReturnCodes[Row] = 1406;
            }
            std::memcpy(slot, &length, 4);
            std::memcpy(slot + 4, v.data(), size_t(length));
            break;
        }
        case SQLT_CLOB:
        case SQLT_BLOB: {
            void *handle = nullptr;
            // The program has put a locator into the slot before the fetch. The content goes into
            // that LOB and the slot itself stays unchanged.
            std::memcpy(&handle, slot, sizeof handle);
            if (LobObject *lob = As<LobObject>(handle))
                lob->Data = v;
            break;
        }
        default: {
            // One byte is kept for the terminating zero: a slot of 11 bytes takes 10 bytes of
            // text, and a longer value is cut and marked.
            const size_t room = size_t(d.Size) - 1;
            const size_t n = std::min(room, v.size());
            if (n < v.size()) {
                Truncated = true;
                if (d.ReturnCodes)
                    d.ReturnCodes[Row] = 1406;
            }
            std::memcpy(slot, v.data(), n);
            slot[n] = 0;
            if (d.Lengths)
                d.Lengths[Row] = ub2(n);
            break;
        }
        }
    }
}

// Short names for the log lines of direct-path columns; a type without a name here shows as its
// number.
std::string TypeName(ub2 Type)
{
    switch (Type) {
    case SQLT_CHR:
        return "chr";
    case SQLT_INT:
        return "int";
    case SQLT_FLT:
        return "flt";
    case SQLT_DAT:
        return "dat";
    case SQLT_LVC:
        return "lvc";
    case SQLT_LVB:
        return "lvb";
    case SQLT_CLOB:
        return "clob";
    case SQLT_BLOB:
        return "blob";
    case SQLT_BIN:
        return "bin";
    default:
        return std::to_string(Type);
    }
}

} // namespace

extern "C" {

// --- Control of the fake -----------------------------------------------------------------------

void fake_oci_reset()
{
    // OpenLobs, OpenSessions and Live are not reset here: they follow handles that exist, and
    // change as those are created and freed.
    Db.Reset();
    CallLog.clear();
    FailingStatements.clear();
    FailingValues.clear();
    FailingLoads.clear();
    FailingLogon.clear();
    FailingLogonCode = 0;
    // Starting again from 0 makes the numbers given to fake_oci_fail_load count from the reset.
    LoadCalls = 0;
    DirPathRows = 100;
    StreamRows = 0;
    LastPassword.clear();
    HangingStatements.clear();
    BreakAsked = false;
    Breaks = 0;
}

const char *fake_oci_log()
{
    // The pointer is good until the next line is logged or the log is cleared; the caller has to
    // copy the text at once.
    return CallLog.c_str();
}

void fake_oci_table(const char *Spec)
{
    Db.DefineTable(Spec, false);
}

void fake_oci_procedure(const char *Spec)
{
    Db.DefineTable(Spec, true);
}

const char *fake_oci_rows(const char *Name)
{
    // Overwrites the text of the previous call, so an earlier pointer must not be used any more.
    Scratch = Db.Dump(Name);
    return Scratch.c_str();
}

void fake_oci_add_row(const char *Name, const char *Values)
{
    Db.AddRow(Name, Values);
}

void fake_oci_fail_statement(const char *Needle, int Code, const char *Message)
{
    // Stored in upper case because the statement's text is compared in upper case; the needle
    // matches whatever the spelling.
    FailingStatements.push_back({fakeoci::Upper(Needle), Code, Message});
}

void fake_oci_hang_statement(const char *Needle)
{
    HangingStatements.push_back(fakeoci::Upper(Needle));
}

int fake_oci_breaks()
{
    return Breaks.load();
}

void fake_oci_fail_value(const char *Value, int Code, const char *Message)
{
    // Kept exactly as given: a value must match as a whole and in its case.
    FailingValues.push_back({Value, Code, Message});
}

void fake_oci_fail_load(int Call, int Code, const char *Message)
{
    FailingLoads.push_back({Call, {"", Code, Message}});
}

void fake_oci_fail_logon(int Code, const char *Message)
{
    // The code is what makes the logon fail; 0 lets it through whatever the message says.
    FailingLogonCode = Code;
    FailingLogon = Message;
}

void fake_oci_dirpath_rows(int Rows)
{
    DirPathRows = Rows;
}

void fake_oci_stream_rows(int Rows)
{
    StreamRows = Rows;
}

int fake_oci_open_lobs()
{
    return OpenLobs;
}

int fake_oci_open_sessions()
{
    return OpenSessions;
}

const char *fake_oci_last_password()
{
    return LastPassword.c_str();
}

// --- Environment, handles, attributes ----------------------------------------------------------

sword OCIEnvNlsCreate(OCIEnv **Env, ub4, void *, void *(*)(void *, size_t), void *(*)(void *, void *, size_t),
                      void (*)(void *, void *), size_t, void **, ub2 Charset, ub2 NCharset)
{
    auto *env = Make<Object>(nullptr, OCI_HTYPE_ENV);
    // The environment points to itself, so that a child can take over its parent's Env without
    // asking whether the parent is the environment.
    env->Env = env;
    *Env = reinterpret_cast<OCIEnv *>(env);
    Log("env charset=" + std::to_string(Charset) + " ncharset=" + std::to_string(NCharset));
    return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void *Parent, void **Handle, ub4 Type, size_t, void **)
{
    auto *parent = As<Object>(Parent);
    if (!parent)
        return OCI_INVALID_HANDLE;
    // New handles belong to the environment, not to the parent: freeing the parent leaves them
    // alive until they are freed themselves or the environment goes.
    Object *env = parent->Env;
    switch (Type) {
    case OCI_HTYPE_ERROR:
        *Handle = Make<ErrorObject>(env, Type);
        break;
    case OCI_HTYPE_SERVER:
        *Handle = Make<ServerObject>(env, Type);
        break;
    case OCI_HTYPE_SVCCTX:
        *Handle = Make<ServiceObject>(env, Type);
        break;
    case OCI_HTYPE_SESSION:
        *Handle = Make<SessionObject>(env, Type);
        break;
    case OCI_HTYPE_DIRPATH_CTX:
        *Handle = Make<DirPathContext>(env, Type);
        break;
    case OCI_HTYPE_DIRPATH_COLUMN_ARRAY: {
        auto *context = As<DirPathContext>(Parent);
        // The array needs the number of columns, so it can be allocated only from a context that
        // OCIDirPathPrepare has accepted.
        if (!context || !context->Prepared)
            return OCI_INVALID_HANDLE;
        auto *array = Make<DirPathColumnArray>(env, Type);
        array->Context = context;
        // The row count is read at this moment; changing it through the control function affects
        // arrays allocated later.
        array->Entries.assign(size_t(DirPathRows), std::vector<Entry>(context->Columns.size()));
        *Handle = array;
        break;
    }
    case OCI_HTYPE_DIRPATH_STREAM:
        *Handle = Make<DirPathStream>(env, Type);
        break;
    default:
        return OCI_INVALID_HANDLE;
    }
    return OCI_SUCCESS;
}

sword OCIHandleFree(void *Handle, ub4 Type)
{
    auto *o = As<Object>(Handle);
    if (!o || o->Kind != Type)
        return OCI_INVALID_HANDLE;
    if (Type == OCI_HTYPE_ENV) {
        // Collected first, because Free takes entries out of Live and would disturb a loop running
        // over it. Binds have no Env and so are not collected; they go with their statement.
        std::vector<Object *> children;
        for (Object *c : Live) {
            if (c->Env == o && c != o)
                children.push_back(c);
        }
        for (Object *c : children) {
            // A temporary LOB that is still open goes with the environment and must leave the
            // count.
            if (auto *lob = dynamic_cast<LobObject *>(c); lob && lob->Temporary)
                --OpenLobs;
            Free(c);
        }
        Log("env free");
    }
    Free(o);
    return OCI_SUCCESS;
}

sword OCIErrorGet(void *Handle, ub4 RecordNo, OraText *, sb4 *ErrorCode, OraText *Buffer, ub4 Size, ub4)
{
    auto *e = As<ErrorObject>(Handle);
    if (!e)
        return OCI_INVALID_HANDLE;
    // There is one record per handle. A program that asks for record after record gets OCI_NO_DATA
    // at the second, and at once if nothing has failed.
    if (RecordNo != 1 || e->Code == 0)
        return OCI_NO_DATA;
    char code[16];
    std::snprintf(code, sizeof code, "ORA-%05d: ", e->Code);
    const std::string text = std::string(code) + e->Message + "\n";
    // strncpy writes no terminating zero when the text fills the buffer, so the last byte is set
    // below.
    std::strncpy(reinterpret_cast<char *>(Buffer), text.c_str(), Size);
    if (Size)
        Buffer[Size - 1] = 0;
    *ErrorCode = e->Code;
    return OCI_SUCCESS;
}

sword OCIAttrSet(void *Target, ub4 Type, void *Attribute, ub4 Size, ub4 Which, OCIError *Err)
{
    if (Type == OCI_HTYPE_SVCCTX) {
        auto *s = As<ServiceObject>(Target);
        if (!s)
            return OCI_INVALID_HANDLE;
        // A handle of the wrong type clears the link instead of leaving the old one, and
        // OCISessionBegin then refuses the service.
        if (Which == OCI_ATTR_SERVER)
            s->Server = As<ServerObject>(Attribute);
        else if (Which == OCI_ATTR_SESSION)
            s->Session = As<SessionObject>(Attribute);
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_SESSION) {
        auto *s = As<SessionObject>(Target);
        if (!s)
            return OCI_INVALID_HANDLE;
        // Copied, so the program may wipe its own buffer after the call. An attribute other than
        // the user name is taken for the password.
        const std::string text(static_cast<const char *>(Attribute), Size);
        (Which == OCI_ATTR_USERNAME ? s->User : s->Password) = text;
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_BIND) {
        auto *b = As<BindObject>(Target);
        if (!b)
            return OCI_INVALID_HANDLE;
        if (Which == OCI_ATTR_CHARSET_FORM)
            b->Form = *static_cast<ub1 *>(Attribute);
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_DIRPATH_CTX) {
        auto *c = As<DirPathContext>(Target);
        if (!c)
            return OCI_INVALID_HANDLE;
        // An attribute of size 0 gives an empty text without the pointer being read.
        const std::string text =
            Size ? std::string(static_cast<const char *>(Attribute), Size) : std::string();
        if (Which == OCI_ATTR_NAME)
            c->Table = text;
        else if (Which == OCI_ATTR_SCHEMA_NAME)
            c->Schema = text;
        else if (Which == OCI_ATTR_DATEFORMAT)
            c->DateFormat = text;
        else if (Which == OCI_ATTR_NUM_COLS)
            c->Columns.assign(*static_cast<ub2 *>(Attribute), DirPathColumn());
        return OCI_SUCCESS;
    }
    if (Type == OCI_DTYPE_PARAM) {
        auto *p = As<DirPathColumnParam>(Target);
        // The index is checked again here, because the column list may have been set shorter after
        // this descriptor was handed out.
        if (!p || p->Index >= p->Context->Columns.size())
            return Fail(Err, 1036, "illegal column");
        DirPathColumn &c = p->Context->Columns[p->Index];
        if (Which == OCI_ATTR_NAME)
            c.Name = std::string(static_cast<const char *>(Attribute), Size);
        else if (Which == OCI_ATTR_DATA_TYPE)
            c.Type = *static_cast<ub2 *>(Attribute);
        else if (Which == OCI_ATTR_DATA_SIZE)
            c.Size = *static_cast<ub4 *>(Attribute);
        else if (Which == OCI_ATTR_DATEFORMAT)
            c.DateFormat = std::string(static_cast<const char *>(Attribute), Size);
        else if (Which == OCI_ATTR_CHARSET_ID)
            c.Charset = *static_cast<ub2 *>(Attribute);
        return OCI_SUCCESS;
    }
    // Attributes of other handle types are accepted and have no effect.
    return OCI_SUCCESS;
}

sword OCIAttrGet(const void *Target, ub4 Type, void *Attribute, ub4 *Size, ub4 Which, OCIError *Err)
{
    if (Type == OCI_HTYPE_STMT) {
        auto *s = As<StatementObject>(Target);
        if (!s)
            return OCI_INVALID_HANDLE;
        // Worked out from the text, so the type is known before the statement has run. The column
        // count, by contrast, needs a description or an execution.
        if (Which == OCI_ATTR_STMT_TYPE)
            *static_cast<ub2 *>(Attribute) = fakeoci::Database::StatementType(s->Sql);
        else if (Which == OCI_ATTR_PARAM_COUNT)
            *static_cast<ub4 *>(Attribute) = ub4(s->Result.Columns.size());
        else if (Which == OCI_ATTR_ROWS_FETCHED)
            *static_cast<ub4 *>(Attribute) = s->Fetched;
        else if (Which == OCI_ATTR_NUM_DML_ERRORS)
            *static_cast<ub4 *>(Attribute) = s->DmlErrors;
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_ERROR) {
        auto *e = As<ErrorObject>(Target);
        if (!e)
            return OCI_INVALID_HANDLE;
        if (Which == OCI_ATTR_DML_ROW_OFFSET)
            *static_cast<ub4 *>(Attribute) = e->Offset;
        return OCI_SUCCESS;
    }
    if (Type == OCI_DTYPE_PARAM) {
        auto *p = As<ParamObject>(Target);
        if (!p)
            return OCI_INVALID_HANDLE;
        // The name below is returned as a pointer into this descriptor, so the program must copy
        // it before freeing the descriptor.
        const fakeoci::Column &c = p->Column;
        switch (Which) {
        case OCI_ATTR_NAME:
            *static_cast<const char **>(Attribute) = c.Name.c_str();
            *Size = ub4(c.Name.size());
            break;
        case OCI_ATTR_DATA_TYPE:
            *static_cast<ub2 *>(Attribute) = c.Code;
            break;
        // A NUMBER column reports 22 bytes whatever its precision; the others report their
        // declared length.
        case OCI_ATTR_DATA_SIZE:
            *static_cast<ub2 *>(Attribute) = ub2(c.Code == 2 ? 22 : c.Length);
            break;
        case OCI_ATTR_PRECISION:
            *static_cast<sb2 *>(Attribute) = sb2(c.Precision);
            break;
        case OCI_ATTR_SCALE:
            *static_cast<sb1 *>(Attribute) = sb1(c.Scale);
            break;
        case OCI_ATTR_IS_NULL:
            *static_cast<ub1 *>(Attribute) = c.Nullable ? 1 : 0;
            break;
        // Only the character types, codes 1 and 96, have a length in characters; the rest report
        // 0.
        case OCI_ATTR_CHAR_SIZE:
            *static_cast<ub2 *>(Attribute) = ub2(c.Code == 1 || c.Code == 96 ? c.Length : 0);
            break;
        case OCI_ATTR_CHARSET_FORM:
            *static_cast<ub1 *>(Attribute) = c.National ? SQLCS_NCHAR : SQLCS_IMPLICIT;
            break;
        }
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_DIRPATH_CTX) {
        auto *c = As<DirPathContext>(Target);
        if (!c)
            return OCI_INVALID_HANDLE;
        if (Which == OCI_ATTR_LIST_COLUMNS)
            *static_cast<void **>(Attribute) = &c->List;
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_DIRPATH_COLUMN_ARRAY) {
        auto *a = As<DirPathColumnArray>(Target);
        if (!a)
            return OCI_INVALID_HANDLE;
        // The row count of a column array is a ub2, as the reference gives it.
        if (Which == OCI_ATTR_NUM_ROWS)
            *static_cast<ub2 *>(Attribute) = ub2(a->Entries.size());
        else if (Which == OCI_ATTR_ROW_COUNT)
            *static_cast<ub4 *>(Attribute) = a->Converted;
        return OCI_SUCCESS;
    }
    // Unlike OCIAttrSet, an unknown handle type is an error here: succeeding would leave the
    // program with a value that was never written.
    return Fail(Err, 24315, "illegal attribute type");
}

sword OCIParamGet(const void *Handle, ub4 Type, OCIError *Err, void **Param, ub4 Position)
{
    if (Type == OCI_HTYPE_STMT) {
        auto *s = As<StatementObject>(Handle);
        // Columns are counted from 1, the row errors below from 0.
        if (!s || Position < 1 || Position > s->Result.Columns.size())
            return Fail(Err, 24334, "no descriptor for this position");
        auto *p = Make<ParamObject>(s->Env, OCI_DTYPE_PARAM);
        p->Column = s->Result.Columns[Position - 1];
        *Param = p;
        return OCI_SUCCESS;
    }
    if (Type == OCI_HTYPE_ERROR) {
        auto *e = As<ErrorObject>(Handle);
        // For errors the program passes in an error handle it has allocated, and the call fills
        // it; for columns a new descriptor is made.
        auto *target = As<ErrorObject>(*Param);
        if (!e || !target || Position >= e->Rows.size())
            return OCI_ERROR;
        target->Code = e->Rows[Position].Code;
        target->Message = e->Rows[Position].Message;
        target->Offset = e->Rows[Position].Offset;
        return OCI_SUCCESS;
    }
    if (Type == OCI_DTYPE_PARAM) {
        // The column list of a direct-path context.
        for (Object *o : Live) {
            auto *c = dynamic_cast<DirPathContext *>(o);
            if (c && &c->List == Handle) {
                if (Position < 1 || Position > c->Columns.size())
                    return Fail(Err, 24334, "no descriptor for this position");
                auto *p = Make<DirPathColumnParam>(c->Env, OCI_DTYPE_PARAM);
                p->Context = c;
                p->Index = Position - 1;
                *Param = p;
                return OCI_SUCCESS;
            }
        }
    }
    return OCI_INVALID_HANDLE;
}

sword OCIDescriptorAlloc(const void *Parent, void **Descriptor, ub4 Type, size_t, void **)
{
    auto *parent = As<Object>(Parent);
    // LOB locators are the one kind of descriptor made here; column descriptors come from
    // OCIParamGet.
    if (!parent || Type != OCI_DTYPE_LOB)
        return OCI_INVALID_HANDLE;
    *Descriptor = Make<LobObject>(parent->Env, Type);
    return OCI_SUCCESS;
}

sword OCIDescriptorFree(void *Descriptor, ub4 Type)
{
    auto *o = As<Object>(Descriptor);
    if (!o || o->Kind != Type)
        return OCI_INVALID_HANDLE;
    // Freeing the locator of a temporary LOB that is still open closes it as well, so it leaves
    // the count.
    if (auto *lob = dynamic_cast<LobObject *>(o); lob && lob->Temporary)
        --OpenLobs;
    Free(o);
    return OCI_SUCCESS;
}

// --- Sessions ----------------------------------------------------------------------------------

sword OCIServerAttach(OCIServer *Server, OCIError *, const OraText *Database, sb4 Length, ub4)
{
    auto *s = As<ServerObject>(Server);
    if (!s)
        return OCI_INVALID_HANDLE;
    s->Attached = true;
    s->Database = Narrow(Database, size_t(Length));
    return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer *Server, OCIError *, ub4)
{
    auto *s = As<ServerObject>(Server);
    if (!s)
        return OCI_INVALID_HANDLE;
    s->Attached = false;
    return OCI_SUCCESS;
}

sword OCISessionBegin(OCISvcCtx *Service, OCIError *Err, OCISession *Session, ub4 Credentials, ub4 Mode)
{
    auto *svc = As<ServiceObject>(Service);
    auto *session = As<SessionObject>(Session);
    // The order of a logon: attach the server, set it on the service, then begin the session. A
    // step left out ends here.
    if (!svc || !session || !svc->Server || !svc->Server->Attached)
        return OCI_INVALID_HANDLE;
    const char *mode = Mode == OCI_SYSDBA ? "sysdba" : Mode == OCI_SYSOPER ? "sysoper" : "normal";
    // Logged before the programmed failure is looked at, so that a refused logon shows in the log
    // too.
    Log("logon user=" + session->User + " db=" + svc->Server->Database + " mode=" + mode +
        " credentials=" + (Credentials == OCI_CRED_EXT ? "external" : "rdbms"));
    LastPassword = session->Password;
    if (FailingLogonCode)
        return Fail(Err, FailingLogonCode, FailingLogon);
    session->Begun = true;
    // Tables are looked up as OWNER.NAME in upper case, so scott has to become SCOTT before the
    // first statement.
    session->User = fakeoci::Upper(session->User);
    ++OpenSessions;
    return OCI_SUCCESS;
}

sword OCISessionEnd(OCISvcCtx *Service, OCIError *, OCISession *Session, ub4)
{
    auto *session = As<SessionObject>(Session);
    if (!As<ServiceObject>(Service) || !session)
        return OCI_INVALID_HANDLE;
    // A session that ends normally commits, as the server does.
    Db.Commit();
    if (session->Begun)
        --OpenSessions;
    session->Begun = false;
    Log("logoff");
    return OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx *, OCIError *, ub4)
{
    // The service is ignored: the fake has one database with one transaction, which its sessions
    // share.
    Db.Commit();
    Log("commit");
    return OCI_SUCCESS;
}

sword OCITransRollback(OCISvcCtx *, OCIError *, ub4)
{
    Db.Rollback();
    Log("rollback");
    return OCI_SUCCESS;
}

// --- Statements --------------------------------------------------------------------------------

sword OCIStmtPrepare2(OCISvcCtx *Service, OCIStmt **Stmt, OCIError *, const OraText *Text, ub4 Length,
                      const OraText *, ub4, ub4, ub4)
{
    auto *svc = As<ServiceObject>(Service);
    if (!svc)
        return OCI_INVALID_HANDLE;
    auto *s = Make<StatementObject>(svc->Env, OCI_HTYPE_STMT);
    // The text is copied, so the program's buffer need not outlive this call.
    s->Sql = Narrow(Text, Length);
    s->Service = svc;
    *Stmt = reinterpret_cast<OCIStmt *>(s);
    Log("prepare " + s->Sql);
    return OCI_SUCCESS;
}

sword OCIStmtRelease(OCIStmt *Stmt, OCIError *, const OraText *, ub4, ub4)
{
    auto *s = As<StatementObject>(Stmt);
    if (!s)
        return OCI_INVALID_HANDLE;
    Free(s);
    return OCI_SUCCESS;
}

// Placeholder comes with its colon, which is kept in the name and dropped when the values are
// handed to the database. The call stores addresses alone; nothing is read from them before the
// execution.
sword OCIBindByName(OCIStmt *Stmt, OCIBind **Bind, OCIError *Err, const OraText *Placeholder, sb4 Length,
                    void *Value, sb4 Size, ub2 Type, void *Indicators, ub2 *Lengths, ub2 *, ub4, ub4 *,
                    ub4 Mode)
{
    auto *s = As<StatementObject>(Stmt);
    if (!s)
        return OCI_INVALID_HANDLE;
    const std::string name = fakeoci::Upper(Narrow(Placeholder, size_t(Length)));
    // A name that does not occur in the statement is refused at the bind, not at the execution.
    if (fakeoci::Upper(s->Sql).find(name) == std::string::npos)
        return Fail(Err, 1036, "illegal variable name/number");
    BindObject *b = nullptr;
    for (auto &existing : s->Binds) {
        // Binding a name again reuses its object, so a handle given out earlier stays valid and
        // describes the new memory.
        if (existing->Name == name)
            b = existing.get();
    }
    if (!b) {
        s->Binds.push_back(std::make_unique<BindObject>());
        b = s->Binds.back().get();
        // Owned by the statement: gone with it.
        b->Kind = 5;
        Live.insert(b);
        b->Name = name;
    }
    b->Data = static_cast<char *>(Value);
    b->Size = Size;
    b->Type = Type;
    b->Indicators = static_cast<sb2 *>(Indicators);
    b->Lengths = Lengths;
    // A new bind starts over: the character set form and the callbacks are cleared, so OCIAttrSet
    // and OCIBindDynamic have to follow the bind.
    b->Form = SQLCS_IMPLICIT;
    b->AtExec = Mode & OCI_DATA_AT_EXEC;
    b->In = nullptr;
    b->Out = nullptr;
    *Bind = reinterpret_cast<OCIBind *>(b);
    return OCI_SUCCESS;
}

sword OCIBindDynamic(OCIBind *Bind, OCIError *Err, void *InContext, OCICallbackInBind In, void *OutContext,
                     OCICallbackOutBind Out)
{
    auto *b = As<BindObject>(Bind);
    if (!b)
        return OCI_INVALID_HANDLE;
    // Callbacks make sense for a variable bound with OCI_DATA_AT_EXEC; for another one the values
    // come from the bound memory.
    if (!b->AtExec)
        return Fail(Err, 1008, "not all variables bound");
    b->InContext = InContext;
    b->In = In;
    b->OutContext = OutContext;
    b->Out = Out;
    return OCI_SUCCESS;
}

sword OCIBreak(void *Handle, OCIError *)
{
    // Called from another thread while a call runs: only the flag is touched.
    if (!Handle)
        return OCI_INVALID_HANDLE;
    // Counted before the flag is raised, so a statement that sees the break finds it in the count
    // already. With no statement hanging, the flag stays up until one takes it.
    ++Breaks;
    BreakAsked = true;
    return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt *Stmt, OCIDefine **Define, OCIError *Err, ub4 Position, void *Value, sb4 Size,
                     ub2 Type, void *Indicators, ub2 *Lengths, ub2 *ReturnCodes, ub4)
{
    auto *s = As<StatementObject>(Stmt);
    if (!s)
        return OCI_INVALID_HANDLE;
    // The select list must be known, so the statement has to be described or executed before its
    // columns are defined.
    if (Position < 1 || Position > s->Result.Columns.size())
        return Fail(Err, 1007, "variable not in select list");
    // Room for the whole select list at once: positions can be defined in any order, and those
    // left out keep a null Data that the fetch skips.
    s->Defines.resize(s->Result.Columns.size());
    s->Defines[Position - 1] = {static_cast<char *>(Value),     Size,    Type,
                                static_cast<sb2 *>(Indicators), Lengths, ReturnCodes};
    *Define = nullptr;
    return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx *Service, OCIStmt *Stmt, OCIError *Err, ub4 Iterations, ub4 RowOffset,
                     const OCISnapshot *, OCISnapshot *, ub4 Mode)
{
    auto *svc = As<ServiceObject>(Service);
    auto *s = As<StatementObject>(Stmt);
    if (!svc || !s)
        return OCI_INVALID_HANDLE;
    s->DmlErrors = 0;
    s->Cursor = 0;
    s->Fetched = 0;
    // The defines of an earlier run are dropped, so they have to be set between the execution and
    // the first fetch.
    s->Defines.clear();
    const bool query = fakeoci::Database::StatementType(s->Sql) == 1;
    const bool describe = Mode & OCI_DESCRIBE_ONLY;
    Log(std::string(describe ? "describe" : "execute") + " iters=" + std::to_string(Iterations) +
        " rowoff=" + std::to_string(RowOffset) + ((Mode & OCI_BATCH_ERRORS) ? " batch" : ""));
    const std::string upper = fakeoci::Upper(s->Sql);
    // Looked at before anything runs, so a programmed failure leaves the tables unchanged. A
    // describe-only call can fail this way too.
    for (const Programmed &p : FailingStatements) {
        if (upper.find(p.Needle) != std::string::npos)
            return Fail(Err, p.Code, p.Message);
    }
    for (const std::string &needle : HangingStatements) {
        if (upper.find(needle) == std::string::npos)
            continue;
        // Waits in steps of 10 ms for a break and takes the flag down with the same operation.
        // After about 20 seconds it gives up with error 3113, so that a break that never comes
        // shows as an error and not as a test run that hangs.
        for (int waited = 0; !BreakAsked.exchange(false); waited += 10) {
            if (waited > 20000)
                return Fail(Err, 3113, "end-of-file on communication channel (the fake waited for a break)");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Fail(Err, 1013, "user requested cancel of current operation");
    }
    // A query or a description runs once whatever Iterations says; a query is usually executed
    // with 0 and fetched afterwards.
    const ub4 rows = query || describe ? 1 : Iterations;
    std::vector<RowError> rowErrors;
    for (ub4 r = RowOffset; r < RowOffset + rows; ++r) {
        fakeoci::Variables values;
        std::optional<fakeoci::Failure> failure;
        for (const auto &b : s->Binds) {
            if (b->AtExec) {
                // The value going in comes from the in callback; none is a NULL.
                void *buffer = nullptr;
                ub4 length = 0;
                ub1 piece = OCI_ONE_PIECE;
                void *indicator = nullptr;
                if (!b->In || b->In(b->InContext, reinterpret_cast<OCIBind *>(b.get()), r, 0, &buffer,
                                    &length, &piece, &indicator) != OCI_CONTINUE)
                    return Fail(Err, 1008, "not all variables bound");
                // A missing buffer or an indicator of -1 both mean NULL.
                const bool null = !buffer || (indicator && *static_cast<sb2 *>(indicator) == -1);
                values[b->Name.substr(1)] =
                    null ? Value() : Value(std::string(static_cast<const char *>(buffer), length));
                continue;
            }
            // A query has one set of values, kept in slot 0; an array execution takes the slot of
            // its row.
            const Value v = BoundValue(*b, query || describe ? 0 : r);
            values[b->Name.substr(1)] = v;
            if (!query) {
                for (const Programmed &p : FailingValues) {
                    // A NULL never matches a programmed value, not even an empty one.
                    if (v && *v == p.Needle)
                        failure = fakeoci::Failure{p.Code, p.Message};
                }
            }
        }
        // A row that holds a programmed value never reaches the database, just as a row refused by
        // the server would not be stored.
        if (!failure)
            failure = Db.Run(s->Sql, values, SessionUser(svc), s->Result);
        // ReturnedInto and Returned run in parallel: the k-th name receives the k-th value. A
        // failure ends the loop and counts as the failure of this row.
        for (size_t k = 0; !failure && k < s->Result.ReturnedInto.size(); ++k) {
            BindObject *b = nullptr;
            for (const auto &bind : s->Binds) {
                if (bind->Name == ":" + s->Result.ReturnedInto[k])
                    b = bind.get();
            }
            // RETURNING INTO takes binds made at execution time, as the reference demands.
            if (!b || !b->AtExec || !b->Out) {
                failure = fakeoci::Failure{1008, "not all variables bound"};
                break;
            }
            void *buffer = nullptr;
            ub4 *length = nullptr;
            ub1 piece = OCI_ONE_PIECE;
            void *indicator = nullptr;
            ub2 *code = nullptr;
            if (b->Out(b->OutContext, reinterpret_cast<OCIBind *>(b), r, 0, &buffer, &length, &piece,
                       &indicator, &code) != OCI_CONTINUE ||
                !buffer || !length) {
                failure = fakeoci::Failure{1008, "not all variables bound"};
                break;
            }
            const Value &v = s->Result.Returned[k];
            if (indicator)
                *static_cast<sb2 *>(indicator) = v ? 0 : -1;
            // On the way in *length is the room of the program's buffer, on the way out the bytes
            // written. A longer value is cut to the room; NULL gives length 0 and indicator -1.
            const size_t n = v ? std::min<size_t>(v->size(), *length) : 0;
            if (v)
                std::memcpy(buffer, v->data(), n);
            *length = ub4(n);
            if (code)
                *code = 0;
            Log("returned " + b->Name + "=" + (v ? *v : std::string("<null>")));
        }
        if (failure) {
            // Without batch mode the first failing row ends the execution, and the rows before it
            // have already run. With it the row is noted and the next one follows.
            if (!(Mode & OCI_BATCH_ERRORS) || query)
                return Fail(Err, failure->Code, failure->Message);
            rowErrors.push_back({r, failure->Code, failure->Message});
        }
    }
    if (!rowErrors.empty()) {
        // Comes before the rows are stored, because Fail empties the list. The program sees 24381
        // on the handle, asks for the number of row errors and then fetches them one by one.
        Fail(Err, 24381, "error(s) in array DML");
        As<ErrorObject>(Err)->Rows = rowErrors;
        s->DmlErrors = ub4(rowErrors.size());
        return OCI_SUCCESS_WITH_INFO;
    }
    return OCI_SUCCESS;
}

sword OCIStmtFetch2(OCIStmt *Stmt, OCIError *Err, ub4 Rows, ub2, sb4, ub4)
{
    auto *s = As<StatementObject>(Stmt);
    if (!s)
        return OCI_INVALID_HANDLE;
    if (!s->Result.Query)
        return Fail(Err, 24374, "define not done before fetch or execute and fetch");
    bool truncated = false;
    ub4 n = 0;
    // n counts from 0 again with each fetch, as it is the slot in the defined arrays, while Cursor
    // goes on through the result.
    for (; n < Rows && s->Cursor < s->Result.Rows.size(); ++n, ++s->Cursor)
        PutRow(*s, s->Result.Rows[s->Cursor], n, truncated);
    s->Fetched = n;
    Log("fetch rows=" + std::to_string(n));
    if (truncated)
        Fail(Err, 24345, "A Truncation or null fetch error occurred");
    // A fetch that comes up short reports the end together with its rows: six rows in blocks of
    // four give 4 with success, then 2 with OCI_NO_DATA. The program has to take the rows fetched
    // before it stops. If the last block is exactly full, the end shows in one more fetch of 0
    // rows.
    if (n < Rows)
        return OCI_NO_DATA;
    return truncated ? OCI_SUCCESS_WITH_INFO : OCI_SUCCESS;
}

// --- LOBs --------------------------------------------------------------------------------------

sword OCILobCreateTemporary(OCISvcCtx *, OCIError *, OCILobLocator *Locator, ub2, ub1 Form, ub1 LobType,
                            boolean, ub2)
{
    auto *lob = As<LobObject>(Locator);
    if (!lob)
        return OCI_INVALID_HANDLE;
    lob->Temporary = true;
    lob->Clob = LobType == OCI_TEMP_CLOB;
    ++OpenLobs;
    Log(std::string("lob create ") + (lob->Clob ? (Form == SQLCS_NCHAR ? "nclob" : "clob") : "blob"));
    return OCI_SUCCESS;
}

sword OCILobFreeTemporary(OCISvcCtx *, OCIError *, OCILobLocator *Locator)
{
    auto *lob = As<LobObject>(Locator);
    // A second call for the same LOB is refused, because the first one clears Temporary.
    if (!lob || !lob->Temporary)
        return OCI_INVALID_HANDLE;
    // The locator stays usable as a descriptor; with the mark gone, freeing it later does not
    // lower the count again.
    lob->Temporary = false;
    --OpenLobs;
    return OCI_SUCCESS;
}

sword OCILobWrite2(OCISvcCtx *, OCIError *, OCILobLocator *Locator, oraub8 *ByteAmount, oraub8 *,
                   oraub8 Offset, void *Buffer, oraub8 Length, ub1, void *, void *, ub2, ub1)
{
    auto *lob = As<LobObject>(Locator);
    if (!lob)
        return OCI_INVALID_HANDLE;
    // Offset counts bytes from 1. What lies before it is kept and the new bytes are appended, so
    // pieces written one after another build the whole value, and a write at offset 1 replaces it.
    lob->Data.resize(size_t(Offset - 1));
    lob->Data.append(static_cast<const char *>(Buffer), size_t(std::min(Length, *ByteAmount)));
    return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx *, OCIError *Err, OCILobLocator *Locator, oraub8 *ByteAmount, oraub8 *,
                  oraub8 Offset, void *Buffer, oraub8 Length, ub1, void *, void *, ub2, ub1)
{
    auto *lob = As<LobObject>(Locator);
    if (!lob)
        return OCI_INVALID_HANDLE;
    if (Offset < 1)
        return Fail(Err, 24801, "illegal parameter value in OCI lob function");
    const std::string part = lob->Data.substr(size_t(Offset - 1));
    // The rest of the LOB must fit the buffer. If it does not, nothing is copied and OCI_NEED_DATA
    // is returned.
    if (part.size() > Length)
        return OCI_NEED_DATA;
    std::memcpy(Buffer, part.data(), part.size());
    *ByteAmount = part.size();
    return OCI_SUCCESS;
}

sword OCILobGetLength2(OCISvcCtx *, OCIError *, OCILobLocator *Locator, oraub8 *Length)
{
    auto *lob = As<LobObject>(Locator);
    if (!lob)
        return OCI_INVALID_HANDLE;
    size_t n = 0;
    // A CLOB is measured in characters: bytes of the form 10xxxxxx continue a UTF-8 character and
    // are not counted, so the three bytes of a euro sign count as 1. In a BLOB each byte counts.
    for (unsigned char c : lob->Data)
        n += !lob->Clob || (c & 0xC0) != 0x80 ? 1 : 0;
    *Length = n;
    return OCI_SUCCESS;
}

// --- Direct path -------------------------------------------------------------------------------

sword OCIDirPathPrepare(OCIDirPathCtx *Context, OCISvcCtx *Service, OCIError *Err)
{
    auto *c = As<DirPathContext>(Context);
    auto *svc = As<ServiceObject>(Service);
    if (!c || !svc)
        return OCI_INVALID_HANDLE;
    // Without a schema the table is taken from the logged-on user; T becomes SCOTT.T for the user
    // scott.
    const std::string owner = c->Schema.empty() ? SessionUser(svc) : c->Schema;
    fakeoci::Table *t = Db.Find(owner + "." + c->Table, "");
    std::string names;
    for (const DirPathColumn &col : c->Columns)
        names += (names.empty() ? "" : ",") + col.Name;
    // The table and its columns are logged before they are checked, so a refused load also shows
    // what the program asked for.
    Log("dirpath prepare " + owner + "." + c->Table + " columns=" + names);
    for (const DirPathColumn &col : c->Columns) {
        Log("dirpath column " + col.Name + " type=" + TypeName(col.Type) + " size=" +
            std::to_string(col.Size) + (col.DateFormat.empty() ? "" : " format=" + col.DateFormat) +
            (col.Charset ? " charset=" + std::to_string(col.Charset) : ""));
    }
    if (!t || t->Procedure)
        return Fail(Err, 942, "table or view does not exist");
    for (const DirPathColumn &col : c->Columns) {
        bool found = false;
        // The program may pass names in quotes, while the table keeps them without.
        for (const fakeoci::Column &tc : t->Columns)
            found = found || tc.Name == fakeoci::StripQuotes(col.Name);
        if (!found)
            return Fail(Err, 904, "\"" + col.Name + "\": invalid identifier");
    }
    // The owner is stored, because conversion and finish build the table's name from Schema
    // without asking for the session's user.
    c->Schema = owner;
    c->Service = svc;
    c->Prepared = true;
    return OCI_SUCCESS;
}

sword OCIDirPathColArrayEntrySet(OCIDirPathColArray *Columns, OCIError *Err, ub4 Row, ub2 Column, ub1 *Data,
                                 ub4 Length, ub1 Flag)
{
    auto *a = As<DirPathColumnArray>(Columns);
    if (!a)
        return OCI_INVALID_HANDLE;
    if (Row >= a->Entries.size() || Column >= a->Context->Columns.size())
        return Fail(Err, 26002, "column array entry out of range");
    // The address is kept, not the bytes: the program must leave the data unchanged until the row
    // has been converted.
    a->Entries[Row][Column] = {Data, Length, Flag, true};
    return OCI_SUCCESS;
}

// Converts the rows from RowOffset up to, but not including, RowCount, which is thus an end index
// and not a number of rows. The call ends early when the stream is full (OCI_CONTINUE) or a row is
// bad (OCI_ERROR); rows converted before that stay in the stream. RowOffset plus Converted is then
// the row it stopped at: after a full stream the program resumes there, after an error one row
// further.
sword OCIDirPathColArrayToStream(OCIDirPathColArray *Columns, const OCIDirPathCtx *Context,
                                 OCIDirPathStream *Stream, OCIError *Err, ub4 RowCount, ub4 RowOffset)
{
    auto *a = As<DirPathColumnArray>(Columns);
    auto *c = As<DirPathContext>(Context);
    auto *stream = As<DirPathStream>(Stream);
    if (!a || !c || !stream)
        return OCI_INVALID_HANDLE;
    a->Converted = 0;
    fakeoci::Table *t = Db.Find(c->Schema + "." + c->Table, "");
    std::vector<std::string> names;
    for (const DirPathColumn &col : c->Columns)
        names.push_back(fakeoci::StripQuotes(col.Name));
    Log("dirpath convert rows=" + std::to_string(RowCount) + " offset=" + std::to_string(RowOffset));
    for (ub4 r = RowOffset; r < RowCount; ++r) {
        // Asked before the row is converted, so no row is lost. The stream has to be loaded and
        // reset first, or the next call stops here again without having converted any.
        if (StreamRows > 0 && stream->Rows.size() >= size_t(StreamRows))
            return OCI_CONTINUE;
        fakeoci::Row values(c->Columns.size());
        for (size_t k = 0; k < c->Columns.size(); ++k) {
            const DirPathColumn &col = c->Columns[k];
            const Entry &e = a->Entries[r][k];
            // A cell nobody has set since the last reset is an error and does not pass for NULL.
            if (!e.Set)
                return Fail(Err, 26003,
                            "column " + col.Name + " of row " + std::to_string(r) + " has no value");
            if (e.Flag == OCI_DIRPATH_COL_NULL)
                continue;
            // Measured in the bytes the program passed, before any conversion to text.
            if (e.Length > col.Size)
                return Fail(Err, 12899,
                            "value too large for column " + col.Name + " (actual: " +
                                std::to_string(e.Length) + ", maximum: " + std::to_string(col.Size) + ")");
            std::string bytes(reinterpret_cast<const char *>(e.Data), e.Length);
            // From here the value becomes the text form that the database keeps: integers are read
            // as 4 bytes, floats as 8, and binary data turns into hex.
            if (col.Type == SQLT_INT) {
                int v = 0;
                std::memcpy(&v, e.Data, 4);
                bytes = std::to_string(v);
            } else if (col.Type == SQLT_FLT) {
                double d = 0;
                std::memcpy(&d, e.Data, 8);
                bytes = fakeoci::NumberText(d);
            } else if (col.Type == SQLT_BIN) {
                bytes = fakeoci::Hex(bytes);
            } else if (col.Charset == 1000) {
                bytes = ferrolin::test::Utf16ToUtf8(e.Data, e.Length);
            }
            // Dates and timestamps must follow their format: 19 characters, or 19 and a fraction.
            const std::string format = col.DateFormat.empty() ? c->DateFormat : col.DateFormat;
            // Finds the table's column for this entry; the check applies to codes 12 and 180 and
            // passes over the others.
            for (const fakeoci::Column &tc : t ? t->Columns : std::vector<fakeoci::Column>()) {
                if (tc.Name != names[k] || (tc.Code != 12 && tc.Code != 180))
                    continue;
                // 2024-03-02 07:08:09 has 19 characters. A format with .FF needs the point and at
                // least one digit after it, hence 21; without it the length must be exactly 19.
                const bool fraction = format.find(".FF") != std::string::npos;
                if (bytes.size() < 19 || (!fraction && bytes.size() != 19) ||
                    (fraction && (bytes.size() < 21 || bytes[19] != '.')))
                    return Fail(Err, 1861, "literal does not match format string");
                // A DATE column has no fractions of a second, so 07:08:09.5 is stored as 07:08:09.
                if (tc.Code == 12)
                    bytes = bytes.substr(0, 19);
            }
            values[k] = bytes;
        }
        fakeoci::Row stored;
        if (t) {
            // Checks the row against the whole table and lays it out with the table's columns, of
            // which the load may name just a few.
            if (auto f = Db.CheckRow(*t, names, values, stored))
                return Fail(Err, f->Code, f->Message);
        }
        stream->Rows.push_back(stored);
        ++a->Converted;
    }
    return OCI_SUCCESS;
}

sword OCIDirPathLoadStream(OCIDirPathCtx *Context, OCIDirPathStream *Stream, OCIError *Err)
{
    auto *c = As<DirPathContext>(Context);
    auto *stream = As<DirPathStream>(Stream);
    if (!c || !stream)
        return OCI_INVALID_HANDLE;
    // Counted before the comparison, so the first load is number 1; refused loads count as well.
    ++LoadCalls;
    Log("dirpath load rows=" + std::to_string(stream->Rows.size()));
    for (const auto &[call, p] : FailingLoads) {
        if (call == LoadCalls)
            return Fail(Err, p.Code, p.Message);
    }
    // The stream keeps its rows after the load. The program has to reset it before filling it
    // again, or the same rows would be loaded twice.
    for (fakeoci::Row &r : stream->Rows)
        c->Loaded.push_back(r);
    return OCI_SUCCESS;
}

sword OCIDirPathColArrayReset(OCIDirPathColArray *Columns, OCIError *)
{
    auto *a = As<DirPathColumnArray>(Columns);
    if (!a)
        return OCI_INVALID_HANDLE;
    // Clears the Set marks along with the pointers, so the next block has to set its cells again
    // and cannot load old data by mistake.
    for (auto &row : a->Entries) {
        for (Entry &e : row)
            e = Entry();
    }
    return OCI_SUCCESS;
}

sword OCIDirPathStreamReset(OCIDirPathStream *Stream, OCIError *)
{
    auto *stream = As<DirPathStream>(Stream);
    if (!stream)
        return OCI_INVALID_HANDLE;
    stream->Rows.clear();
    return OCI_SUCCESS;
}

sword OCIDirPathFinish(OCIDirPathCtx *Context, OCIError *)
{
    auto *c = As<DirPathContext>(Context);
    if (!c)
        return OCI_INVALID_HANDLE;
    fakeoci::Table *t = Db.Find(c->Schema + "." + c->Table, "");
    Log("dirpath finish rows=" + std::to_string(c->Loaded.size()));
    // Only here do the loaded rows enter the table; until then a query does not find them.
    for (fakeoci::Row &r : c->Loaded)
        Db.Append(*t, r);
    c->Loaded.clear();
    // The context has to be prepared again before another column array can be allocated from it.
    c->Prepared = false;
    return OCI_SUCCESS;
}

sword OCIDirPathAbort(OCIDirPathCtx *Context, OCIError *)
{
    auto *c = As<DirPathContext>(Context);
    if (!c)
        return OCI_INVALID_HANDLE;
    // Logged before the rows are cleared, so the log tells how many the abort threw away.
    Log("dirpath abort rows=" + std::to_string(c->Loaded.size()));
    c->Loaded.clear();
    c->Prepared = false;
    return OCI_SUCCESS;
}

} // extern "C"
