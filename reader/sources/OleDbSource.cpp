// The OLE DB source: a table or select statement through the OLE DB connection string in Server,
// read with our ADO stand-in over ODBC (the ODBC provider, and SQL Server's and Access's through
// their ODBC drivers), or through the Oracle source where the string names an Oracle provider.

#include "foundation/ZelException.h"
#include "foundation/ZelToolsIdentifiers.h"
#include "platform/ado/AdoDataSet.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"
#include "reader/sources/OdbcSource.h"
#include "reader/sources/OracleSource.h"

namespace ferrolin {

namespace {

// The ADO family: one connection, open for all tables of a read.
class TAdoSourceClient : public TSourceClient
{
public:
    // Closes the connection but keeps the object, so a later ConnectADO can give it a new
    // connection string and open it again.
    void Close() override { Connection.Close(); }

    TAdoConnection Connection;
};

// The connection string names an Oracle provider: the Oracle client serves it.
bool ServedByOracle(const TReaderConnection &C)
{
    // A string that cannot be mapped counts as not Oracle's, and its error text is dropped: the
    // ADO path then tries the string itself and reports what goes wrong. Connecting, reading,
    // listing and testing all ask this function about the same Server text, so they agree on the
    // route. A connection made by one client and a read through the other would not fit together.
    TOleDbLogon mapped;
    QString error;
    return MapOleDbConnection(C.Logon.Server, mapped, error) && mapped.Client == TOleDbClient::Oracle;
}

bool ConnectADO(TSourceRead &Source, QString &Error)
{
    // The whole connect is handed to the Oracle kind. It still sees this source's configuration,
    // with the type dsOleDb, and takes its logon from the connection string.
    if (ServedByOracle(Source.Connection()))
        return SourceKindOf(dsOracle).Connect(Source, Error);
    TAdoConnection &adc = Source.Client<TAdoSourceClient>().Connection;
    // The client may still hold the connection of an earlier read, so that one is closed before
    // its string is replaced.
    adc.Close();
    adc.ConnectionString = Source.Connection().Logon.Server;
    return adc.Open(Error);
}

void DescribeColumns(TSourceRead &Source, const std::vector<TAdoFieldDef> &Defs)
{
    // Must run before rows are delivered, as it declares the columns they fill. Column i of the
    // data set becomes column i of the sink, and ReadADO relies on that same order when it copies
    // values by index.
    TRowSink sink(Source);
    sink.DefineColumns(qsizetype(Defs.size()), TColumnNaming::Rule, TColumnIds::FromZero);
    for (size_t i = 0; i < Defs.size(); ++i) {
        const TAdoFieldDef &def = Defs[i];
        sink.DefineColumn(qsizetype(i), def.Name,
                          SizedColumn(def.ClassName, def.Size, def.Precision, def.Required));
    }
}

void ReadADO(TSourceRead &Source)
{
    // Same question as in ConnectADO, so the Oracle reader finds the session that the Oracle
    // connect logged on.
    if (ServedByOracle(Source.Connection())) {
        SourceKindOf(dsOracle).Read(Source);
        return;
    }
    TAdoConnection &adc = Source.Client<TAdoSourceClient>().Connection;
    Source.ResetCounters();
    const TReaderConnection &c = Source.Connection();
    TStatusInfo &status = Source.StatusInfo();
    TAdoDataSet ads(adc);
    // Zero stands for a total that is not known; it stays so when no count is wanted or the count
    // fails.
    status.Max = 0;
    if (Source.CountsRecords()) {
        ads.CommandText = Source.BuildCountStatement();
        ads.CommandTimeout = c.Logon.TimeOut;
        QString error;
        bool counted = false;
        // The count only serves the progress figures, so no EZelError or false result from it may
        // end the read. Both ways of failing end in counted == false with a text in error, which
        // is logged below before the real statement runs.
        try {
            counted = ads.Open(error);
            // A count statement that opens but yields no row is still taken as counted, with a
            // total of 0.
            if (counted && !ads.Eof()) {
                bool isNumber = false;
                // The value arrives as text and must be a whole number: "1500" gives 1500, while
                // "1500.0" or an empty text clears isNumber and turns the count into a failure.
                status.Max = ads.AsString(0).toLongLong(&isNumber);
                counted = isNumber;
                if (!isNumber)
                    error = QStringLiteral("The record count is no integer: ") + ads.AsString(0);
            }
        } catch (const EZelError &e) {
            counted = false;
            error = e.message();
        }
        if (counted) {
            Source.LogRecordCount(status.Max);
        } else {
            Source.LogWarning(QStringLiteral("Unable to determine number of records in the Data Source: ") +
                              ads.CommandText);
            Source.LogError(error);
            status.Max = 0;
        }
    }
    // The same data set served the count, so it is closed before it gets the select statement.
    ads.Close();
    ads.CommandText = Source.BuildSelectStatement();
    QString error;
    // Unlike a failed count, this ends the read: the arrays are reset, the statement and the
    // driver's text are logged, and the read is aborted. The exception itself carries only a
    // general text, so the cause is found in the log.
    if (!ads.Open(error)) {
        Source.ResetArrays();
        Source.LogWarning(ads.CommandText);
        Source.LogError(error);
        Source.Abort();
        throw EZelError(QStringLiteral("Not able to read the data"));
    }
    // The columns are described before the row is measured below, since the loop runs over
    // row.size() and not over the field definitions.
    DescribeColumns(Source, ads.FieldDefs());
    Source.SetFirstRecordInFile();
    TTrValues &row = Source.Row();
    const qsizetype columns = qsizetype(row.size());
    TRowSink sink(Source);
    while (!ads.Eof()) {
        for (qsizetype i = 0; i < columns; ++i) {
            TTrValue &value = row[size_t(i)];
            value.ValueIsNull = ads.IsNull(i);
            // The text is emptied for a null, because the same row object is filled again for each
            // record and would otherwise keep the value of the record before.
            value.StrValue = value.ValueIsNull ? QString() : ads.AsString(i);
        }
        // A false result means that no more rows are wanted; the loop ends without moving on, and
        // the data set is closed as after a full read.
        if (!sink.DeliverRow())
            break;
        ads.Next();
    }
    ads.Close();
}

// Square brackets for the Jet and ACE providers, else double quotes, where the name needs quotes.
QString QuoteOleDbName(const TReaderConnection &C, const QString &Name)
{
    static const QString dq = QStringLiteral("\"");
    // Plain names stay bare to keep listings readable; a reserved word is quoted even though its
    // letters alone would pass.
    if (IsPlainIdentifier(Name) && !IsSqlReservedWord(Name))
        return Name;
    // Upper case makes the search ignore how the provider was typed:
    // "Provider=Microsoft.Jet.OLEDB.4.0" becomes "PROVIDER=MICROSOFT.JET.OLEDB.4.0", which
    // contains ".JET.", so names get square brackets.
    const QString server = C.Logon.Server.toUpper();
    if (server.contains(QLatin1String(".JET.")) || server.contains(QLatin1String(".ACE.")))
        return QuoteIdentifier(Name, QStringLiteral("["), QStringLiteral("]"));
    return QuoteIdentifier(Name, dq, dq);
}

// The tables, views and procedures of the provider's schema, as the configuration asks.
void ListOleDbTables(const TReaderConnection &C, const TCatalogueListing &Listing, QStringList &List)
{
    if (ServedByOracle(C)) {
        ListOracleObjects(C, C.TableType == ttStoredProcedure, Listing.ShowViews, List);
        return;
    }
    // Listing uses a connection of its own and leaves the one held by the source's client alone.
    TAdoConnection adc;
    adc.ConnectionString = C.Logon.Server;
    QString error;
    if (!adc.Open(error))
        throw EZelError(ConnectError(error));
    // Cleared only once the connection stands: a failed open leaves the caller's list as it was, a
    // failed schema call leaves it empty.
    List.clear();
    const QString separator = adc.CatalogSeparator();
    std::vector<TAdoSchemaRow> rows;
    if (C.TableType == ttStoredProcedure) {
        if (!adc.Procedures(rows, error))
            throw EZelError(error);
        // Procedures are listed by their bare name, without the catalog and schema that tables
        // get.
        for (const TAdoSchemaRow &row : rows)
            List << QuoteOleDbName(C, row.Name);
        return;
    }
    if (!adc.Tables(rows, error))
        throw EZelError(error);
    for (const TAdoSchemaRow &row : rows) {
        // Ordinary and Access tables are listed always, views and system tables only on request. A
        // row of some other type is skipped.
        const bool listed = row.Type == QLatin1String("TABLE") || row.Type == QLatin1String("ACCESS TABLE") ||
                            (row.Type == QLatin1String("VIEW") && Listing.ShowViews) ||
                            (row.Type == QLatin1String("SYSTEM TABLE") && Listing.ShowSystemTables);
        if (!listed)
            continue;
        // Without a schema the catalog is left out too, as the name then stands alone.
        if (row.Schema.isEmpty()) {
            List << QuoteOleDbName(C, row.Name);
            continue;
        }
        QString entry;
        if (!row.Catalog.isEmpty())
            entry = QuoteOleDbName(C, row.Catalog) + separator;
        // Each part is quoted by itself, so the separator stays outside the quotes. Catalog Sales,
        // schema dbo and name Orders with the separator "." give Sales.dbo.Orders; without the
        // catalog it is dbo.Orders.
        List << entry + QuoteOleDbName(C, row.Schema) + separator + QuoteOleDbName(C, row.Name);
    }
}

void TestOleDbConnection(const TReaderConnection &C)
{
    // The outcome is told by exception on both routes: a plain return means that the logon worked.
    if (ServedByOracle(C)) {
        TestOracleLogon(C);
        return;
    }
    TAdoConnection adc;
    adc.ConnectionString = C.Logon.Server;
    QString error;
    if (!adc.Open(error))
        throw EZelError(ConnectError(error));
}

} // namespace

const TSourceKind &OleDbSourceKind()
{
    // The entry mixes two listings: ListCatalogue asks the provider's schema directly, while
    // ListTables goes through the metadata helper shared with the ODBC source.
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("OLEDB");
        entry.ListCatalogue = &ListOleDbTables;
        entry.TestConnection = &TestOleDbConnection;
        entry.QuoteListedName = &QuoteOleDbName;
        entry.Editor.ShowsTables = true;
        entry.Image = 148;
        entry.Kind = dsOleDb;
        entry.Drive = TSourceDrive::Tables;
        entry.Place = TSourcePlace::Server;
        entry.Connect = &ConnectADO;
        entry.Read = &ReadADO;
        entry.ListTables = &ListSourceTables;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("Ole DB");
        form.Order = 11;
        form.Page = TSourcePage::ConnectionString;
        form.Show({scBuildConnection, scTimeout, scUpdateList, scBrowseData});
        form.ServerLabel = QStringLiteral("Connection:");
        form.EditorListsOnLoad = true;
        form.CheckTablesOrSelect();
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide source connection string"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
