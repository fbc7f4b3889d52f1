// The native database sources: MariaDB/MySQL (dsMySql), PostgreSQL (dsPostgreSQL), Firebird
// (dsInterbase), SQLite (dsSqLite) and SQL Server Compact Edition (dsSqlServerCE, which has no
// client here and fails to connect with "not available on this platform"). One family: they share
// the connection client and the routine ReadUniDAC, which reads one table or the select statement
// forward only, streaming its rows (PostgreSQL in single-row mode, MariaDB unbuffered, SQLite
// step by step, Firebird by fetch), every value as text with its null flag.

#include "reader/SourceKind.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin {

namespace {

// The family's client: the connection settings and, while a read needs it, the connection.
class TUniDacClient : public TSourceClient
{
public:
    void Close() override { Connection.reset(); }

    // Connects as Settings says, unless connected.
    TDbConnection &Db()
    {
        if (!Connection)
            Connection = OpenUniConnection(Settings);
        return *Connection;
    }

    TUniConnection Settings;
    std::unique_ptr<TDbConnection> Connection;
};

bool ConnectUniDAC(TSourceReader &Reader, QString &Error)
{
    TUniDacClient &Client = Reader.Client<TUniDacClient>();
    Client.Close();
    SetupUniConnection(Reader.Connection(), Client.Settings);
    try {
        Client.Db();
    } catch (const EZelError &E) {
        Error = E.message();
        return false;
    }
    return true;
}

// The name of the column's field class as the editor shows it.
QString FieldClassName(const TDbColumn &Column, bool Unicode)
{
    switch (Column.Class) {
    case TDbValueClass::Integer:
        return QStringLiteral("INTEGER");
    case TDbValueClass::LargeInt:
        return QStringLiteral("LARGEINT");
    case TDbValueClass::Float:
        return QStringLiteral("FLOAT");
    case TDbValueClass::Numeric:
        return QStringLiteral("FMTBCD");
    case TDbValueClass::Boolean:
        return QStringLiteral("BOOLEAN");
    case TDbValueClass::Memo:
        return Unicode ? QStringLiteral("WIDEMEMO") : QStringLiteral("MEMO");
    case TDbValueClass::Blob:
        return QStringLiteral("BLOB");
    case TDbValueClass::Date:
        return QStringLiteral("DATE");
    case TDbValueClass::Time:
        return QStringLiteral("TIME");
    case TDbValueClass::DateTime:
        return QStringLiteral("DATETIME");
    case TDbValueClass::Text:
    case TDbValueClass::Other:
        break;
    }
    return Unicode ? QStringLiteral("WIDESTRING") : QStringLiteral("STRING");
}

void ReadUniDAC(TSourceReader &Reader)
{
    TUniDacClient &Client = Reader.Client<TUniDacClient>();
    TReaderConnection &C = Reader.Connection();
    Reader.ResetCounters();
    Reader.SetFirstRecordInFile();
    if (C.ConnectionType == dsInterbase || C.ConnectionType == dsSqLite || C.ConnectionType == dsSqlServerCE)
        Reader.LogInformation(QStringLiteral("Database: ") + C.DataBase);
    TDbConnection &Db = Client.Db();
    Db.SetCommandTimeout(C.TimeOut);
    TStatusInfo &Status = Reader.StatusInfo();
    Status.Max = 0;
    if (Reader.CountNumberOfRecords()) {
        const QString Count = Reader.BuildCountStatement();
        try {
            std::unique_ptr<TDbQuery> Q = Db.Query(Count);
            Status.Max = Q->Next() ? Q->Text(0).toInt() : 0;
            Reader.LogRecordCount(Status.Max);
        } catch (const EZelError &E) {
            Reader.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: ") +
                              Count);
            Reader.LogError(E.message());
            Status.Max = 0;
        }
    }
    const QString Select = Reader.BuildSelectStatement();
    std::unique_ptr<TDbQuery> Q;
    try {
        Q = Db.Query(Select);
    } catch (const EDbError &E) {
        Reader.LogWarning(Select);
        Reader.LogError(E.message());
        Reader.ResetArrays();
        Reader.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    const int N = Q->ColumnCount();
    Reader.SetArraysLength(N);
    TTrValues &Row = Reader.Row();
    TODBCFieldDescs &Descs = Reader.FieldDescs();
    for (int I = 0; I < N; ++I) {
        const TDbColumn &Column = Q->Columns()[size_t(I)];
        Row[size_t(I)].FieldID = I;
        Reader.SetColumnName(I, Column.Name);
        TODBCFieldDesc &D = Descs[size_t(I)];
        D.FieldNo = I + 1;
        D.DataType = FieldClassName(Column, C.UseUnicode);
        D.Length = Column.Size;
        D.Precision = Column.Precision;
        D.Scale = Column.Scale;
    }
    while (Q->Next()) {
        for (int I = 0; I < N; ++I) {
            TTrValue &V = Row[size_t(I)];
            V.ValueIsNull = Q->IsNull(I);
            V.StrValue = Q->Text(I);
        }
        Reader.ProcessRecord();
        Status.Position = Reader.CurRecNo();
        if (Reader.Aborted())
            break;
        if (!C.ReadAllData && quint32(Reader.CurRecNo()) >= C.NoOfRecordsToRead) {
            Reader.LogReadFirst(C.NoOfRecordsToRead);
            break;
        }
    }
    // The next table connects again.
    Q.reset();
    Client.Close();
}

TSourceKind UniDacKind(TDataSourceType Type, TSourcePlace Place)
{
    TSourceKind Entry;
    Entry.Kind = Type;
    Entry.Drive = TSourceDrive::Tables;
    Entry.Place = Place;
    Entry.Connect = &ConnectUniDAC;
    Entry.Read = &ReadUniDAC;
    return Entry;
}

} // namespace

const TSourceKind &MySqlSourceKind()
{
    static const TSourceKind Kind = UniDacKind(dsMySql, TSourcePlace::Server);
    return Kind;
}

const TSourceKind &PostgreSqlSourceKind()
{
    static const TSourceKind Kind = UniDacKind(dsPostgreSQL, TSourcePlace::Server);
    return Kind;
}

const TSourceKind &InterbaseSourceKind()
{
    static const TSourceKind Kind = UniDacKind(dsInterbase, TSourcePlace::SourceFile);
    return Kind;
}

const TSourceKind &SqLiteSourceKind()
{
    static const TSourceKind Kind = UniDacKind(dsSqLite, TSourcePlace::SourceFile);
    return Kind;
}

const TSourceKind &SqlServerCESourceKind()
{
    static const TSourceKind Kind = UniDacKind(dsSqlServerCE, TSourcePlace::SourceFile);
    return Kind;
}

} // namespace ferrolin
