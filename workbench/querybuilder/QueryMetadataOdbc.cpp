// The query builder's metadata of the ODBC kinds, through the driver's catalogue functions on a
// connection of its own; the query runs on the workbench's connection.
#include "workbench/querybuilder/QueryMetadataUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"
#include "odbc/ODBCUnCatalogue.h"
#include "odbc/ODBCUnStatements.h"
#include "platform/ado/AdoConnection.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// A null value and a failed read both become an empty text. The bytes are UTF-16, two to a unit,
// hence the halved size; the text is cut at the first zero character, so a terminator or padding
// after it does not get into names.
QString wideText(const TPiecewiseRead &Read)
{
    if (Read.IsNull() || !OdbcSucceeded(Read.Result))
        return QString();
    return FromSqlW(reinterpret_cast<const SQLWCHAR *>(Read.Bytes.constData()), Read.Bytes.size() / 2)
        .section(QChar(0), 0, 0);
}

// A statement handle of the connection, freed when it goes.
class TOdbcStatement
{
public:
    explicit TOdbcStatement(SQLHDBC Dbc)
    {
        if (!OdbcSucceeded(Odbc.SQLAllocHandle(SQL_HANDLE_STMT, Dbc, &Stmt)))
            throw EZelError(OdbcFailureText("The driver could not make a statement:", Dbc, SQL_HANDLE_DBC));
    }
    ~TOdbcStatement()
    {
        if (Stmt)
            Odbc.SQLFreeHandle(SQL_HANDLE_STMT, Stmt);
    }
    // A copy would free the same statement handle a second time.
    TOdbcStatement(const TOdbcStatement &) = delete;
    TOdbcStatement &operator=(const TOdbcStatement &) = delete;

    // The rows of a catalogue result: the listed columns (from 1) as text.
    std::vector<QStringList> Rows(std::initializer_list<SQLUSMALLINT> Columns)
    {
        std::vector<QStringList> rows;
        for (;;) {
            const SQLRETURN fetched = Odbc.SQLFetch(Stmt);
            // The end of the rows and a failed fetch both stop the loop, and the rows read until
            // then are returned.
            if (!OdbcSucceeded(fetched))
                break;
            QStringList row;
            // ODBC lets a driver insist that columns are read in ascending order, so list them
            // that way. The result is indexed by place in the list, not by column number: with {2,
            // 3, 4}, row[0] is column 2.
            for (const SQLUSMALLINT c : Columns)
                row << wideText(OdbcReadPieces(Stmt, c, SQL_C_WCHAR));
            rows.push_back(row);
        }
        return rows;
    }

    SQLHSTMT Stmt = nullptr;
};

// Catalogue functions take a null pointer as no restriction, so an empty name must not be passed
// as an empty string. The pointer returned leads into Buffer, which must stay alive and unchanged
// until the ODBC call is over.
SQLWCHAR *nameOrNull(const QString &Name, std::vector<SQLWCHAR> &Buffer)
{
    if (Name.isEmpty())
        return nullptr;
    Buffer.assign(reinterpret_cast<const SQLWCHAR *>(Name.utf16()),
                  reinterpret_cast<const SQLWCHAR *>(Name.utf16()) + Name.size());
    Buffer.push_back(0);
    return Buffer.data();
}

// Holds two connections to the same source: FSession, on which queries run, and the handles FEnv
// and FDbc, on which the catalogue is read. Connect must come first, since every catalogue method
// goes through Dbc(), which throws without a handle.
class TOdbcMetadataProvider : public TQueryMetadataProvider
{
public:
    explicit TOdbcMetadataProvider(const TReaderConnection &C)
        : FConnection(C)
        , FSession(std::make_unique<TSqlConnection>(C))
    {}
    // Virtual calls in a destructor do not reach derived classes; the qualified name makes plain
    // which Disconnect runs.
    ~TOdbcMetadataProvider() override { TOdbcMetadataProvider::Disconnect(); }

    void Connect() override
    {
        // Each connection is opened only if it is not open yet, so after a failure of the second
        // one a new Connect can go on from there.
        if (!FSession->Connected())
            FSession->Connect();
        if (FDbc)
            return;
        QString source = FConnection.Logon.Server;
        QString user = FConnection.Logon.UserName;
        QString password = FConnection.Logon.Password;
        QString error;
        // An OLE DB logon is translated to an ODBC one, and fails if it cannot be. A plain ODBC
        // logon is used as it stands. For the other kinds a whole connection string is built, and
        // no separate user or password is passed with it.
        if (FConnection.ConnectionType == dsOleDb) {
            TOdbcLogon logon;
            if (!OleDbToOdbcLogon(FConnection.Logon.Server, logon, error))
                throw EZelError(error);
            // A full connection string takes precedence over a data source name.
            source = logon.ConnectionString.isEmpty() ? logon.Dsn : logon.ConnectionString;
            user = logon.UserName;
            password = logon.Password;
        } else if (FConnection.ConnectionType != dsODBC) {
            source = ReaderOdbcConnectionString(FConnection);
            user.clear();
            password.clear();
        }
        if (!OdbcConnect(FEnv, FDbc, source, user, password, error)) {
            // A failed attempt may leave handles allocated, so they are released before the error
            // goes out. The driver's message can quote the connection string, hence the masking.
            OdbcDisconnect(FEnv, FDbc);
            throw EZelError(MaskConnectionPasswords(error));
        }
    }
    void Disconnect() override
    {
        // The environment handle may exist without a connection, so either one is reason enough to
        // clean up.
        if (FDbc || FEnv)
            OdbcDisconnect(FEnv, FDbc);
        FSession->Disconnect();
    }
    bool Connected() const override { return FDbc != nullptr && FSession->Connected(); }
    TSqlConnection &Session() override { return *FSession; }

    std::vector<TQbObject> Objects() override
    {
        TOdbcStatement s(Dbc());
        // SQL Server's drivers report synonyms as "SYNONYM", DB2's as "ALIAS".
        static const QString types = QStringLiteral("TABLE,VIEW,SYNONYM,ALIAS");
        std::vector<SQLWCHAR> typeBuffer;
        if (!OdbcSucceeded(Odbc.SQLTablesW(s.Stmt, nullptr, 0, nullptr, 0, nullptr, 0,
                                           nameOrNull(types, typeBuffer), SQL_NTS)))
            throw EZelError(
                OdbcFailureText("The list of tables could not be read:", s.Stmt, SQL_HANDLE_STMT));
        std::vector<TQbObject> objects;
        std::vector<TQbObject> synonyms;
        // Columns 2, 3 and 4 of an SQLTables result are schema, name and type.
        for (const QStringList &row : s.Rows({2, 3, 4})) {
            const QString type = row[2].trimmed().toUpper();
            // The flags after the name in TQbObject are view, procedure and synonym, in that
            // order. Synonyms are kept aside so that they can follow the procedures.
            if (type == QLatin1String("SYNONYM") || type == QLatin1String("ALIAS"))
                synonyms.push_back(TQbObject{row[0], row[1], false, false, true});
            else
                objects.push_back(TQbObject{row[0], row[1], type.contains(QLatin1String("VIEW"))});
        }
        const auto byName = [](const TQbObject &A, const TQbObject &B) {
            // Compares the schema first and then the name, so the objects of one schema stay
            // together.
            return std::pair(A.Schema, A.Name) < std::pair(B.Schema, B.Name);
        };
        std::sort(objects.begin(), objects.end(), byName);
        std::sort(synonyms.begin(), synonyms.end(), byName);
        // A driver without procedures has none; SQL Server names each with its number after ";".
        TOdbcStatement procedures(Dbc());
        if (OdbcSucceeded(Odbc.SQLProceduresW(procedures.Stmt, nullptr, 0, nullptr, 0, nullptr, 0))) {
            static const QRegularExpression number(QStringLiteral(";\\d+$"));
            // Takes the number off the end: "GetOrders;1" becomes "GetOrders". The row is const
            // and remove works in place, hence the copy.
            for (const QStringList &row : procedures.Rows({2, 3}))
                objects.push_back(TQbObject{row[0], QString(row[1]).remove(number), false, true});
        }
        // The final order is tables and views sorted together, procedures as the driver lists
        // them, then the sorted synonyms.
        objects.insert(objects.end(), synonyms.begin(), synonyms.end());
        return objects;
    }

    QStringList Columns(const QString &Schema, const QString &Name) override
    {
        TOdbcStatement s(Dbc());
        std::vector<SQLWCHAR> schema;
        std::vector<SQLWCHAR> name;
        if (!OdbcSucceeded(Odbc.SQLColumnsW(s.Stmt, nullptr, 0, nameOrNull(Schema, schema), SQL_NTS,
                                            nameOrNull(Name, name), SQL_NTS, nullptr, 0)))
            throw EZelError(OdbcFailureText("The columns could not be read:", s.Stmt, SQL_HANDLE_STMT));
        QStringList columns;
        // Column 4 of an SQLColumns result is the column's name.
        for (const QStringList &row : s.Rows({4}))
            columns << row[0];
        // The procedure lookup runs only when nothing was found, so a table takes precedence over
        // a procedure of the same name.
        if (!columns.isEmpty())
            return columns;
        // A name without table columns may be a procedure's: the columns of the rows it returns.
        TOdbcStatement p(Dbc());
        if (OdbcSucceeded(Odbc.SQLProcedureColumnsW(p.Stmt, nullptr, 0, nameOrNull(Schema, schema), SQL_NTS,
                                                    nameOrNull(Name, name), SQL_NTS, nullptr, 0)))
            for (const QStringList &row : p.Rows({4, 5}))
                if (row[1].toInt() == SQL_RESULT_COL)
                    columns << row[0];
        return columns;
    }

    std::vector<TQbForeignKey> ForeignKeys(const QString &Schema, const QString &Name) override
    {
        std::vector<TQbForeignKey> keys;
        // The keys of the table, then those that refer to it; a driver without them has none.
        for (const bool outgoing : {true, false}) {
            // A new statement for each direction, as the first result's cursor would still be
            // open.
            TOdbcStatement s(Dbc());
            std::vector<SQLWCHAR> schema;
            std::vector<SQLWCHAR> name;
            // Both directions use these two pointers, so the buffers are declared inside the loop
            // and live until the rows have been read.
            SQLWCHAR *schemaArg = nameOrNull(Schema, schema);
            SQLWCHAR *nameArg = nameOrNull(Name, name);
            // A null schema goes with length 0, and a given one is zero-terminated.
            const SQLSMALLINT schemaLength = schemaArg ? SQL_NTS : 0;
            const SQLRETURN rc =
                outgoing ? Odbc.SQLForeignKeysW(s.Stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                schemaArg, schemaLength, nameArg, SQL_NTS)
                         : Odbc.SQLForeignKeysW(s.Stmt, nullptr, 0, schemaArg, schemaLength, nameArg, SQL_NTS,
                                                nullptr, 0, nullptr, 0, nullptr, 0);
            if (!OdbcSucceeded(rc))
                continue;
            for (const QStringList &row : s.Rows({2, 3, 4, 6, 7, 8}))
                keys.push_back(TQbForeignKey{row[3], row[4], row[5], row[0], row[1], row[2]});
        }
        return keys;
    }

    QString DbmsName() override
    {
        QString error;
        return OdbcGetInfoText(Dbc(), SQL_DBMS_NAME, error);
    }

private:
    // The one way to the handle for the catalogue methods, so that a call before Connect ends in a
    // clear error and not in the driver.
    SQLHDBC Dbc() const
    {
        if (!FDbc)
            throw EZelError(QStringLiteral("Not connected to the database"));
        return FDbc;
    }

    // Kept from construction because the logon is read only when Connect is called.
    TReaderConnection FConnection;
    std::unique_ptr<TSqlConnection> FSession;
    SQLHENV FEnv = nullptr;
    SQLHDBC FDbc = nullptr;
};

} // namespace

std::unique_ptr<TQueryMetadataProvider> CreateOdbcMetadataProvider(const TReaderConnection &C)
{
    // The provider comes back unconnected; the caller owns it and must call Connect before asking
    // for metadata.
    return std::make_unique<TOdbcMetadataProvider>(C);
}

} // namespace ferrolin
