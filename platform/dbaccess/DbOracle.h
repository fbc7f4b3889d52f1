#pragma once

// The backend of Oracle, on the Oracle layer (platform/oracle): one session whose statements each
// take effect as they run (committed at once), except those run between StartTransaction and
// Commit or Rollback. Oracle keeps a cursor open across commits, so rows can be read and written
// over the one session. Loads of Oracle targets go through their writer: this backend has no bulk
// loader.

#include "foundation/ZelTypesConnections.h"
#include "platform/dbaccess/DbAccess.h"

namespace ferrolin {

// Logs on as C says; raises EZelError when the client is missing, the Oracle layer's error with
// the server's message when the logon fails.
std::unique_ptr<TDbConnection> OpenOracleConnection(const TReaderConnection &C);

} // namespace ferrolin
