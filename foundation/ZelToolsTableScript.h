#pragma once

// The CREATE TABLE script for the discovered columns of a source ("Generate Table Creation Script"
// of the package editor).

#include "foundation/ZelODBCFieldDesc.h"
#include "foundation/ZelTypes.h"

#include <QByteArray>

namespace ferrolin {

// "create table " TableName " (" and one line per column: its name, quoted for the dialect, and its
// type for Oracle (dsOracle) or SQL Server (dsSqlServer); CHAR(length) for every column of other
// dialects. The last comma becomes ")". Text in the 8-bit code page.
QByteArray CreateTableStatement(const QByteArray &TableName, const TODBCFieldDescs &Columns,
                                TDataSourceType Dialect);

} // namespace ferrolin
