#pragma once

// Connection strings for the ODBC driver manager and OLE DB providers, the settings of a
// database-access-pack connection, and the path-macro expansion of a reader configuration.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace ferrolin {

// The driver clause of SQL Server ODBC strings ("DRIVER={FreeTDS}") and the provider clause of
// SQL Server OLE DB strings; the ODBC binding sets them at start from the installed drivers.
extern QString SqlServerDriverText;
extern QString SqlServerProviderText;

// A value for an ODBC connection string: as it is, or in braces with every "}" doubled when it
// holds ";", "{", "}" or surrounding blanks, so that it can never add an attribute of its own.
QString OdbcConnectionValue(const QString &Value);
// "Key=Value" with the value quoted as above.
QString OdbcAttribute(const QString &Key, const QString &Value);

// A value for an OLE DB connection string: as it is, or in double quotes with every double quote
// doubled when it holds ";", "=", a quote or surrounding blanks.
QString OleDbConnectionValue(const QString &Value);
// A value always in double quotes, inner double quotes doubled (the extended properties).
QString OleDbQuotedValue(const QString &Value);

// The "Key=Value" pairs of a connection string, keys and values as written (case kept, blanks
// around a key or a plain value trimmed, parts without "=" passed over). ODBC values may stand in
// braces with "}}" for a brace of the value; OLE DB values in double or single quotes with the quote
// doubled. What OdbcAttribute and OleDbConnectionValue write reads back to the same pairs.
using TConnectionAttributes = std::vector<std::pair<QString, QString>>;
TConnectionAttributes OdbcConnectionAttributes(const QString &ConnectionString);
TConnectionAttributes OleDbConnectionAttributes(const QString &ConnectionString);
// The pairs joined by ";" with each value quoted for its kind; pairs with an empty key are left out.
QString OdbcConnectionText(const TConnectionAttributes &Attributes);
QString OleDbConnectionText(const TConnectionAttributes &Attributes);

// Text (a connection string or a message holding one) with the value of every "PWD=" and
// "Password=" attribute replaced by "*****", braced and quoted values included; for messages that
// name a connection.
QString MaskConnectionPasswords(const QString &Text);

// ODBC connection strings of the file and SQL Server kinds; the empty text for the other kinds.
QString ReaderOdbcConnectionString(const TReaderConnection &C);
QString WriterOdbcConnectionString(const TWriterConnection &W);

// OLE DB connection strings; kinds without their own form wrap their ODBC string in MSDASQL.
QString ReaderOleDbConnectionString(const TReaderConnection &C);
QString WriterOleDbConnectionString(const TWriterConnection &W);

// Replaces each of the 42 texts of C that take variables (its file, logon, statement and service
// texts) by Replace's result, in their fixed order (SourceFile, Directory, Server, ... QueueName).
// Description, BDEDriver, BDEParameters, SOAPInterface, SOAPUrl and RootNode stay as they are.
void ReplaceReaderTexts(TReaderConnection &C, const std::function<QString(const QString &)> &Replace);

// A copy of C with the path macro expanded in the texts of ReplaceReaderTexts.
TReaderConnection ExpandReaderConnection(const TReaderConnection &C);

// The settings of a database-access-pack connection: provider, provider-specific options (in the
// order set, as "Name=Value" entries) and the logon.
struct TUniConnection
{
    bool LoginPrompt = true;
    bool Connected = false;
    QString ProviderName;
    QStringList SpecificOptions;
    QString Server;
    QString Username;
    QString Password;
    QString Database;
    qint32 Port = 0;

    void Disconnect() { Connected = false; }
    // Sets a specific option, replacing an earlier value of the same name.
    void SetSpecificOption(const QString &Name, const QString &Value);
    // The value of a specific option, empty when it is not set.
    QString SpecificOption(const QString &Name) const;
};

// Configures U for the database-access-pack kind of C and leaves it disconnected.
void SetupUniConnection(const TReaderConnection &C, TUniConnection &U);

} // namespace ferrolin
