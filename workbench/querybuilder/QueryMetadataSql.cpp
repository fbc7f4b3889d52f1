// The query builder's metadata of the kinds whose catalogue is read with SQL on the workbench's
// connection: each server's own catalogue, with the names bound as parameters.
#include "workbench/querybuilder/QueryMetadataUn.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"

namespace ferrolin {

namespace {

// Reads the catalogue by running the statement texts that the dialect table holds for the
// connection's kind. The public lists fetch through Rows, which takes a missing statement as an
// empty list, so a kind without procedures or synonyms needs no case of its own.
class TSqlMetadataProvider : public TQueryMetadataProvider
{
public:
    explicit TSqlMetadataProvider(const TReaderConnection &C)
        : FConnection(C)
        , FSession(std::make_unique<TSqlConnection>(C))
    {}

    void Connect() override
    {
        // Connecting twice is harmless: an open session is left as it is.
        if (!FSession->Connected())
            FSession->Connect();
    }
    void Disconnect() override { FSession->Disconnect(); }
    bool Connected() const override { return FSession->Connected(); }
    TSqlConnection &Session() override { return *FSession; }

    std::vector<TQbObject> Objects() override
    {
        std::vector<TQbObject> objects;
        // The third value tells views from tables by the upper-case text VIEW, so "BASE TABLE"
        // gives a table. value() yields an empty string for a column the statement does not
        // return.
        for (const QStringList &row : Rows(Catalogue().Objects))
            objects.push_back(
                TQbObject{row.value(0), row.value(1), row.value(2).contains(QLatin1String("VIEW"))});
        for (const QStringList &row : Rows(Catalogue().Procedures))
            objects.push_back(TQbObject{row.value(0), row.value(1), false, true});
        for (const QStringList &row : Rows(Catalogue().Synonyms))
            objects.push_back(TQbObject{row.value(0), row.value(1), false, false, true});
        return objects;
    }

    QStringList Columns(const QString &Schema, const QString &Name) override
    {
        // A name without table columns may be a procedure's or a synonym's.
        QStringList columns;
        // Tried in this order up to the first statement that gives rows; a null entry gives none
        // and the next one is tried.
        for (const char *sql :
             {Catalogue().Columns, Catalogue().ProcedureColumns, Catalogue().SynonymColumns}) {
            // ColumnsBySchema holds for the three statements alike, so their markers must follow
            // the same order.
            for (const QStringList &row :
                 Rows(sql, Parameters(sql, Catalogue().ColumnsBySchema, Schema, Name)))
                columns << row.value(0);
            if (!columns.isEmpty())
                break;
        }
        return columns;
    }

    std::vector<TQbForeignKey> ForeignKeys(const QString &Schema, const QString &Name) override
    {
        std::vector<TQbForeignKey> keys;
        const char *sql = Catalogue().ForeignKeys;
        for (const QStringList &row :
             Rows(sql, Parameters(sql, Catalogue().ForeignKeysBySchema, Schema, Name)))
            keys.push_back(TQbForeignKey{row.value(0), row.value(1), row.value(2), row.value(3), row.value(4),
                                         row.value(5)});
        return keys;
    }

private:
    const TCatalogueSql &Catalogue() const
    {
        // Static because a reference to it is returned and must outlive the call.
        static const TCatalogueSql none;
        const TCatalogueSql *catalogue = DbDialectOf(FConnection.ConnectionType).Catalogue;
        return catalogue ? *catalogue : none;
    }

    // The values of the markers of Sql: the table's name for each, or its schema and name in pairs.
    static QStringList Parameters(const char *Sql, bool BySchema, const QString &Schema, const QString &Name)
    {
        QStringList values;
        for (const char *c = Sql; c && *c; ++c) {
            // With BySchema four markers get Schema, Name, Schema, Name; without it each gets
            // Name. Every '?' of the text counts, even one within quotes, so a catalogue statement
            // may use it for markers only.
            if (*c == '?')
                values << (BySchema && values.size() % 2 == 0 ? Schema : Name);
        }
        return values;
    }

    // No statement: the kind's catalogue has nothing of that sort.
    std::vector<QStringList> Rows(const char *Sql, const QStringList &Parameters = {})
    {
        if (!Sql)
            return {};
        if (!FSession->Connected())
            throw EZelError(QStringLiteral("Not connected to the database"));
        const std::unique_ptr<TDbStatement> command = FSession->Db().Prepare(QString::fromLatin1(Sql));
        // Markers are bound by position from 0, in the order Parameters built the values.
        for (int i = 0; i < Parameters.size(); ++i)
            command->BindText(i, Parameters[i]);
        const std::unique_ptr<TDbQuery> cursor = command->Open();
        std::vector<QStringList> rows;
        // A null cursor is taken as a result without rows.
        while (cursor && cursor->Next()) {
            QStringList row;
            // Trimmed because fixed-length CHAR columns come padded with blanks, and a padded name
            // would not match the one in a query.
            for (int i = 0; i < cursor->ColumnCount(); ++i)
                row << cursor->Text(i).trimmed();
            rows.push_back(row);
        }
        return rows;
    }

    TReaderConnection FConnection;
    std::unique_ptr<TSqlConnection> FSession;
};

} // namespace

std::unique_ptr<TQueryMetadataProvider> CreateSqlMetadataProvider(const TReaderConnection &C)
{
    return std::make_unique<TSqlMetadataProvider>(C);
}

} // namespace ferrolin
