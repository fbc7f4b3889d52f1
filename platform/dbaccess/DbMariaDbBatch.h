#pragma once

// Rows of statements sent to MariaDB in batches of multi-statement texts (TDbBatch).

#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

class TMariaDbConnection;

std::unique_ptr<TDbBatch> CreateMariaDbBatch(TMariaDbConnection &Connection, const QStringList &Statements,
                                             int BatchRows, const TDbKeyedRows &Keyed);

} // namespace ferrolin
