// The query builder's metadata of the kinds whose catalogue is read with SQL on the workbench's
// session: each server's own catalogue, with the names bound as parameters.
#include "workbench/QueryMetadataUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsConnectionStrings.h"

namespace ferrolin {

namespace {

// Oracle's own schemas hold no tables a query is built on.
const QString OracleOwners = QStringLiteral(
    "owner not in ('SYS', 'SYSTEM', 'XDB', 'MDSYS', 'CTXSYS', 'ORDSYS', 'ORDDATA', 'ORDPLUGINS', 'WMSYS', "
    "'OUTLN', 'DBSNMP', 'APPQOSSYS', 'OLAPSYS', 'LBACSYS', 'DVSYS', 'AUDSYS', 'OJVMSYS', "
    "'GSMADMIN_INTERNAL', "
    "'DBSFWUSER', 'REMOTE_SCHEDULER_AGENT', 'GGSYS', 'ANONYMOUS', 'XS$NULL', 'ORACLE_OCM', "
    "'SI_INFORMTN_SCHEMA', 'MDDATA', 'SYSBACKUP', 'SYSDG', 'SYSKM', 'SYSRAC', 'DIP', 'GSMUSER', "
    "'GSMCATUSER')");

// Objects(), Columns() and ForeignKeys() pick their SQL by ConnectionType and run it through
// Rows(). The selects of one method must return the same columns in the same order, since the code
// after the switch reads them by position; a server queried without a schema selects '' in its
// place.
class TSqlMetadataProvider : public TQueryMetadataProvider
{
public:
    explicit TSqlMetadataProvider(const TReaderConnection &C)
        : FConnection(C)
        , FSession(TSqlSession::Create(C))
    {}

    void Connect() override
    {
        if (!FSession->Connected())
            FSession->Connect();
    }
    void Disconnect() override { FSession->Disconnect(); }
    bool Connected() const override { return FSession->Connected(); }
    TSqlSession &Session() override { return *FSession; }

    std::vector<TQbObject> Objects() override
    {
        std::vector<TQbObject> objects;
        QString sql;
        switch (FConnection.ConnectionType) {
        case dsPostgreSQL:
            sql = QStringLiteral(
                "select table_schema, table_name, table_type from information_schema.tables "
                "where table_schema not in ('pg_catalog', 'information_schema') order by 1, 2");
            break;
        case dsMySql:
            // MySQL's information_schema spans all databases, so database() narrows it to the
            // current one; with none chosen it is null and no row matches.
            sql = QStringLiteral("select '', table_name, table_type from information_schema.tables "
                                 "where table_schema = database() order by 2");
            break;
        case dsSqLite:
            // An underscore in LIKE matches any character, so it is escaped: sqlite_sequence is
            // left out, but a table named sqliteX stays. The type is put in upper case because the
            // VIEW test below is case-sensitive.
            sql = QStringLiteral(
                "select '', name, upper(type) from sqlite_master where type in ('table', 'view') "
                "and name not like 'sqlite\\_%' escape '\\' order by 2");
            break;
        default:
            // The system tables pad names with blanks, hence trim(). A relation without
            // rdb$view_blr is a table, and a null system flag counts as 0, a user's own.
            sql = QStringLiteral(
                "select '', trim(rdb$relation_name), case when rdb$view_blr is null then 'TABLE' "
                "else 'VIEW' end from rdb$relations where coalesce(rdb$system_flag, 0) = 0 "
                "order by 2");
            break;
        }
        for (const QStringList &row : Rows(sql))
            objects.push_back(
                TQbObject{row.value(0), row.value(1), row.value(2).contains(QLatin1String("VIEW"))});
        return objects;
    }

    // Gives the names in table order, or an empty list for a name the catalogue does not have.
    // Only the PostgreSQL and Oracle queries use Schema.
    QStringList Columns(const QString &Schema, const QString &Name) override
    {
        QStringList columns;
        std::vector<QStringList> rows;
        switch (FConnection.ConnectionType) {
        case dsPostgreSQL:
            // nullif() turns an empty Schema into null and coalesce() then puts the current schema
            // in its place; a given one, say sales, is used as it is.
            rows =
                Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                    "coalesce(nullif(?, ''), current_schema()) and table_name = ? "
                                    "order by ordinal_position"),
                     {Schema, Name});
            break;
        case dsMySql:
            rows =
                Rows(QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                    "database() and table_name = ? order by ordinal_position"),
                     {Name});
            break;
        case dsSqLite:
            rows = Rows(QStringLiteral("select name from pragma_table_info(?) order by cid"), {Name});
            break;
        case dsOracle:
            // Owner and table are compared exactly, so they must be spelled as the dictionary
            // holds them: in upper case for names created without quotes.
            rows = Rows(
                QStringLiteral("select column_name from all_tab_columns where owner = ? and table_name = ? "
                               "order by column_id"),
                {Schema, Name});
            break;
        default:
            rows = Rows(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where "
                                       "rdb$relation_name = ? order by rdb$field_position"),
                        {Name});
            break;
        }
        for (const QStringList &row : rows)
            columns << row.value(0);
        return columns;
    }

    // Returns the keys on both sides of the table: those it declares and those that refer to it. A
    // key over two columns gives two entries, one per column pair.
    std::vector<TQbForeignKey> ForeignKeys(const QString &Schema, const QString &Name) override
    {
        std::vector<TQbForeignKey> keys;
        std::vector<QStringList> rows;
        switch (FConnection.ConnectionType) {
        case dsPostgreSQL:
            // conkey and confkey are parallel arrays of column numbers. unnest() walks them side
            // by side, so a key (a, b) to (x, y) gives a with x at n = 1 and b with y at n = 2;
            // unnesting them separately would also pair a with y. Schema and Name are bound twice,
            // for the child and the parent.
            rows =
                Rows(QStringLiteral(
                         "select ns.nspname, cl.relname, a.attname, nf.nspname, clf.relname, af.attname "
                         "from pg_constraint c "
                         "join pg_class cl on cl.oid = c.conrelid join pg_namespace ns on ns.oid = "
                         "cl.relnamespace "
                         "join pg_class clf on clf.oid = c.confrelid join pg_namespace nf on nf.oid = "
                         "clf.relnamespace "
                         "cross join lateral unnest(c.conkey, c.confkey) with ordinality as k(col, fcol, n) "
                         "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.col "
                         "join pg_attribute af on af.attrelid = c.confrelid and af.attnum = k.fcol "
                         "where c.contype = 'f' and ((ns.nspname = ? and cl.relname = ?) or "
                         "(nf.nspname = ? and clf.relname = ?)) order by c.conname, k.n"),
                     {Schema, Name, Schema, Name});
            break;
        case dsMySql:
            // key_column_usage also lists primary and unique keys; their referenced schema is
            // null, so the comparison with database() drops them.
            rows =
                Rows(QStringLiteral("select '', table_name, column_name, '', referenced_table_name, "
                                    "referenced_column_name from information_schema.key_column_usage where "
                                    "table_schema = database() and referenced_table_schema = database() and "
                                    "(table_name = ? or referenced_table_name = ?) "
                                    "order by constraint_name, ordinal_position"),
                     {Name, Name});
            break;
        case dsSqLite:
            // A key without its parent's columns refers to the parent's primary key.
            rows = Rows(
                QStringLiteral(
                    "select '', m.name, f.\"from\", '', f.\"table\", coalesce(f.\"to\", (select p.name from "
                    "pragma_table_info(f.\"table\") p where p.pk = f.seq + 1)) from sqlite_master m, "
                    "pragma_foreign_key_list(m.name) f where m.type = 'table' and (m.name = ? or "
                    "f.\"table\" = ?) order by m.name, f.id, f.seq"),
                {Name, Name});
            break;
        default:
            // A foreign key names the parent's primary or unique constraint. Both constraints have
            // an index, and segments at the same rdb$field_position pair the child's column with
            // the parent's.
            rows = Rows(
                QStringLiteral(
                    "select '', trim(rc.rdb$relation_name), trim(s.rdb$field_name), '', "
                    "trim(rcp.rdb$relation_name), trim(sp.rdb$field_name) from rdb$relation_constraints rc "
                    "join rdb$ref_constraints r on r.rdb$constraint_name = rc.rdb$constraint_name "
                    "join rdb$relation_constraints rcp on rcp.rdb$constraint_name = r.rdb$const_name_uq "
                    "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                    "join rdb$index_segments sp on sp.rdb$index_name = rcp.rdb$index_name and "
                    "sp.rdb$field_position = s.rdb$field_position "
                    "where rc.rdb$constraint_type = 'FOREIGN KEY' and (rc.rdb$relation_name = ? or "
                    "rcp.rdb$relation_name = ?)"),
                {Name, Name});
            break;
        }
        // The child's schema, table and column come first, then the parent's; a select in another
        // order would turn the join round.
        for (const QStringList &row : rows)
            keys.push_back(TQbForeignKey{row.value(0), row.value(1), row.value(2), row.value(3), row.value(4),
                                         row.value(5)});
        return keys;
    }

private:
    // Reads the whole result into memory as text. Parameters fill the question marks in order,
    // counted from 0, so a value needed twice is passed twice.
    std::vector<QStringList> Rows(const QString &Sql, const QStringList &Parameters = {})
    {
        if (!FSession->Connected())
            throw EZelError(QStringLiteral("Not connected to the database"));
        const std::unique_ptr<TSqlCommand> command = FSession->Prepare(Sql);
        for (int i = 0; i < Parameters.size(); ++i)
            command->BindText(i, Parameters[i], nullptr);
        const std::unique_ptr<TSqlCursor> cursor = command->Open();
        std::vector<QStringList> rows;
        while (cursor && cursor->Next()) {
            QStringList row;
            // Trimming takes off the blank padding of fixed-length catalogue columns, which would
            // otherwise become part of the names.
            for (int i = 0; i < cursor->ColumnCount(); ++i)
                row << cursor->Text(i).trimmed();
            rows.push_back(row);
        }
        return rows;
    }

    TReaderConnection FConnection;
    std::unique_ptr<TSqlSession> FSession;
};

} // namespace

std::unique_ptr<TQueryMetadataProvider> CreateSqlMetadataProvider(const TReaderConnection &C)
{
    return std::make_unique<TSqlMetadataProvider>(C);
}

} // namespace ferrolin
