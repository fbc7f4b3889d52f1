/*
 * Turns the settings of a TUniConnection into an open TDbConnection. OpenUniConnection finds the
 * backend kind from the provider name, builds a TDbLogon from the same settings and hands both to
 * TDbConnection::Open. No state is kept between calls, and a provider without native access ends
 * in an EDbError before any connecting starts.
 */
#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin {

TDbKind DbKindOfProvider(const QString &ProviderName)
{
    const TDbDialect *dialect = DbDialectOfProvider(ProviderName);
    if (dialect && dialect->Access == TSqlAccess::Native)
        return dialect->Native;
    // A known dialect that states a reason is refused with that reason; the general message below
    // serves unknown names and dialects without one.
    if (dialect && dialect->Unavailable)
        throw EDbError(QString::fromLatin1(dialect->Unavailable));
    throw EDbError(
        QStringLiteral("The database provider \"%1\" is not available on this platform").arg(ProviderName));
}

TDbLogon DbLogonOfUniConnection(const TUniConnection &U)
{
    TDbLogon logon;
    logon.Server = U.Server;
    logon.Port = U.Port;
    logon.Database = U.Database;
    logon.UserName = U.Username;
    logon.Password = U.Password;
    const QString name = U.ProviderName.trimmed().toUpper();
    const QString prefix =
        name == QLatin1String("MYSQL") ? QStringLiteral("MySQL.") : QStringLiteral("PostgreSQL.");
    if (name == QLatin1String("MYSQL") || name == QLatin1String("POSTGRESQL")) {
        // toInt gives 0 for an option that is empty or no number, so a bad time-out raises no
        // error here.
        logon.ConnectTimeout = U.SpecificOption(prefix + QStringLiteral("ConnectionTimeout")).toInt();
        logon.SSLCACert = U.SpecificOption(prefix + QStringLiteral("SSLCACert"));
        logon.SSLCert = U.SpecificOption(prefix + QStringLiteral("SSLCert"));
        logon.SSLKey = U.SpecificOption(prefix + QStringLiteral("SSLKey"));
    }
    if (name == QLatin1String("MYSQL")) {
        logon.Compress = U.SpecificOption(QStringLiteral("MySQL.Compress"))
                             .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        logon.UseTLS = U.SpecificOption(QStringLiteral("MySQL.Protocol")) == QLatin1String("mpSSL");
    } else if (name == QLatin1String("POSTGRESQL")) {
        const QString mode = U.SpecificOption(QStringLiteral("PostgreSQL.SSLMode"));
        logon.UseTLS = !mode.isEmpty() && mode != QLatin1String("smDisable");
    }
    return logon;
}

std::unique_ptr<TDbConnection> OpenUniConnection(const TUniConnection &U)
{
    return TDbConnection::Open(DbKindOfProvider(U.ProviderName), DbLogonOfUniConnection(U));
}

} // namespace ferrolin
