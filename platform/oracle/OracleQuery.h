#pragma once

// One SQL statement on an Oracle session: its text, its declared variables (":NAME" in the text)
// with their values, execution once or over arrays of values, and for a query the result read
// forward in blocks of ReadBuffer rows, every value available as text.
//
// The statement is parsed once and kept while its text and the session's logon stay the same.

#include "platform/oracle/OciTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

class TOracleSession;
class TLOBLocator;

// Variable types, as Oracle numbers its external types.
enum TOracleVariableType : int
{
    otInteger = 3,
    otFloat = 4,
    otString = 5,
    otLong = 8,
    otDate = 12,
    otLongRaw = 24,
    otCLOB = 112,
    otBLOB = 113,
    // How the client reports a CLOB variable of the national character set.
    otNCLOB = -112
};

class TOracleQuery
{
public:
    explicit TOracleQuery(TOracleSession &Session);
    ~TOracleQuery();
    TOracleQuery(const TOracleQuery &) = delete;
    TOracleQuery &operator=(const TOracleQuery &) = delete;

    const QString &SQL() const { return FSQL; }
    // A new text closes the result and forgets the parsed statement.
    void SetSQL(const QString &Text);
    // Rows fetched from the server per request.
    int ReadBuffer = 1;
    // Keep the parsed statement between executions (it always is; kept for the writers' settings).
    bool Optimize = false;

    // --- Variables ---------------------------------------------------------------------------
    void DeleteVariables();
    // Every value back to null.
    void ClearVariables();
    void DeclareVariable(const QString &Name, int Type);
    // Form 2 binds the variable in the national character set.
    void DeclareVariableCharSet(const QString &Name, int Form, int CharsetId);
    int VariableCount() const { return int(FVariables.size()); }
    QString VariableName(int Index) const;
    int VariableType(int Index) const;
    // After an execution, a variable of the statement's RETURNING ... INTO clause holds the value
    // returned (the first row's; null when no row was returned).
    QVariant GetVariable(int Index) const;
    bool VariableReturned(int Index) const;
    // A null QVariant is SQL NULL. Dates take a QDateTime or QDate, numbers a number, text a string.
    void SetVariable(int Index, const QVariant &Value);
    void SetVariable(const QString &Name, const QVariant &Value);
    // One value per row of an array execution.
    void SetVariable(int Index, const QVariantList &Values);
    // Binds a LOB locator (the query does not own it; it must live until the execution).
    void SetComplexVariable(const QString &Name, TLOBLocator *Lob);

    // --- Execution ---------------------------------------------------------------------------
    // Runs the statement once; a query's first rows are fetched. EOracleError with the server's
    // message, EZelError when the session is not logged on or a variable is missing.
    void Execute();
    // Runs the statement for Count rows of the array values from row First. A row that fails is
    // reported through OnArrayError with its index in the arrays, the Oracle error number and the
    // message; the other rows are executed all the same unless the handler clears Continue. A failure
    // of the whole execution raises EOracleError.
    void ExecuteArray(int First, int Count);
    std::function<void(int Index, int ErrorCode, const QString &Message, bool &Continue)> OnArrayError;

    // --- Result ------------------------------------------------------------------------------
    // Describes the query's columns without running it.
    void DescribeFull();
    int FieldCount() const { return int(FFields.size()); }
    QString FieldName(int Index) const;
    // The column's type as the client numbers it (187 timestamp, -112 national CLOB, ...).
    int FieldDBType(int Index) const;
    int FieldCharSize(int Index) const;
    int FieldSize(int Index) const;
    int FieldPrecision(int Index) const;
    int FieldScale(int Index) const;
    bool FieldOptional(int Index) const;
    bool Eof() const { return FEof; }
    void Next();
    bool FieldIsNull(int Index) const;
    // The value as text: numbers as the server writes them, dates "YYYY-MM-DD HH:NN:SS", binary
    // values in hexadecimal digits; empty for null.
    QString FieldAsString(int Index) const;
    qint64 FieldAsInteger(int Index) const;
    // Closes the result and releases the statement.
    void Close();

private:
    struct TVariable;
    struct TField;

    static oci::sb4 ReturnedOut(void *Context, oci::OCIBind *Bind, oci::ub4 Iteration, oci::ub4 Index,
                                void **Buffer, oci::ub4 **Length, oci::ub1 *Piece, void **Indicator,
                                oci::ub2 **ReturnCode);
    void Prepare();
    bool StatementValid() const;
    TVariable &Variable(const QString &Name);
    void BindVariables(int Rows);
    void Describe();
    void DefineFields();
    void Fetch();
    void CheckStatement(oci::sword Result);
    void FreeFields();
    void ReleaseStatement();

    TOracleSession &FSession;
    QString FSQL;
    oci::OCIStmt *FStatement = nullptr;
    quint64 FGeneration = 0;
    oci::ub2 FStatementType = 0;
    std::vector<std::unique_ptr<TVariable>> FVariables;
    std::vector<std::unique_ptr<TField>> FFields;
    bool FDefined = false;
    bool FEof = true;
    bool FExhausted = true;
    int FRow = 0;
    int FRowsInBuffer = 0;
    int FRowsPerFetch = 1;
};

} // namespace ferrolin
