#pragma once

// Rows of one statement pipelined to PostgreSQL in batches (TDbBatch).

#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

class TPgConnection;

std::unique_ptr<TDbBatch> CreatePgBatch(TPgConnection &Connection, const QString &Sql, int BatchRows,
                                        const TDbKeyedRows &Keyed);

} // namespace ferrolin
