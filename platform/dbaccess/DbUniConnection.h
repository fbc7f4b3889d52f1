#pragma once

// A connection of the database-access layer from the settings of a database-access-pack
// connection (SetupUniConnection): the provider chooses the backend, the logon and the specific
// options (time-out, compression, TLS and its certificates) become the backend's own parameters.
//
// SQL Server Compact Edition has no Linux client: its provider is refused with a clear error.

#include "foundation/ZelToolsConnectionStrings.h"
#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

// The backend of a provider name ("MYSQL", "POSTGRESQL", "INTERBASE", "SQLITE"); raises EDbError
// for any other, "SQL SERVER" (Compact Edition) included.
TDbKind DbKindOfProvider(const QString &ProviderName);

TDbLogon DbLogonOfUniConnection(const TUniConnection &U);

// Connects as U says; raises EDbError.
std::unique_ptr<TDbConnection> OpenUniConnection(const TUniConnection &U);

} // namespace ferrolin
