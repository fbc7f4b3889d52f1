#pragma once

// The description of one discovered column of a result or one parameter of a stored procedure, as the
// ODBC operations fill it, the ODBC cursor fetches into it, and the reader, the writers and the dialogs
// pass it around.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace ferrolin {

// The cursor's converter of one column: the 0-based column index in, the value as text out.
using TGetData = std::function<void(qint32 Column, QString &Value)>;

struct TODBCFieldDesc
{
    // 1-based column or parameter number, as given to SQLBindCol and SQLGetData.
    qint32 FieldNo = 0;
    bool PK = false;
    bool Key = false;
    // True unless the driver reports the column as SQL_NULLABLE.
    bool Mandatory = false;
    QString FieldName;
    // Type name as the driver reports it, upper-cased.
    QString DataType;
    QString MappingType;
    QString Expression;
    QString Default;
    QString Remark;
    // First the SQL type the driver reports; after description the C type the value is fetched as.
    qint16 ODBCDataType = 0;
    qint16 ValueType = 0;
    qint16 ParamType = 0;
    qint32 Length = 0;
    qint32 Precision = 0;
    qint32 Scale = 0;
    // Bytes of the fetch buffer of one value; 0 when the value is fetched in pieces and never bound.
    qintptr Size = 0;
    // Length or indicator of the last fetched value; -1 (SQL_NULL_DATA) is NULL whatever StrValue holds.
    qintptr BufferLength = 0;
    QString StrValue;
    // Fetch buffer of this column when rows are fetched one at a time.
    QByteArray Value;
    qint32 FieldOffset = 0;
    TGetData GetData;

    bool IsNull() const { return BufferLength == -1; }
};

// Index 0 is column 1.
using TODBCFieldDescs = std::vector<TODBCFieldDesc>;

// Mandatory as the nullability report gives it: only SQL_NULLABLE (1) leaves the column optional.
inline bool MandatoryFromNullable(qint32 Nullable)
{
    return Nullable != 1;
}

} // namespace ferrolin
