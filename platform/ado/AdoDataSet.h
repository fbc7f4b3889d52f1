#pragma once

// A forward-only, read-only data set of our ADO stand-in: a command text run on an open
// connection, its field definitions, and the current row's values as text with null flags (the
// texts the ODBC layer gives: dates as "YYYY-MM-DD HH:NN:SS.ZZZ", numbers in the general format).

#include "foundation/ZelODBCFieldDesc.h"
#include "platform/ado/AdoConnection.h"

#include <QString>

#include <vector>

namespace ferrolin {

// One field definition as the data-access layer reports it.
struct TAdoFieldDef
{
    QString Name;
    // The field class's name without its first letter and without "Field", upper-cased:
    // "WIDESTRING", "STRING", "INTEGER", "BCD", "FLOAT", "DATETIME", "BLOB", ...
    QString ClassName;
    // Characters or bytes of text and binary fields; the number of decimals of BCD fields; 0 else.
    qint32 Size = 0;
    // Digits of BCD fields; 0 else.
    qint32 Precision = 0;
    bool Required = false;
};

// The field class name of a column of SQL type SqlType (BCD above 18 digits is "FMTBCD").
QString AdoFieldClassName(qint16 SqlType, qint32 Precision);

class TAdoDataSet
{
public:
    explicit TAdoDataSet(TAdoConnection &Connection)
        : FConnection(Connection)
    {}
    TAdoDataSet(const TAdoDataSet &) = delete;
    TAdoDataSet &operator=(const TAdoDataSet &) = delete;
    ~TAdoDataSet() { Close(); }

    QString CommandText;
    // Seconds; 0 for no limit.
    qint32 CommandTimeout = 0;

    // Runs CommandText and moves to the first row; false with Error when the statement fails.
    bool Open(QString &Error);
    void Close();
    bool Active() const { return FStmt != nullptr; }
    // No current row: the result is empty or read through.
    bool Eof() const { return FEof; }
    // Moves to the next row; a fetch that fails raises EZelError with the driver's diagnostics.
    void Next();

    const std::vector<TAdoFieldDef> &FieldDefs() const { return FFieldDefs; }
    bool IsNull(qsizetype Field) const { return FFields[size_t(Field)].IsNull(); }
    const QString &AsString(qsizetype Field) const { return FFields[size_t(Field)].StrValue; }

private:
    TAdoConnection &FConnection;
    SQLHSTMT FStmt = nullptr;
    TODBCFieldDescs FFields;
    std::vector<TAdoFieldDef> FFieldDefs;
    bool FEof = true;
};

} // namespace ferrolin
