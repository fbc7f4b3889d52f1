#include "TestServers.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace ferrolin::test {

namespace {

// Reads SERVERS_DIR/NAME.env, the key=value lines a start script writes once its server runs.
std::optional<ServerInfo> readFacts(const QString &Name)
{
    QFile file(serversDir() + QLatin1Char('/') + Name + QStringLiteral(".env"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    ServerInfo info;
    info.host = values.value(QStringLiteral("host"));
    bool portOk = false;
    info.port = values.value(QStringLiteral("port")).toInt(&portOk);
    info.user = values.value(QStringLiteral("user"));
    info.password = values.value(QStringLiteral("password"));
    info.database = values.value(QStringLiteral("database"));
    info.dsn = values.value(QStringLiteral("dsn"));
    if (info.host.isEmpty() || !portOk || info.port <= 0)
        return std::nullopt;
    return info;
}

// Firebird changes its system tables in every DDL statement, so tests that create tables at the
// same time in one database fail with update conflicts. Each test process therefore gets a database
// of its own beside the fixture's (ctest runs one test per process); the stop script removes them.
std::optional<ServerInfo> ownFirebirdDatabase(ServerInfo Info)
{
    const QString path = QFileInfo(Info.database).absolutePath() + QStringLiteral("/ferrolin-") +
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".fdb");
    if (!QFileInfo::exists(path)) {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
        if (!isql.waitForStarted())
            return Info;
        const QString sql = QStringLiteral("create database '%1/%2:%3' user '%4' password '%5' "
                                           "default character set UTF8;\ncommit;\n")
                                .arg(Info.host)
                                .arg(Info.port)
                                .arg(path, Info.user, Info.password);
        isql.write(sql.toUtf8());
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
            return Info;
    }
    Info.database = path;
    return Info;
}

} // namespace

std::optional<ServerInfo> postgresServer()
{
    return readFacts(QStringLiteral("postgres"));
}

std::optional<ServerInfo> mariadbServer()
{
    return readFacts(QStringLiteral("mariadb"));
}

std::optional<ServerInfo> firebirdServer()
{
    static const std::optional<ServerInfo> info = [] () -> std::optional<ServerInfo> {
        const std::optional<ServerInfo> facts = readFacts(QStringLiteral("firebird"));
        if (!facts)
            return facts;
        return ownFirebirdDatabase(*facts);
    }();
    return info;
}

std::optional<ServerInfo> serverFacts(const QString &Name)
{
    return readFacts(Name);
}

QString testCaFile()
{
    return serversDir() + QStringLiteral("/test-ca/ca.crt");
}

QString missingServerText(const char *Server)
{
    return QStringLiteral("%1: no test server runs (its CTest fixture starts it; see tests/servers, or run "
                          "ctest -R servers_ for the start scripts' output)")
        .arg(QLatin1String(Server));
}

} // namespace ferrolin::test
