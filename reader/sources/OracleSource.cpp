// The Oracle source (dsOracle): one table or one select statement of an Oracle database, read
// forward in blocks of 1000 rows through the Oracle client, every value as text with its null flag.
// The connection's Server names the database (net service name); DataBase is not used. The OLE DB
// source reads through it where its connection string names an Oracle provider.

#include "reader/sources/OracleSource.h"

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "platform/ado/OleDbProviders.h"
#include "platform/oracle/OracleQuery.h"
#include "platform/oracle/OracleSession.h"

namespace ferrolin {

namespace {

// The family's client: one session and the query on it, kept from read to read.
class TOracleClient : public TSourceClient
{
public:
    TOracleClient() { Query.ReadBuffer = 1000; }
    // Only the session ends; the query object stays bound to it and serves again after the next
    // LogOn.
    void Close() override { Session.LogOff(); }

    // Must stay declared before Query: members are built in this order and destroyed in reverse,
    // and the query is constructed on the session.
    TOracleSession Session;
    TOracleQuery Query{Session};
};

// A name column as listed: in double quotes when it holds a blank.
QString Listed(const char *Column)
{
    // Builds an SQL expression, not a name: the test for a blank runs in the database for each
    // row. Listed("owner") puts owner in place of every %1, so a value ORDERS comes back as it is
    // and MY ORDERS as "MY ORDERS" in double quotes.
    const QString c = QString::fromLatin1(Column);
    return QStringLiteral("case when instr(%1, ' ') > 0 then '\"' || %1 || '\"' else %1 end").arg(c);
}

// The tables (and views) or the procedures of the current user, "OWNER.NAME"; a procedure of a
// package is "OWNER.PACKAGE.NAME".
QString ObjectListSql(bool Procedures, bool Views)
{
    const QString owner = Listed("owner") + QStringLiteral(" || '.' || ");
    // A row without procedure_name is a procedure standing alone, and object_name is its name.
    // Where procedure_name is filled, object_name is the package, so HR, PAY and RAISE give
    // HR.PAY.RAISE. The two conditions exclude each other, so "union all" lists no row twice.
    if (Procedures)
        return QStringLiteral("select ") + owner + Listed("object_name") +
               QStringLiteral(" from all_procedures where owner = user and procedure_name is null and "
                              "object_type = 'PROCEDURE' union all select ") +
               owner + Listed("object_name") + QStringLiteral(" || '.' || ") + Listed("procedure_name") +
               QStringLiteral(" from all_procedures where owner = user and procedure_name is not null "
                              "order by 1");
    QString sql = QStringLiteral("select ") + owner + Listed("table_name") +
                  QStringLiteral(" from all_tables where owner = user");
    if (Views)
        sql += QStringLiteral(" union all select ") + owner + Listed("view_name") +
               QStringLiteral(" from all_views where owner = user");
    // The position is used because the one column is a computed expression without a name, and it
    // sorts tables and views together.
    return sql + QStringLiteral(" order by 1");
}

// The text goes into the column description as its type name. A code not in the list gives an
// empty name; the column is still defined and read as text.
QString TypeName(int Code)
{
    switch (Code) {
    case 1:
        return QStringLiteral("VARCHAR2");
    case 2:
        return QStringLiteral("NUMBER");
    case 3:
        return QStringLiteral("INTEGER");
    case 4:
        return QStringLiteral("FLOAT");
    case 5:
    case 96:
    case 97:
        return QStringLiteral("CHAR");
    case 8:
        return QStringLiteral("LONG");
    case 9:
        return QStringLiteral("VARCHAR");
    case 11:
        return QStringLiteral("ROWID");
    case 12:
        return QStringLiteral("DATE");
    case 23:
        return QStringLiteral("RAW");
    case 24:
        return QStringLiteral("LONGRAW");
    case 100:
        return QStringLiteral("BINARY FLOAT");
    case 101:
        return QStringLiteral("BINARY DOUBLE");
    case 104:
        return QStringLiteral("ROWIDDESC");
    case 106:
        return QStringLiteral("MLSLABEL");
    case 108:
        return QStringLiteral("OBJECT");
    case 110:
        return QStringLiteral("REFERENCE");
    case 112:
        return QStringLiteral("CLOB");
    case 113:
        return QStringLiteral("BLOB");
    case 114:
        return QStringLiteral("BFILE");
    case 116:
        return QStringLiteral("CURSOR");
    case 187:
        return QStringLiteral("TIMESTAMP");
    case 188:
        return QStringLiteral("TIMESTAMP TZ");
    case 189:
        return QStringLiteral("INTERVAL YM");
    case 190:
        return QStringLiteral("INTERVAL DS");
    case 232:
        return QStringLiteral("TIMESTAMP LTZ");
    case 252:
        return QStringLiteral("BOOLEAN");
    case -112:
        return QStringLiteral("NCLOB");
    default:
        return QString();
    }
}

// These are the codes that TypeName calls NUMBER, INTEGER, FLOAT, BINARY FLOAT and BINARY DOUBLE.
// Only columns flagged here get the regional decimal separator in ReadOracle, so a numeric code
// added to TypeName belongs here too.
bool IsNumberType(int Code)
{
    return Code == 2 || Code == 3 || Code == 4 || Code == 100 || Code == 101;
}

// The logon of an Oracle source, or of an OLE DB source whose provider is Oracle's (its connection
// string in Server).
void LogOn(TOracleSession &Session, const TReaderConnection &C)
{
    // A client's session is kept from read to read, so an earlier logon is ended before its user,
    // password and database are replaced.
    Session.LogOff();
    // For an OLE DB source everything comes from the connection string in Server, and the separate
    // user name and password of the configuration are not looked at. This branch lets the OLE DB
    // source share the connect, list and test routines.
    if (C.ConnectionType == dsOleDb) {
        TOleDbLogon mapped;
        QString error;
        if (!MapOleDbConnection(C.Logon.Server, mapped, error))
            throw EZelError(error);
        Session.ConnectAs = mapped.Oracle.ConnectAs;
        Session.LogonUsername = mapped.Oracle.UserName;
        Session.LogonPassword = mapped.Oracle.Password;
        Session.LogonDatabase = mapped.Oracle.Database;
    } else {
        Session.ConnectAs = C.Driver.OraConnectAs;
        Session.LogonUsername = C.Logon.UserName;
        Session.LogonPassword = C.Logon.Password;
        Session.LogonDatabase = C.Logon.Server;
    }
    // Numbers and dates come as texts of one fixed form, whatever the client's language.
    Session.FixedTextFormats = true;
    Session.LogOn();
}

bool ConnectOracle(TSourceRead &Source, QString &Error)
{
    // Turns the exception of LogOn into the false result and text that a kind's Connect returns.
    // Exceptions of other types pass through.
    try {
        LogOn(Source.Client<TOracleClient>().Session, Source.Connection());
    } catch (const EZelError &e) {
        Error = e.message();
        return false;
    }
    return true;
}

void ReadOracle(TSourceRead &Source)
{
    // The same client that ConnectOracle logged on; this routine does not log on by itself.
    TOracleClient &client = Source.Client<TOracleClient>();
    TOracleQuery &query = client.Query;
    Source.ResetCounters();
    Source.SetFirstRecordInFile();
    TStatusInfo &status = Source.StatusInfo();
    status.Max = 0;
    if (Source.CountsRecords()) {
        query.SetSQL(Source.BuildCountStatement());
        // A failed count costs only the total: the statement and the error are logged, Max goes
        // back to 0, and the read continues with the select below. Errors of that select are not
        // caught here and end the read.
        try {
            query.Execute();
            status.Max = qint32(query.FieldAsInteger(0));
            Source.LogRecordCount(status.Max);
        } catch (const EZelError &e) {
            Source.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: ") +
                              query.SQL());
            Source.LogError(e.message());
            status.Max = 0;
        }
    }

    query.SetSQL(Source.BuildSelectStatement());
    // Describing comes before Execute, so the columns are defined before any row is fetched, also
    // when the statement returns no rows.
    query.DescribeFull();
    const int n = query.FieldCount();
    TRowSink sink(Source);
    sink.DefineColumns(n, TColumnNaming::Rule, TColumnIds::FromZero);
    TTrValues &row = Source.Row();
    // Remembers per column whether it holds numbers, so the row loop need not look at type codes
    // for each value.
    std::vector<bool> numbers(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        const int type = query.FieldDBType(i);
        TODBCFieldDesc d = TextColumn(TypeName(type), query.FieldCharSize(i));
        d.Precision = query.FieldPrecision(i);
        // Oracle allows a negative scale, which rounds to the left of the decimal point; it is
        // described as 0. NUMBER(5,-2) gives max(-2, 0) = 0, while a scale of 2 stays 2.
        d.Scale = std::max(query.FieldScale(i), 0);
        d.Mandatory = !query.FieldOptional(i);
        sink.DefineColumn(i, query.FieldName(i), d);
        numbers[size_t(i)] = IsNumberType(type);
    }

    // Looked up once for the whole read. With a comma, the number "1234.5" is delivered as
    // "1234,5", while a text column holding "v1.2" keeps its dot, as its flag in numbers is false.
    const QChar decimal = RegionalSettings().DecimalSeparator;
    query.Execute();
    while (!query.Eof()) {
        for (int j = 0; j < n; ++j) {
            TTrValue &v = row[size_t(j)];
            v.ValueIsNull = query.FieldIsNull(j);
            // A null gets an empty text, so the reused row does not carry over the previous
            // record's value.
            v.StrValue = v.ValueIsNull ? QString() : query.FieldAsString(j);
            // The session writes numbers with "."; rows carry the regional decimal separator.
            if (numbers[size_t(j)] && decimal != QLatin1Char('.'))
                v.StrValue.replace(QLatin1Char('.'), decimal);
        }
        // The row limit ends this table only; the next one is read from its first row again.
        if (!sink.DeliverRow())
            break;
        query.Next();
    }
}

void ListObjects(TOracleSession &Session, bool Procedures, bool Views, QStringList &List)
{
    // A query of its own, so that a listing on the client's session does not disturb the statement
    // held in the client's Query.
    TOracleQuery list(Session);
    list.ReadBuffer = 100;
    list.SetSQL(ObjectListSql(Procedures, Views));
    // Names are added as they are fetched, so an error on the way leaves a partial list;
    // ListOracleObjects clears it for its callers.
    List.clear();
    for (list.Execute(); !list.Eof(); list.Next())
        List << list.FieldAsString(0);
}

void ListOracleTables(TSourceRead &Source, QStringList &List)
{
    TOracleClient &client = Source.Client<TOracleClient>();
    // An open session is used as it stands, and one opened here stays with the client for the read
    // that may follow. Without the check, LogOn would end a working session and start another.
    if (!client.Session.Connected())
        LogOn(client.Session, Source.Connection());
    ListObjects(client.Session, false, true, List);
}

} // namespace

const TSourceKind &OracleSourceKind()
{
    // Of the two listings, ListTables works on the reader's own client and always includes views,
    // while ListCatalogue logs on with a separate session and follows the caller's choice of
    // procedures and views.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("ORACLE");
        entry.ListCatalogue = [](const TReaderConnection &C, const TCatalogueListing &Listing,
                                 QStringList &List) {
            ListOracleObjects(C, C.TableType == ttStoredProcedure, Listing.ShowViews, List);
        };
        entry.TestConnection = &TestOracleLogon;
        entry.Editor.ShowsTables = true;
        entry.Image = 1;
        entry.Kind = dsOracle;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Server;
        entry.Connect = &ConnectOracle;
        entry.Read = &ReadOracle;
        entry.ListTables = &ListOracleTables;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Oracle");
        form.Order = 14;
        form.PageHeight = 60;
        form.Show({scLogon, scUpdateList, scBrowseData});
        form.ServerLabel = QStringLiteral("Tns Name:");
        form.ServerList = QStringLiteral("ORACLE");
        form.ListsOnLoad = true;
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide Oracle TNS name"));
        return entry;
    }();
    return kind;
}

void ListOracleObjects(const TReaderConnection &C, bool Procedures, bool Views, QStringList &List)
{
    TOracleSession session;
    // Outside the try block on purpose of the list: when the logon fails, the caller's list has
    // not been touched.
    LogOn(session, C);
    try {
        ListObjects(session, Procedures, Views, List);
    } catch (...) {
        // Callers get either the complete list or an empty one with the exception, never the first
        // part of an interrupted listing.
        List.clear();
        throw;
    }
    session.LogOff();
}

void TestOracleLogon(const TReaderConnection &C)
{
    TOracleSession session;
    // The logon is the test, and its exception is the negative answer. As LogOn tells the two
    // kinds apart, this serves Oracle sources and OLE DB strings that name an Oracle provider.
    LogOn(session, C);
    session.LogOff();
}

} // namespace ferrolin
