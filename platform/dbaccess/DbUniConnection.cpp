#include "platform/dbaccess/DbUniConnection.h"

namespace ferrolin {

TDbKind DbKindOfProvider(const QString &ProviderName)
{
    const QString Name = ProviderName.trimmed().toUpper();
    if (Name == QLatin1String("MYSQL"))
        return TDbKind::MySql;
    if (Name == QLatin1String("POSTGRESQL"))
        return TDbKind::PostgreSQL;
    if (Name == QLatin1String("INTERBASE"))
        return TDbKind::Firebird;
    if (Name == QLatin1String("SQLITE"))
        return TDbKind::SQLite;
    if (Name == QLatin1String("SQL SERVER"))
        throw EDbError(QStringLiteral("SQL Server Compact Edition is not available on this platform"));
    throw EDbError(
        QStringLiteral("The database provider \"%1\" is not available on this platform").arg(ProviderName));
}

TDbLogon DbLogonOfUniConnection(const TUniConnection &U)
{
    TDbLogon Logon;
    Logon.Server = U.Server;
    Logon.Port = U.Port;
    Logon.Database = U.Database;
    Logon.UserName = U.Username;
    Logon.Password = U.Password;
    const QString Name = U.ProviderName.trimmed().toUpper();
    const QString Prefix =
        Name == QLatin1String("MYSQL") ? QStringLiteral("MySQL.") : QStringLiteral("PostgreSQL.");
    if (Name == QLatin1String("MYSQL") || Name == QLatin1String("POSTGRESQL")) {
        Logon.ConnectTimeout = U.SpecificOption(Prefix + QStringLiteral("ConnectionTimeout")).toInt();
        Logon.SSLCACert = U.SpecificOption(Prefix + QStringLiteral("SSLCACert"));
        Logon.SSLCert = U.SpecificOption(Prefix + QStringLiteral("SSLCert"));
        Logon.SSLKey = U.SpecificOption(Prefix + QStringLiteral("SSLKey"));
    }
    if (Name == QLatin1String("MYSQL")) {
        Logon.Compress = U.SpecificOption(QStringLiteral("MySQL.Compress"))
                             .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        Logon.UseTLS = U.SpecificOption(QStringLiteral("MySQL.Protocol")) == QLatin1String("mpSSL");
    } else if (Name == QLatin1String("POSTGRESQL")) {
        const QString Mode = U.SpecificOption(QStringLiteral("PostgreSQL.SSLMode"));
        Logon.UseTLS = !Mode.isEmpty() && Mode != QLatin1String("smDisable");
    }
    return Logon;
}

std::unique_ptr<TDbConnection> OpenUniConnection(const TUniConnection &U)
{
    return TDbConnection::Open(DbKindOfProvider(U.ProviderName), DbLogonOfUniConnection(U));
}

} // namespace ferrolin
