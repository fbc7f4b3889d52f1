// The JDBC kind (dsJDBC): a table or a select statement read through the JDBC bridge.

#include "connectors/JDBCApi.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"
#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include <memory>

namespace ferrolin {

namespace {

// Owns the bridge of the current read or table listing. Api is null before the first use and again
// after each completed one, so it must not be dereferenced without RecreateJDBC.
class TJdbcClient : public TSourceClient
{
public:
    void Close() override { Api.reset(); }

    std::unique_ptr<TJDBCApi> Api;
};

// The returned reference points into the client's Api and dangles as soon as that pointer is
// reset.
TJDBCApi &RecreateJDBC(TSourceRead &Source)
{
    std::unique_ptr<TJDBCApi> &api = Source.Client<TJdbcClient>().Api;
    // Resetting first destroys the old bridge before the new one is constructed; assignment alone
    // would let both exist for a moment.
    api.reset();
    api = std::make_unique<TJDBCApi>();
    const TReaderConnection &connection = Source.Connection();
    api->Url = connection.Logon.Server;
    api->userName = connection.Logon.UserName;
    api->Password = connection.Logon.Password;
    return *api;
}

// A number of the column description; raises for a text that is none.
qint32 MetaNumber(const StringArray &Meta, qsizetype Index, const QString &Column, const char *What)
{
    bool ok = false;
    // An index past the end of Meta yields an empty text, which fails the conversion too, so a
    // description that is too short raises instead of giving 0.
    const qint32 value = Meta.value(Index).toInt(&ok);
    if (!ok)
        throw EZelError(
            QStringLiteral("The JDBC driver gives the %1 of the column %2 as \"%3\", which is no number")
                .arg(QString::fromLatin1(What), Column, Meta.value(Index)));
    return value;
}

// Meta is one flat list with eight texts per column. The column with i = 2 starts at 16: name at
// 16, type at 17, length at 18, precision at 19, scale at 20 and the nullable mark at 22.
void DefineJdbcColumns(TSourceRead &Source, const StringArray &Meta, qint32 Count)
{
    TRowSink sink(Source);
    sink.DefineColumns(Count, TColumnNaming::Upper, TColumnIds::FromOne);
    for (qint32 i = 0; i < Count; ++i) {
        const qsizetype at = qsizetype(i) * 8;
        const QString name = Meta.value(at);
        TODBCFieldDesc desc = TextColumn(Meta.value(at + 1), MetaNumber(Meta, at + 2, name, "length"));
        desc.Precision = MetaNumber(Meta, at + 3, name, "precision");
        desc.Scale = MetaNumber(Meta, at + 4, name, "scale");
        // Only the exact text "0" makes a column mandatory; a missing or different text leaves it
        // optional.
        desc.Mandatory = Meta.value(at + 6) == QLatin1String("0");
        sink.DefineColumn(i, name, desc);
    }
}

// The count only feeds the progress maximum and the log, so a statement that cannot be prepared or
// gives no row is a warning and the read goes on.
void CountJdbcRecords(TSourceRead &Source, TJDBCApi &Api)
{
    const QString statement = Source.BuildCountStatement();
    const QString warning =
        QStringLiteral("Unable to determine number of records in the Data Source: ") + statement;
    if (!Api.prepareSql(statement)) {
        Source.LogWarning(warning);
        Source.StatusInfo().Max = 0;
        return;
    }
    if (Api.fetchData()) {
        const qint64 count = Api.getData().value(0).toLongLong();
        Source.StatusInfo().Max = count;
        Source.LogRecordCount(count);
    } else {
        Source.LogWarning(warning);
    }
    // Ends the count's result before ReadJDBC prepares the select on the same bridge.
    Api.finishFetch();
}

void ReadJDBC(TSourceRead &Source)
{
    TJdbcClient &client = Source.Client<TJdbcClient>();
    TJDBCApi &api = RecreateJDBC(Source);
    // The bridge is freed however the read ends.
    struct TRelease
    {
        // The guard keeps the client, not the bridge, because it has to reset the owning pointer;
        // it also runs when preparing, defining columns or delivering throws.
        TJdbcClient &Client;
        ~TRelease() { Client.Api.reset(); }
    } release{client};
    Source.ResetCounters();
    if (Source.CountsRecords())
        CountJdbcRecords(Source, api);
    if (!api.prepareSql(Source.BuildSelectStatement()))
        throw EZelError(QStringLiteral("Not able to read the data") + QLatin1Char('\r') +
                        Source.MaskPasswords(api.GetLastError()));
    const StringArray meta = api.getFieldMetaData();
    DefineJdbcColumns(Source, meta, api.getFieldCount());
    Source.SetFirstRecordInFile();
    TTrValues &row = Source.Row();
    TRowSink sink(Source);
    while (api.fetchData()) {
        const StringArray values = api.getData();
        // The loop goes by the columns of the row, not by the texts received: with three columns
        // and two texts, the third reads as empty and becomes NULL.
        for (size_t i = 0; i < row.size(); ++i) {
            row[i].StrValue = values.value(qsizetype(i));
            // An empty text counts as NULL, so an empty string in the database cannot be told
            // apart from a missing value.
            row[i].ValueIsNull = row[i].StrValue.isEmpty();
        }
        // A false result ends the loop early, and finishFetch below still runs.
        if (!sink.DeliverRow())
            break;
    }
    api.finishFetch();
}

// The tables of the database, for a tables mask.
void ListJdbcTables(TSourceRead &Source, QStringList &List)
{
    TJdbcClient &client = Source.Client<TJdbcClient>();
    TJDBCApi &api = RecreateJDBC(Source);
    const QString tables = api.GetListOfTables();
    // An empty list alone is no fault, since a database may have no tables; only an error text
    // beside it is. The text is fetched here because the next line destroys the bridge that holds
    // it.
    const QString error = tables.isEmpty() ? api.GetLastError() : QString();
    client.Api.reset();
    if (!error.isEmpty())
        throw EZelError(QStringLiteral("The tables of the JDBC source cannot be listed: ") +
                        Source.MaskPasswords(error));
    List = SplitString(tables, QStringLiteral(";"));
    // Drops empty entries, such as a separator at the end of the text may leave, so that none is
    // taken for a table name.
    List.removeAll(QString());
}

} // namespace

const TSourceKind &JdbcSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("JDBC");
        entry.TestConnection = [](const TReaderConnection &C) {
            // Uses a bridge of its own on the stack, as there is no TSourceRead here; for the same
            // reason the password is passed to the masking explicitly.
            TJDBCApi api;
            api.Url = C.Logon.Server;
            api.userName = C.Logon.UserName;
            api.Password = C.Logon.Password;
            if (!api.checkConnection()) {
                // A driver may quote the address, and with it a password.
                throw EZelError(QStringLiteral("Failed to connect:") +
                                MaskPasswords(api.GetLastError(), C.Logon.Password));
            }
        };
        entry.Editor.ShowsTables = true;
        entry.Image = 193;
        entry.Kind = dsJDBC;
        entry.Drive = TSourceDrive::Tables;
        entry.Read = &ReadJDBC;
        entry.ListTables = &ListJdbcTables;
        entry.Place = TSourcePlace::Server;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("JDBC");
        form.Order = 10;
        form.Page = TSourcePage::ConnectionString;
        form.Show({scSourceDataTab, scLogon, scUpdateList});
        form.Hide({scBuildSql, scShowSystemTables});
        form.ListsOnLoad = true;
        form.Check(TSourceCheckField::Server, QStringLiteral("Please provide source connection string"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
