#pragma once

// Where the import wizard posts its rows: the columns of one table and the inserts into it, all in
// one transaction that the wizard commits or rolls back. Each row is posted with typed values, and a
// refused row is undone alone (a savepoint), so the rows after it are still tried and each one's
// verdict is known before anything is kept.

#include "platform/dbaccess/DbAccess.h"
#include "query/SqlConnection.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ferrolin {

struct TImportColumn
{
    QString Name;
    TDbValueClass Class = TDbValueClass::Text;
};

class TImportTarget
{
public:
    virtual ~TImportTarget();

    // The table's columns, in their order.
    virtual const std::vector<TImportColumn> &Columns() const = 0;
    virtual void StartTransaction() = 0;
    // Inserts one row: a value (a null QVariant for NULL) for each of the listed columns (indices
    // into Columns). EZelError with the server's message; the transaction goes on.
    virtual void InsertRow(const std::vector<int> &Columns, const std::vector<QVariant> &Values) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

// A table of a database-access-layer connection (not owned), named as a statement names it.
// EZelError when the table has no columns the catalogue knows.
std::unique_ptr<TImportTarget> CreateTableImportTarget(TDbConnection &Connection, const QString &Table);
// A table of a workbench connection of any kind (ODBC, Oracle), through its statements with values
// bound as text in the forms the column kinds take. Runs on the caller's thread while the
// connection is idle. EZelError when the table has no columns the catalogue knows.
std::unique_ptr<TImportTarget> CreateStatementImportTarget(TSqlConnection &Session, const QString &Table);

} // namespace ferrolin
