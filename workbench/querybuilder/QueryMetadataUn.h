#pragma once

// What the query builder reads of a connection: its tables, views, procedures and synonyms, their columns and
// foreign keys through the catalogue, the database's own name (ODBC), and the workbench's connection the
// query runs on. Two families: the kinds whose catalogue is read with SQL on the connection itself (MySQL,
// PostgreSQL, InterBase/Firebird, SQLite, Oracle), and ODBC (ODBC data sources, SQL Server, Access,
// dBase, Excel and the ODBC provider of OLE DB), whose catalogue functions need a connection of
// their own. A provider is made unconnected; every call on it but Connect needs the connection and
// raises EZelError with the server's or the driver's message.

#include "foundation/ZelTypesConnections.h"
#include "query/SqlConnection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ferrolin {

struct TQbObject
{
    QString Schema;
    QString Name;
    bool View = false;
    bool Procedure = false;
    // A synonym (an alias) of another object; read like a table, its columns are those of that object.
    bool Synonym = false;
};

// One column pair of a foreign key: Table.Column refers to RefTable.RefColumn.
struct TQbForeignKey
{
    QString Schema;
    QString Table;
    QString Column;
    QString RefSchema;
    QString RefTable;
    QString RefColumn;
};

class TQueryMetadataProvider
{
public:
    virtual ~TQueryMetadataProvider();

    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    // The tables and views (no system objects), ordered by schema and name, then the stored
    // procedures and functions, then the synonyms, where the catalogue lists them.
    virtual std::vector<TQbObject> Objects() = 0;
    // The columns of an object (a procedure's: those of the rows it returns), in their order; empty
    // when it is unknown.
    virtual QStringList Columns(const QString &Schema, const QString &Name) = 0;
    // The foreign keys of the object and those that refer to it; empty where the catalogue has none.
    virtual std::vector<TQbForeignKey> ForeignKeys(const QString &Schema, const QString &Name) = 0;
    // The connection the query runs on (the workbench's); connected and disconnected with the
    // provider.
    virtual TSqlConnection &Session() = 0;
    // The database's name as the driver reports it; empty where the kind says it.
    virtual QString DbmsName() { return QString(); }
};

// The provider of a connection kind; null for kinds the builder has no connection for on this
// platform (the BDE, SQL Server Compact Edition, JDBC and the sources that are no databases).
std::unique_ptr<TQueryMetadataProvider> CreateMetadataProvider(const TReaderConnection &C);

// The two families.
std::unique_ptr<TQueryMetadataProvider> CreateSqlMetadataProvider(const TReaderConnection &C);
std::unique_ptr<TQueryMetadataProvider> CreateOdbcMetadataProvider(const TReaderConnection &C);

} // namespace ferrolin
