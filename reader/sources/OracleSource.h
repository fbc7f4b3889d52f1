#pragma once

// What the metadata helper asks of an Oracle database, on a session of its own that logs on with
// the connection's values (Server the net service name, UserName, Password, OraConnectAs; of an
// OLE DB connection, those its connection string in Server names for an Oracle provider).

#include "foundation/ZelTypesConnections.h"

#include <QStringList>

namespace ferrolin {

// The tables of the logon user (with Views its views too), or with Procedures its procedures, as
// "OWNER.NAME" ("OWNER.PACKAGE.NAME" for a procedure of a package), a name with a blank in double
// quotes. A refused logon or list raises the server's message.
void ListOracleObjects(const TReaderConnection &C, bool Procedures, bool Views, QStringList &List);

// Logs on and off again; a refused logon raises the server's message.
void TestOracleLogon(const TReaderConnection &C);

} // namespace ferrolin
