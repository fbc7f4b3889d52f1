#pragma once

// A command of our ADO stand-in: a statement with named parameters (":name" markers), prepared and
// executed on an open connection. The markers become "?" for ODBC, and the position map says which
// parameter each "?" takes, so a name used twice is bound twice and the order of the names in the
// text does not matter. Markers inside texts, quoted names and comments of the provider's dialect,
// and "::" casts, stay text.

#include "platform/ado/AdoConnection.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ferrolin {

// The parameter data types the writers set (others take the type of the value they are given).
enum class TAdoDataType
{
    Unknown,
    WideString,
    DateTime,
    Float,
    Integer,
    Blob
};

struct TAdoParameter
{
    QString Name;
    TAdoDataType DataType = TAdoDataType::Unknown;
    bool IsNull = true;
    QString Text;
    double Float = 0;
    qint32 Integer = 0;
    // Year, month, day, hour, minute, second, milliseconds.
    int DateTime[7] = {};
    QByteArray Bytes;

    void SetNull() { IsNull = true; }
    void SetText(const QString &Value);
    void SetFloat(double Value);
    void SetInteger(qint32 Value);
    void SetDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Milliseconds);
    // Binary content: never NULL, an empty value is an empty blob.
    void SetBlob(const QByteArray &Value);
    // The value as the failure report shows it.
    QString ValueText() const;
};

// The "?" form of Text, its ":name" markers in the dialect (FindSqlMarkers) made "?", and, for
// every such "?" in order, the index of its name in Names (the distinct names, as written, in the
// order they first occur). A "?" of Text goes to the driver as it stands.
void ParseNamedParameters(const QString &Text, TSqlSyntax Syntax, QString &OdbcText, QStringList &Names,
                          std::vector<int> &Positions);

class TAdoCommand
{
public:
    explicit TAdoCommand(TAdoConnection &Connection)
        : FConnection(Connection)
    {}
    TAdoCommand(const TAdoCommand &) = delete;
    TAdoCommand &operator=(const TAdoCommand &) = delete;
    ~TAdoCommand() { Unprepare(); }

    // With ParamCheck the markers are parsed into Parameters; without it the text goes to the
    // driver unchanged, colons included.
    void SetCommandText(const QString &Text, bool ParamCheck = true);
    const QString &CommandText() const { return FCommandText; }
    const QString &OdbcText() const { return FOdbcText; }
    const std::vector<int> &PositionMap() const { return FPositions; }
    // The parameter of that name, null when the text has none.
    TAdoParameter *ParamByName(const QString &Name);

    std::vector<TAdoParameter> Parameters;
    qint32 CommandTimeout = 0;

    bool Prepare(QString &Error);
    bool Prepared() const { return FStmt != nullptr; }
    void Unprepare();
    // Binds every parameter and executes, without a result set.
    bool Execute(QString &Error);
    // Executes and takes the first column of the first row as an integer (0 without a row).
    bool ExecuteScalar(qint64 &Value, QString &Error);

private:
    bool BindAndExecute(QString &Error);

    struct TBound
    {
        QByteArray Data;
        SQLLEN Indicator = 0;
    };

    TAdoConnection &FConnection;
    QString FCommandText;
    QString FOdbcText;
    std::vector<int> FPositions;
    std::vector<TBound> FBound;
    SQLHSTMT FStmt = nullptr;
};

} // namespace ferrolin
