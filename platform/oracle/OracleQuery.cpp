/*
 * Runs one SQL statement through OCI: it prepares the text, binds the variables, executes, and for
 * a SELECT describes the columns, defines buffers for them and fetches rows in blocks. Next moves
 * through the current block and fetches another when it is used up; the Field methods read the
 * current row straight from the column buffers. OCI keeps the addresses of the bind and column
 * buffers, so these must stay in place while the statement uses them. The statement handle and the
 * LOB locators belong to one logon, and the session's generation number shows whether they may
 * still be used.
 */
#include "platform/oracle/OracleQuery.h"

#include "foundation/ZelException.h"
#include "platform/oracle/OciBinding.h"
#include "platform/oracle/OracleError.h"
#include "platform/oracle/OracleLob.h"
#include "platform/oracle/OracleSession.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cstring>

namespace ferrolin {

using namespace oci;

namespace {

// A LONG or LONG RAW value is read up to this many bytes; a longer one is an error, not a cut value.
constexpr int LongSize = 1 << 20;
// The row buffer of a query with LONG columns stays below this size.
constexpr qint64 LongBufferBytes = 32 << 20;
// The longest text a plain string variable binds; longer texts bind as long text.
constexpr int MaxStringBind = 32767;

QString Hex(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes.toHex().toUpper());
}

// Oracle's seven-byte date: century and year in excess 100, month, day, hour, minute and second
// in excess 1.
void PutDate(char *Target, const QDateTime &Value)
{
    // Date and time are taken as the value shows them, with no time zone conversion. The year 2024
    // becomes 2024 / 100 + 100 = 120 and 2024 % 100 + 100 = 124.
    const QDate d = Value.date();
    const QTime t = Value.time();
    Target[0] = char(d.year() / 100 + 100);
    Target[1] = char(d.year() % 100 + 100);
    Target[2] = char(d.month());
    Target[3] = char(d.day());
    Target[4] = char(t.hour() + 1);
    Target[5] = char(t.minute() + 1);
    Target[6] = char(t.second() + 1);
}

QString OracleDateText(const uchar *Source)
{
    // The bytes 120 and 124 give (120 - 100) * 100 + (124 - 100) = 2024. Month and day are stored
    // as they are, while hour, minute and second each lose the 1 that was added to them.
    const int year = (Source[0] - 100) * 100 + (Source[1] - 100);
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(Source[2], 2, 10, QLatin1Char('0'))
        .arg(Source[3], 2, 10, QLatin1Char('0'))
        .arg(Source[4] - 1, 2, 10, QLatin1Char('0'))
        .arg(Source[5] - 1, 2, 10, QLatin1Char('0'))
        .arg(Source[6] - 1, 2, 10, QLatin1Char('0'));
}

QDateTime DateValue(const QVariant &Value)
{
    // A plain date becomes midnight in UTC, where no daylight saving change can make that time
    // invalid.
    if (Value.metaType().id() == QMetaType::QDate)
        return QDateTime(Value.toDate(), QTime(0, 0), Qt::UTC);
    return Value.toDateTime();
}

// The variables a DML statement's RETURNING ... INTO clause fills, upper case without the colon.
QStringList ReturnedVariables(const QString &Sql)
{
    // The greedy middle part runs to the last INTO after RETURNING, and every :name from there to
    // the end of the text counts. "insert into T values (1) returning ID into :x" gives X; the
    // first INTO does not matter because it stands before RETURNING.
    static const QRegularExpression clause(QStringLiteral("\\bRETURNING\\b.*\\bINTO\\b(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression variable(QStringLiteral(":(\\w+)"));
    QStringList names;
    const QRegularExpressionMatch m = clause.match(Sql);
    if (!m.hasMatch())
        return names;
    for (auto it = variable.globalMatch(m.captured(1)); it.hasNext();)
        names << it.next().captured(1).toUpper();
    return names;
}

// The longest value a RETURNING variable receives.
constexpr ub4 ReturnedSize = 4000;

QByteArray TextBytes(const QVariant &Value)
{
    // Bytes pass through untouched; a detour through QString would damage binary data that is not
    // valid UTF-8.
    if (Value.metaType().id() == QMetaType::QByteArray)
        return Value.toByteArray();
    return Value.toString().toUtf8();
}

} // namespace

// A bind variable: its declaration, the value set by the caller, and the buffers OCI reads or
// fills during execution. The value is held in one of three ways: Value for a single value, Values
// for an array, Lob for a temporary LOB. The setters clear the other two.
struct TOracleQuery::TVariable
{
    QString Name;
    int Type = otString;
    ub1 Form = SQLCS_IMPLICIT;
    QVariant Value;
    QVariantList Values;
    bool IsArray = false;
    // Not owned: the locator must live until the statement has been executed.
    TLOBLocator *Lob = nullptr;

    // What the last execution bound.
    QByteArray Data;
    // One entry per row; -1 marks NULL.
    std::vector<sb2> Indicators;
    // Byte lengths, used for plain string binds only; empty for types of fixed size and for those
    // that carry their length in the data.
    std::vector<ub2> Lengths;

    // Filled by the statement's RETURNING ... INTO clause, through the dynamic bind's callbacks.
    bool Returned = false;
    // Set when OCI has asked for the buffer of the first returned value; without that the result
    // is NULL.
    bool ReturnedSet = false;
    ub4 ReturnedLength = 0;
    sb2 ReturnedIndicator = -1;
    ub2 ReturnedCode = 0;

    // A single value serves every row, so it can be combined with array variables in one array
    // execution. Rows past the end of a shorter array are NULL.
    const QVariant &At(int Row) const
    {
        // Static, because the function returns a reference to it.
        static const QVariant null;
        if (!IsArray)
            return Value;
        return Row < Values.size() ? Values.at(Row) : null;
    }
};

// A result column: what the server described, followed by the buffers DefineFields sets up. The
// buffers hold one element per row of a block, and element FRow belongs to the current row.
struct TOracleQuery::TField
{
    QString Name;
    ub2 Described = 0;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    int CharSize = 0;
    bool Nullable = true;
    ub1 Form = SQLCS_IMPLICIT;

    // The definition: 0 for a column that cannot be read as text (files, objects, cursors).
    ub2 Type = 0;
    int ElementSize = 0;
    QByteArray Data;
    std::vector<sb2> Indicators;
    std::vector<ub2> Lengths;
    // Per-row codes that show a cut value, which Fetch checks.
    std::vector<ub2> ReturnCodes;
    // LOB descriptors, one per row of the block. They are allocated by DefineFields and freed by
    // FreeFields.
    std::vector<void *> Lobs;
};

TOracleQuery::TOracleQuery(TOracleSession &Session)
    : FSession(Session)
{}

TOracleQuery::~TOracleQuery()
{
    ReleaseStatement();
}

void TOracleQuery::SetSQL(const QString &Text)
{
    // The same text keeps the prepared statement, so that running it again needs no new
    // preparation.
    if (Text == FSQL)
        return;
    Close();
    FSQL = Text;
}

// The handle can be used only within the logon that prepared it. A reconnect changes the session's
// generation, and a handle from before it must not be passed to OCI.
bool TOracleQuery::StatementValid() const
{
    return FStatement && FSession.Connected() && FGeneration == FSession.Generation();
}

// This must run while FStatement is still set, since StatementValid decides whether the LOB
// descriptors are freed. ReleaseStatement and Prepare therefore call it before they reset the
// handle.
void TOracleQuery::FreeFields()
{
    // The locators of an earlier logon went with its session.
    if (StatementValid()) {
        for (const auto &field : FFields) {
            for (void *lob : field->Lobs)
                Oci.OCIDescriptorFree(lob, OCI_DTYPE_LOB);
        }
    }
    FFields.clear();
    FDefined = false;
}

void TOracleQuery::ReleaseStatement()
{
    FreeFields();
    // A statement of an earlier logon went with its session.
    if (StatementValid())
        Oci.OCIStmtRelease(FStatement, FSession.Err(), nullptr, 0, OCI_DEFAULT);
    FStatement = nullptr;
    // With the end flags set, Next does nothing and the fields read as NULL until the next
    // execution.
    FEof = true;
    FExhausted = true;
    FRow = FRowsInBuffer = 0;
}

void TOracleQuery::Close()
{
    ReleaseStatement();
}

void TOracleQuery::CheckStatement(sword Result)
{
    FSession.Check(Result);
}

// Makes the statement ready for binding. A handle that is still valid is used again, and only a
// missing one or one of an earlier logon leads to a new preparation. The statement type read here
// decides in Execute between the query path and the DML path.
void TOracleQuery::Prepare()
{
    FSession.RequireConnected();
    // A new execution gets fresh column buffers.
    FreeFields();
    if (StatementValid())
        return;
    FStatement = nullptr;
    const QByteArray text = FSQL.toUtf8();
    CheckStatement(Oci.OCIStmtPrepare2(FSession.Service(), &FStatement, FSession.Err(),
                                       reinterpret_cast<const OraText *>(text.constData()), ub4(text.size()),
                                       nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
    FGeneration = FSession.Generation();
    FStatementType = 0;
    CheckStatement(Oci.OCIAttrGet(FStatement, OCI_HTYPE_STMT, &FStatementType, nullptr, OCI_ATTR_STMT_TYPE,
                                  FSession.Err()));
}

// --- Variables ---------------------------------------------------------------------------------

void TOracleQuery::DeleteVariables()
{
    FVariables.clear();
}

// Names, types and character set forms stay; only the values go, so the same statement can be
// filled again.
void TOracleQuery::ClearVariables()
{
    for (const auto &v : FVariables) {
        v->Value = QVariant();
        v->Values.clear();
        v->IsArray = false;
        v->Lob = nullptr;
    }
}

void TOracleQuery::DeclareVariable(const QString &Name, int Type)
{
    auto v = std::make_unique<TVariable>();
    v->Name = Name.toUpper();
    v->Type = Type;
    // A second declaration of a name replaces the variable in its place. Its index stays the same,
    // but its value and character set form are reset.
    for (auto &existing : FVariables) {
        if (existing->Name == v->Name) {
            existing = std::move(v);
            return;
        }
    }
    FVariables.push_back(std::move(v));
}

void TOracleQuery::DeclareVariableCharSet(const QString &Name, int Form, int)
{
    // The client character set is AL32UTF8 for both forms, so the form alone decides.
    Variable(Name).Form = Form == SQLCS_NCHAR ? SQLCS_NCHAR : SQLCS_IMPLICIT;
}

// Names are stored in upper case, so the lookup does not depend on case. An unknown name is an
// error, never a new variable.
TOracleQuery::TVariable &TOracleQuery::Variable(const QString &Name)
{
    const QString upper = Name.toUpper();
    for (const auto &v : FVariables) {
        if (v->Name == upper)
            return *v;
    }
    throw EZelError(QStringLiteral("The statement has no variable ") + Name);
}

QString TOracleQuery::VariableName(int Index) const
{
    return FVariables.at(size_t(Index))->Name;
}

int TOracleQuery::VariableType(int Index) const
{
    const TVariable &v = *FVariables.at(size_t(Index));
    // A CLOB that was switched to the national form by DeclareVariableCharSet is reported as an
    // NCLOB.
    return v.Type == otCLOB && v.Form == SQLCS_NCHAR ? otNCLOB : v.Type;
}

QVariant TOracleQuery::GetVariable(int Index) const
{
    const TVariable &v = *FVariables.at(size_t(Index));
    return v.IsArray ? QVariant(v.Values) : v.Value;
}

bool TOracleQuery::VariableReturned(int Index) const
{
    // Worked out from the SQL text, so the answer is available before the statement has been
    // executed.
    return ReturnedVariables(FSQL).contains(FVariables.at(size_t(Index))->Name);
}

void TOracleQuery::SetVariable(int Index, const QVariant &Value)
{
    TVariable &v = *FVariables.at(size_t(Index));
    v.Value = Value;
    v.Values.clear();
    v.IsArray = false;
    v.Lob = nullptr;
}

void TOracleQuery::SetVariable(const QString &Name, const QVariant &Value)
{
    TVariable &v = Variable(Name);
    v.Value = Value;
    v.Values.clear();
    v.IsArray = false;
    v.Lob = nullptr;
}

// Stores one value per row for ExecuteArray. Execute binds a single row and would use only the
// first value.
void TOracleQuery::SetVariable(int Index, const QVariantList &Values)
{
    TVariable &v = *FVariables.at(size_t(Index));
    v.Values = Values;
    v.Value = QVariant();
    v.IsArray = true;
    v.Lob = nullptr;
}

void TOracleQuery::SetComplexVariable(const QString &Name, TLOBLocator *Lob)
{
    // Only the pointer is kept. BindVariables reads the handle from it at execution time, so the
    // LOB can be filled before or after this call.
    TVariable &v = Variable(Name);
    v.Lob = Lob;
    v.Value = QVariant();
    v.Values.clear();
    v.IsArray = false;
}

namespace {

// A RETURNING variable goes in as NULL.
sb4 ReturnedIn(void *, OCIBind *, ub4, ub4, void **Buffer, ub4 *Length, ub1 *Piece, void **Indicator)
{
    // OCI reads the indicator after the callback has returned, so it cannot be a local variable on
    // the stack.
    static sb2 null = -1;
    *Buffer = nullptr;
    *Length = 0;
    *Piece = OCI_ONE_PIECE;
    *Indicator = &null;
    return OCI_CONTINUE;
}

} // namespace

// OCI calls this during execution for each value a RETURNING clause delivers, and writes the value
// to the buffer given here. Context is the TVariable that BindVariables registered. Execute turns
// the kept bytes into the variable's value afterwards.
sb4 TOracleQuery::ReturnedOut(void *Context, OCIBind *, ub4 Iteration, ub4 Index, void **Buffer, ub4 **Length,
                              ub1 *Piece, void **Indicator, ub2 **ReturnCode)
{
    auto &v = *static_cast<TVariable *>(Context);
    // The first value returned is kept; further rows of the same execution land in scratch space.
    static thread_local QByteArray scratch(int(ReturnedSize), '\0');
    static thread_local ub4 scratchLength = 0;
    static thread_local sb2 scratchIndicator = 0;
    static thread_local ub2 scratchCode = 0;
    const bool first = Iteration == 0 && Index == 0;
    v.ReturnedSet = v.ReturnedSet || first;
    if (first) {
        // A new buffer for each execution, so no bytes of an earlier result remain in it.
        v.Data = QByteArray(int(ReturnedSize), '\0');
        v.ReturnedLength = ReturnedSize;
    }
    // OCI takes the capacity from this variable and writes the real length back to it, so it must
    // be reset before every use.
    scratchLength = ReturnedSize;
    *Buffer = first ? v.Data.data() : scratch.data();
    *Length = first ? &v.ReturnedLength : &scratchLength;
    *Indicator = first ? &v.ReturnedIndicator : &scratchIndicator;
    *ReturnCode = first ? &v.ReturnedCode : &scratchCode;
    *Piece = OCI_ONE_PIECE;
    return OCI_CONTINUE;
}

// Builds the buffers for Rows rows of every variable and binds them by name. A first pass over the
// values finds the type and the element size that fit all rows, because one bind has one type and
// one size; a second pass fills the slots. OCI keeps the addresses of Data, Indicators and
// Lengths, so none of them may change before the statement has run.
void TOracleQuery::BindVariables(int Rows)
{
    const QStringList returned = ReturnedVariables(FSQL);
    for (const auto &variable : FVariables) {
        TVariable &v = *variable;
        v.Returned = returned.contains(v.Name);
        v.ReturnedSet = false;
        if (v.Returned) {
            // RETURNING INTO binds at execution time, through callbacks.
            const QByteArray placeholder = QByteArray(":") + v.Name.toUtf8();
            OCIBind *bind = nullptr;
            CheckStatement(Oci.OCIBindByName(FStatement, &bind, FSession.Err(),
                                             reinterpret_cast<const OraText *>(placeholder.constData()),
                                             sb4(placeholder.size()), nullptr, sb4(ReturnedSize), SQLT_CHR,
                                             nullptr, nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC));
            // OCI keeps the address of the variable for the callbacks. It stays valid when the
            // list grows, since each variable is a heap object of its own.
            CheckStatement(Oci.OCIBindDynamic(bind, FSession.Err(), &v, ReturnedIn, &v, ReturnedOut));
            continue;
        }
        v.Indicators.assign(size_t(Rows), 0);
        v.Lengths.clear();
        ub2 type = 0;
        int size = 0;
        if (v.Lob) {
            type = v.Type == otBLOB ? SQLT_BLOB : SQLT_CLOB;
            size = int(sizeof(void *));
            v.Data = QByteArray(size * Rows, '\0');
            // Every row gets the same locator, as a LOB variable has one value.
            void *handle = v.Lob->Handle();
            for (int r = 0; r < Rows; ++r)
                std::memcpy(v.Data.data() + qsizetype(r) * size, &handle, sizeof handle);
        } else {
            bool anyFraction = false;
            // Starts at 1 so that the element size is never zero, even when all values are NULL or
            // empty.
            int longest = 1;
            for (int r = 0; r < Rows; ++r) {
                const QVariant &value = v.At(r);
                if (value.isNull())
                    continue;
                // The test is on the type of the value: one double among the rows makes the whole
                // variable a floating-point bind.
                if (value.metaType().id() == QMetaType::Double)
                    anyFraction = true;
                if (v.Type != otInteger && v.Type != otFloat && v.Type != otDate)
                    longest = std::max(longest, int(TextBytes(value).size()));
            }
            switch (v.Type) {
            case otInteger:
                // A number with a fraction is never cut to an integer.
                type = anyFraction ? SQLT_FLT : SQLT_INT;
                size = 8;
                break;
            case otFloat:
                type = SQLT_FLT;
                size = 8;
                break;
            case otDate:
                type = SQLT_DAT;
                size = 7;
                break;
            case otString:
                // The longest value decides for all rows. With texts of 10 and 40000 bytes, both
                // are bound as long text in slots of 40004 bytes.
                if (longest <= MaxStringBind) {
                    type = SQLT_CHR;
                    size = longest;
                    v.Lengths.assign(size_t(Rows), 0);
                    break;
                }
                [[fallthrough]];
            case otLong:
            case otCLOB:
            case otNCLOB:
                type = SQLT_LVC;
                // Four bytes in front of the text hold its length, so Lengths stays empty for
                // these types.
                size = longest + 4;
                break;
            default:
                // The remaining types are bound as binary data with the same four-byte length
                // prefix.
                type = SQLT_LVB;
                size = longest + 4;
                break;
            }
            v.Data = QByteArray(qsizetype(size) * Rows, '\0');
            for (int r = 0; r < Rows; ++r) {
                const QVariant &value = v.At(r);
                char *slot = v.Data.data() + qsizetype(r) * size;
                if (value.isNull()) {
                    // The indicator alone makes the value NULL; the slot keeps its zeros.
                    v.Indicators[size_t(r)] = -1;
                    continue;
                }
                // A value that does not convert, such as a text that is no number or an invalid
                // date, raises an error before the statement runs, so no wrong value reaches the
                // server.
                bool ok = true;
                if (type == SQLT_INT) {
                    const qint64 number = value.toLongLong(&ok);
                    std::memcpy(slot, &number, 8);
                } else if (type == SQLT_FLT) {
                    const double number = value.toDouble(&ok);
                    std::memcpy(slot, &number, 8);
                } else if (type == SQLT_DAT) {
                    const QDateTime date = DateValue(value);
                    ok = date.isValid();
                    if (ok)
                        PutDate(slot, date);
                } else {
                    const QByteArray bytes = TextBytes(value);
                    if (type == SQLT_CHR) {
                        // The text is not terminated; its length goes to Lengths. The cast to ub2
                        // holds because this type is chosen only for up to 32767 bytes.
                        std::memcpy(slot, bytes.constData(), size_t(bytes.size()));
                        v.Lengths[size_t(r)] = ub2(bytes.size());
                    } else {
                        const sb4 length = sb4(bytes.size());
                        std::memcpy(slot, &length, 4);
                        std::memcpy(slot + 4, bytes.constData(), size_t(bytes.size()));
                    }
                }
                if (!ok)
                    throw EZelError(QStringLiteral("The value '%1' cannot be bound to :%2")
                                        .arg(value.toString(), v.Name));
            }
        }
        const QByteArray placeholder = QByteArray(":") + v.Name.toUtf8();
        OCIBind *bind = nullptr;
        CheckStatement(Oci.OCIBindByName(
            FStatement, &bind, FSession.Err(), reinterpret_cast<const OraText *>(placeholder.constData()),
            sb4(placeholder.size()), v.Data.data(), size, type, v.Indicators.data(),
            v.Lengths.empty() ? nullptr : v.Lengths.data(), nullptr, 0, nullptr, OCI_DEFAULT));
        // The form belongs to the bind handle, so it can be set only after the bind. Without it
        // the text would be converted to the database character set, and characters missing there
        // would be lost.
        if (v.Form == SQLCS_NCHAR) {
            ub1 form = SQLCS_NCHAR;
            CheckStatement(
                Oci.OCIAttrSet(bind, OCI_HTYPE_BIND, &form, 0, OCI_ATTR_CHARSET_FORM, FSession.Err()));
        }
    }
}

// --- Execution ---------------------------------------------------------------------------------

void TOracleQuery::Execute()
{
    Prepare();
    BindVariables(1);
    if (FStatementType == OCI_STMT_SELECT) {
        {
            // Zero iterations run the query without fetching: the column buffers do not exist yet,
            // and their sizes come from the description that follows.
            const TOracleSession::TCall call(FSession);
            CheckStatement(Oci.OCIStmtExecute(FSession.Service(), FStatement, FSession.Err(), 0, 0, nullptr,
                                              nullptr, OCI_DEFAULT));
        }
        Describe();
        DefineFields();
        // Cleared only when the buffers are ready, because Fetch returns at once while it is set.
        FExhausted = false;
        // The first block is fetched here, so the caller can test for the end or read the first
        // row without calling Next.
        Fetch();
        return;
    }
    {
        const TOracleSession::TCall call(FSession);
        // One iteration runs the statement once. OCI_DEFAULT does not commit, so the change stays
        // part of the open transaction.
        CheckStatement(Oci.OCIStmtExecute(FSession.Service(), FStatement, FSession.Err(), 1, 0, nullptr,
                                          nullptr, OCI_DEFAULT));
    }
    for (const auto &variable : FVariables) {
        TVariable &v = *variable;
        if (!v.Returned)
            continue;
        // The length is limited to the buffer, so the text is never read past its end.
        v.Value = !v.ReturnedSet || v.ReturnedIndicator == -1
                      ? QVariant()
                      : QVariant(QString::fromUtf8(v.Data.constData(),
                                                   qsizetype(std::min(v.ReturnedLength, ReturnedSize))));
    }
}

void TOracleQuery::ExecuteArray(int First, int Count)
{
    // Without rows nothing is prepared or sent.
    if (Count <= 0)
        return;
    Prepare();
    BindVariables(First + Count);
    const TOracleSession::TCall call(FSession);
    // OCI_BATCH_ERRORS lets the execution go on after a row fails and collects the errors, which
    // are read one by one below.
    const sword result = Oci.OCIStmtExecute(FSession.Service(), FStatement, FSession.Err(), ub4(Count),
                                            ub4(First), nullptr, nullptr, OCI_BATCH_ERRORS);
    if (result == OCI_SUCCESS)
        return;
    ub4 errors = 0;
    Oci.OCIAttrGet(FStatement, OCI_HTYPE_STMT, &errors, nullptr, OCI_ATTR_NUM_DML_ERRORS, FSession.Err());
    // No row errors means that the result concerns the statement as a whole, so it is checked like
    // that of any other call.
    if (errors == 0) {
        CheckStatement(result);
        return;
    }
    void *rowError = nullptr;
    CheckStatement(Oci.OCIHandleAlloc(FSession.Env(), &rowError, OCI_HTYPE_ERROR, 0, nullptr));
    // Looked at only between two reports. The array has already been executed by then, so ending
    // the loop ends the reporting and undoes no rows.
    bool goOn = true;
    for (ub4 i = 0; i < errors && goOn; ++i) {
        if (Oci.OCIParamGet(FSession.Err(), OCI_HTYPE_ERROR, FSession.Err(), &rowError, i) != OCI_SUCCESS)
            break;
        ub4 offset = 0;
        Oci.OCIAttrGet(rowError, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, FSession.Err());
        int code = 0;
        const QString text = OciErrorText(rowError, OCI_HTYPE_ERROR, &code);
        if (OnArrayError)
            OnArrayError(int(offset), code, text, goOn);
    }
    Oci.OCIHandleFree(rowError, OCI_HTYPE_ERROR);
}

// --- Result ------------------------------------------------------------------------------------

void TOracleQuery::DescribeFull()
{
    Prepare();
    BindVariables(1);
    // Describes the columns without running the query, so no rows are produced and no column
    // buffers are defined.
    CheckStatement(Oci.OCIStmtExecute(FSession.Service(), FStatement, FSession.Err(), 0, 0, nullptr, nullptr,
                                      OCI_DESCRIBE_ONLY));
    Describe();
    // There are no buffers to read, so the end flag makes the fields NULL and keeps Next from
    // fetching.
    FEof = true;
}

// Reads the column list of the executed or described statement into FFields. It clears the old
// list without freeing LOB descriptors, so it relies on Prepare having done that through
// FreeFields.
void TOracleQuery::Describe()
{
    FFields.clear();
    ub4 count = 0;
    CheckStatement(
        Oci.OCIAttrGet(FStatement, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, FSession.Err()));
    // OCI counts the columns from 1.
    for (ub4 i = 1; i <= count; ++i) {
        void *param = nullptr;
        CheckStatement(Oci.OCIParamGet(FStatement, OCI_HTYPE_STMT, FSession.Err(), &param, i));
        auto f = std::make_unique<TField>();
        OraText *name = nullptr;
        ub4 nameLength = 0;
        ub2 type = 0;
        ub2 size = 0;
        sb2 precision = 0;
        sb1 scale = 0;
        ub1 nullable = 1;
        ub2 charSize = 0;
        ub1 form = SQLCS_IMPLICIT;
        OCIError *err = FSession.Err();
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &precision, nullptr, OCI_ATTR_PRECISION, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &nullable, nullptr, OCI_ATTR_IS_NULL, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &charSize, nullptr, OCI_ATTR_CHAR_SIZE, err);
        Oci.OCIAttrGet(param, OCI_DTYPE_PARAM, &form, nullptr, OCI_ATTR_CHARSET_FORM, err);
        Oci.OCIDescriptorFree(param, OCI_DTYPE_PARAM);
        f->Name = QString::fromUtf8(reinterpret_cast<const char *>(name), qsizetype(nameLength));
        f->Described = type;
        f->Size = size;
        f->Precision = precision;
        f->Scale = scale;
        f->Nullable = nullable != 0;
        f->CharSize = charSize;
        f->Form = form;
        FFields.push_back(std::move(f));
    }
}

// Chooses for each column the form in which OCI delivers it, and gives OCI a buffer for a whole
// block of rows. Most types arrive as text, converted by the client; dates, LONG values and LOBs
// keep a form of their own, which FieldAsString decodes by Type.
void TOracleQuery::DefineFields()
{
    bool hasLong = false;
    for (const auto &f : FFields)
        hasLong = hasLong || f->Described == SQLT_LNG || f->Described == SQLT_LBI;
    FRowsPerFetch = std::max(1, ReadBuffer);
    // Each LONG column takes about 1 MB per row, so the block shrinks to 32 MB / 1 MB = 32 rows at
    // most. A ReadBuffer of 500 becomes 32, while one of 10 stays 10.
    if (hasLong)
        FRowsPerFetch = int(std::min<qint64>(FRowsPerFetch, std::max<qint64>(1, LongBufferBytes / LongSize)));
    const int rows = FRowsPerFetch;
    ub4 position = 0;
    for (const auto &field : FFields) {
        TField &f = *field;
        // Counted for every column, including those that are skipped below, since OCI defines by
        // position in the select list.
        ++position;
        switch (f.Described) {
        case SQLT_DAT:
            f.Type = SQLT_DAT;
            f.ElementSize = 7;
            break;
        case SQLT_LNG:
            f.Type = SQLT_LVC;
            f.ElementSize = LongSize + 4;
            break;
        case SQLT_LBI:
            f.Type = SQLT_LVB;
            f.ElementSize = LongSize + 4;
            break;
        case SQLT_CLOB:
        case SQLT_BLOB:
            f.Type = f.Described;
            f.ElementSize = int(sizeof(void *));
            break;
        case SQLT_BFILE:
        case SQLT_NTY:
        case SQLT_REF:
        case SQLT_RSET:
            // No buffer is defined for these, and FieldIsNull reports them as NULL.
            f.Type = 0;
            break;
        case SQLT_BIN:
            f.Type = SQLT_STR;
            // RAW bytes arrive as hexadecimal text: two digits per byte and the terminator, so
            // RAW(16) needs 33 bytes.
            f.ElementSize = 2 * std::max(f.Size, 1) + 1;
            break;
        case SQLT_CHR:
        case SQLT_AFC:
        case SQLT_AVC:
            f.Type = SQLT_STR;
            // Four bytes for each unit of the larger size, plus the terminator. A CharSize of 10
            // with a Size of 40 gives 4 * 40 + 1 = 161 bytes.
            f.ElementSize = 4 * std::max({f.CharSize, f.Size, 1}) + 1;
            break;
        default:
            // Numbers, timestamps, intervals and row ids as the server writes them.
            f.Type = SQLT_STR;
            f.ElementSize = std::max(f.Size, 200) + 1;
            break;
        }
        if (!f.Type)
            continue;
        f.Data = QByteArray(qsizetype(f.ElementSize) * rows, '\0');
        f.Indicators.assign(size_t(rows), 0);
        f.ReturnCodes.assign(size_t(rows), 0);
        // These types carry their length in the first four bytes of the element, so they get no
        // length array.
        const bool prefixed = f.Type == SQLT_LVC || f.Type == SQLT_LVB;
        if (!prefixed)
            f.Lengths.assign(size_t(rows), 0);
        if (f.Type == SQLT_CLOB || f.Type == SQLT_BLOB) {
            f.Lobs.assign(size_t(rows), nullptr);
            // Each row needs a locator of its own, because a fetch fills the locators of the whole
            // block at once.
            for (int r = 0; r < rows; ++r) {
                CheckStatement(
                    Oci.OCIDescriptorAlloc(FSession.Env(), &f.Lobs[size_t(r)], OCI_DTYPE_LOB, 0, nullptr));
                // For LOBs the buffer holds pointers to the descriptors. Lobs keeps the same
                // pointers so that they can be read and freed later.
                std::memcpy(f.Data.data() + qsizetype(r) * f.ElementSize, &f.Lobs[size_t(r)], sizeof(void *));
            }
        }
        OCIDefine *define = nullptr;
        // OCI writes to these addresses on every fetch, so the buffers must not be resized or
        // copied over until FreeFields drops them.
        CheckStatement(Oci.OCIDefineByPos(
            FStatement, &define, FSession.Err(), position, f.Data.data(), f.ElementSize, f.Type,
            f.Indicators.data(), prefixed ? nullptr : f.Lengths.data(), f.ReturnCodes.data(), OCI_DEFAULT));
    }
    FDefined = true;
}

// Replaces the block in the buffers with the next one and sets FRow to its first row. The values
// of the previous block are gone afterwards.
void TOracleQuery::Fetch()
{
    FRow = 0;
    FRowsInBuffer = 0;
    if (FExhausted) {
        FEof = true;
        return;
    }
    sword result = OCI_SUCCESS;
    {
        const TOracleSession::TCall call(FSession);
        result =
            Oci.OCIStmtFetch2(FStatement, FSession.Err(), ub4(FRowsPerFetch), OCI_FETCH_NEXT, 0, OCI_DEFAULT);
    }
    // OCI_NO_DATA can come together with the last rows, so it only rules out another fetch.
    // Whether there are rows to read is decided by the count below.
    if (result == OCI_NO_DATA)
        FExhausted = true;
    else
        CheckStatement(result);
    ub4 fetched = 0;
    Oci.OCIAttrGet(FStatement, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, FSession.Err());
    FRowsInBuffer = int(fetched);
    // A short block is the last one, which saves a call to the server. With 250 rows and blocks of
    // 100 the third fetch brings 50, and no fourth is sent; with exactly 200 rows a third fetch is
    // needed to find the end.
    if (FRowsInBuffer < FRowsPerFetch)
        FExhausted = true;
    for (const auto &f : FFields) {
        // Columns without a type have no return codes, hence the test of Type in the loop
        // condition.
        for (int r = 0; r < FRowsInBuffer && f->Type; ++r) {
            // A value cut to its buffer (ORA-01406) is refused rather than passed on short.
            if (f->ReturnCodes[size_t(r)] == 1406)
                throw EZelError(
                    QStringLiteral("The value of column %1 is longer than %2 bytes and cannot be read")
                        .arg(f->Name)
                        .arg(f->ElementSize));
        }
    }
    FEof = FRowsInBuffer == 0;
}

void TOracleQuery::Next()
{
    if (FEof)
        return;
    // Within the block only the index moves; the server is asked again when the block is used up.
    if (++FRow < FRowsInBuffer)
        return;
    Fetch();
}

QString TOracleQuery::FieldName(int Index) const
{
    return FFields.at(size_t(Index))->Name;
}

// Turns the type codes of a column description into the codes used elsewhere for timestamps,
// intervals and row ids, and tells national CLOBs from others by their character set form. Other
// codes pass through as described.
int TOracleQuery::FieldDBType(int Index) const
{
    const TField &f = *FFields.at(size_t(Index));
    switch (f.Described) {
    case DescribedTimestamp:
        return SQLT_TIMESTAMP;
    case DescribedTimestampTz:
        return SQLT_TIMESTAMP_TZ;
    case DescribedIntervalYm:
        return SQLT_INTERVAL_YM;
    case DescribedIntervalDs:
        return SQLT_INTERVAL_DS;
    case DescribedTimestampLtz:
        return SQLT_TIMESTAMP_LTZ;
    case DescribedUrowid:
        return SQLT_RDD;
    case SQLT_CLOB:
        return f.Form == SQLCS_NCHAR ? int(otNCLOB) : int(SQLT_CLOB);
    default:
        return f.Described;
    }
}

int TOracleQuery::FieldCharSize(int Index) const
{
    return FFields.at(size_t(Index))->CharSize;
}

int TOracleQuery::FieldSize(int Index) const
{
    return FFields.at(size_t(Index))->Size;
}

int TOracleQuery::FieldPrecision(int Index) const
{
    return FFields.at(size_t(Index))->Precision;
}

int TOracleQuery::FieldScale(int Index) const
{
    return FFields.at(size_t(Index))->Scale;
}

bool TOracleQuery::FieldOptional(int Index) const
{
    return FFields.at(size_t(Index))->Nullable;
}

bool TOracleQuery::FieldIsNull(int Index) const
{
    const TField &f = *FFields.at(size_t(Index));
    // The order matters: at the end there is no current row, and a column without a type has no
    // indicators, so at() would throw.
    return FEof || !f.Type || f.Indicators.at(size_t(FRow)) == -1;
}

// Decodes the element of the current row according to the type DefineFields chose. NULL gives an
// empty string, so a caller who must tell NULL from empty text has to ask FieldIsNull.
QString TOracleQuery::FieldAsString(int Index) const
{
    const TField &f = *FFields.at(size_t(Index));
    if (FieldIsNull(Index))
        return QString();
    const char *slot = f.Data.constData() + qsizetype(FRow) * f.ElementSize;
    switch (f.Type) {
    case SQLT_DAT:
        return OracleDateText(reinterpret_cast<const uchar *>(slot));
    case SQLT_LVC:
    case SQLT_LVB: {
        sb4 length = 0;
        std::memcpy(&length, slot, 4);
        // The stored length is kept between zero and the room behind the prefix, so the copy stays
        // within the element.
        const QByteArray bytes(slot + 4, std::clamp<sb4>(length, 0, f.ElementSize - 4));
        return f.Type == SQLT_LVC ? QString::fromUtf8(bytes) : Hex(bytes);
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
        // The buffer holds only the locator. The content is read from the server on each call,
        // which needs the session to be connected.
        auto *lob = static_cast<OCILobLocator *>(f.Lobs.at(size_t(FRow)));
        oraub8 length = 0;
        // The length is in characters for a CLOB and in bytes for a BLOB.
        FSession.Check(Oci.OCILobGetLength2(FSession.Service(), FSession.Err(), lob, &length));
        if (length == 0)
            return QString();
        const bool text = f.Type == SQLT_CLOB;
        // A character of the client character set takes up to four bytes.
        QByteArray bytes(qsizetype(text ? length * 4 : length), '\0');
        // For text the character count sets the amount and the byte count is zero on the way in;
        // for binary data it is the other way round.
        oraub8 byteAmount = text ? 0 : length;
        oraub8 charAmount = text ? length : 0;
        FSession.Check(Oci.OCILobRead2(FSession.Service(), FSession.Err(), lob, &byteAmount, &charAmount, 1,
                                       bytes.data(), oraub8(bytes.size()), OCI_ONE_PIECE, nullptr, nullptr, 0,
                                       f.Form));
        // The call leaves the number of bytes read in byteAmount. Ten ASCII characters get a
        // buffer of 40 bytes, of which 10 remain.
        bytes.truncate(qsizetype(byteAmount));
        return text ? QString::fromUtf8(bytes) : Hex(bytes);
    }
    default:
        // Null-terminated text.
        return QString::fromUtf8(slot, qsizetype(qstrnlen(slot, size_t(f.ElementSize))));
    }
}

// Goes through the text form, so it works for number columns and for text that holds an integer.
// NULL and blank text give 0, while a text such as "12.5" is an error and is not rounded.
qint64 TOracleQuery::FieldAsInteger(int Index) const
{
    bool ok = false;
    const QString text = FieldAsString(Index).trimmed();
    const qint64 value = text.toLongLong(&ok);
    if (!ok && !text.isEmpty())
        throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace ferrolin
