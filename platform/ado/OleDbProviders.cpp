/*
 * Translates OLE DB connection strings into logons for ODBC or the Oracle client, and tells which
 * SQL dialect a provider speaks. The provider's name selects a family, and the family selects the
 * mapping. The SQL Server, Access and Oracle mappings send each attribute through a table of
 * keyword rules that store a value, ignore it or refuse it, then check that the required parts are
 * there. The ODBC mapping looks up the attributes it knows and passes over the rest. Errors stop
 * the mapping at the first problem, when the logon may already be partly filled.
 */
#include "platform/ado/OleDbProviders.h"

#include "foundation/ZelToolsConnectionStrings.h"
#include "foundation/ZelTypesConnections.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin {

namespace {

using TAttributes = std::vector<std::pair<QString, QString>>;

// Chooses both the mapping in MapOleDbConnection and the dialect in OleDbSqlSyntax; a new family
// needs a case in each.
enum class TFamily
{
    Odbc,
    SqlServer,
    Access,
    Oracle,
    None
};

// Compares in upper case and without outer blanks. A string that names no provider belongs to the
// ODBC family.
TFamily FamilyOf(const QString &Provider)
{
    const QString p = Provider.trimmed().toUpper();
    // Drops a version suffix: "SQLOLEDB.1" gives "SQLOLEDB".
    const QString name = p.section(QLatin1Char('.'), 0, 0);
    if (p.isEmpty() || name == QLatin1String("MSDASQL"))
        return TFamily::Odbc;
    // These names can carry a version without a dot, as in "SQLNCLI11.1", so their beginning is
    // compared.
    if (name == QLatin1String("SQLOLEDB") || name.startsWith(QLatin1String("SQLNCLI")) ||
        name.startsWith(QLatin1String("MSOLEDBSQL")))
        return TFamily::SqlServer;
    // Tested on the whole name, since the part before the first dot would be just "MICROSOFT".
    if (p.startsWith(QLatin1String("MICROSOFT.JET.OLEDB.")) ||
        p.startsWith(QLatin1String("MICROSOFT.ACE.OLEDB.")))
        return TFamily::Access;
    if (p.startsWith(QLatin1String("ORAOLEDB.ORACLE")) || name == QLatin1String("MSDAORA"))
        return TFamily::Oracle;
    return TFamily::None;
}

// Not the opposite of IsFalse: a word such as "maybe" is neither, which lets the rules refuse it
// instead of guessing.
bool IsTrue(const QString &Value)
{
    const QString v = Value.trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("sspi") ||
           v == QLatin1String("1") || v == QLatin1String("-1");
}

bool IsFalse(const QString &Value)
{
    // An empty value counts as false, so a keyword given without a value does not switch anything
    // on.
    const QString v = Value.trimmed().toLower();
    return v.isEmpty() || v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0");
}

// What a keyword does: takes its value (false with Error when the value has no counterpart).
using TKeyword = std::function<bool(const QString &Value, QString &Error)>;

// One row of a provider's keyword table: several spellings that share one action.
struct TKeywordRule
{
    // Keywords in lower case, separated by "|".
    const char *Keys;
    // Runs once for each occurrence of a keyword, in the order of the connection string.
    TKeyword Take;
};

// Every attribute through the rules of its provider; a keyword no rule names is refused.
bool TakeAttributes(const TAttributes &Attributes, const QString &Provider,
                    const std::vector<TKeywordRule> &Rules, QString &Error)
{
    for (const auto &[key, value] : Attributes) {
        // The provider has already selected the rules, so it needs none itself.
        if (key == QLatin1String("provider"))
            continue;
        const TKeywordRule *rule = nullptr;
        for (const TKeywordRule &r : Rules) {
            // The list is split so that whole keywords are compared: "user" does not match "user
            // id". There is no early exit, so if two rules named the same keyword the later one
            // would be taken.
            if (QString::fromLatin1(r.Keys).split(QLatin1Char('|')).contains(key))
                rule = &r;
        }
        // Refusing an unknown keyword tells the user that a setting would be lost, instead of
        // connecting without it.
        if (!rule) {
            Error = QStringLiteral(
                        "The keyword \"%1\" of the OLE DB provider %2 has no counterpart on this platform")
                        .arg(key, Provider);
            return false;
        }
        // Values taken before the failing keyword stay stored; callers go by the result, not by
        // the targets.
        if (!rule->Take(value, Error))
            return false;
    }
    return true;
}

// A keyword that changes nothing here, whatever its value.
TKeyword NoEffect()
{
    return [](const QString &, QString &) { return true; };
}

// A keyword that changes nothing here at the values Allowed accepts; another value is refused.
TKeyword OnlyWhen(const char *Key, const QString &Provider, bool (*Allowed)(const QString &))
{
    // Provider is copied into the rule, but Key is kept as a pointer and has to be a literal or
    // live as long. Allowed is a plain function pointer, so a lambda passed for it cannot capture
    // anything.
    return [Key, Provider, Allowed](const QString &Value, QString &Error) {
        if (Allowed(Value))
            return true;
        Error =
            QStringLiteral("The keyword \"%1\" of the OLE DB provider %2 has no counterpart on this platform "
                           "for the value %3")
                .arg(QLatin1String(Key), Provider, Value);
        return false;
    };
}

TKeyword Into(QString &Target)
{
    // Holds a reference, so Target must live as long as the rule. When a keyword or one of its
    // synonyms occurs twice, the later value replaces the earlier one.
    return [&Target](const QString &Value, QString &) {
        Target = Value;
        return true;
    };
}

// The keywords every provider's connection strings carry that change nothing here.
void AddCommonRules(std::vector<TKeywordRule> &Rules)
{
    // Appended to the provider's own table, which has to happen before TakeAttributes or these
    // keywords would be refused.
    Rules.push_back({"persist security info|ole db services|prompt|window handle", NoEffect()});
}

// The attributes of a connection string, keys in lower case.
TAttributes AttributesOf(const QString &ConnectionString)
{
    TAttributes attributes = OleDbConnectionAttributes(ConnectionString);
    // Rules and lookups compare keys exactly against lower-case literals, so blanks and capitals
    // have to go first.
    for (auto &attribute : attributes)
        attribute.first = attribute.first.trimmed().toLower();
    return attributes;
}

// The last occurrence of a key wins, as it does with the Into rules. A missing key and an empty
// value both give an empty text.
QString Attribute(const TAttributes &Attributes, const char *Key)
{
    QString value;
    for (const auto &[key, text] : Attributes) {
        if (key == QLatin1String(Key))
            value = text;
    }
    return value;
}

// The ODBC provider: a data source name with its logon, or a whole ODBC connection string.
bool MapOdbc(const TAttributes &Attributes, TOdbcLogon &Logon, QString &Error)
{
    // Unlike the other mappings this one uses no rules, so a keyword it does not look up is passed
    // over without an error.
    Logon.ConnectionString = Attribute(Attributes, "extended properties").trimmed();
    Logon.Dsn = Attribute(Attributes, "data source");
    // The short spellings count only when the long one is missing or empty.
    if (Logon.Dsn.isEmpty())
        Logon.Dsn = Attribute(Attributes, "dsn");
    Logon.UserName = Attribute(Attributes, "user id");
    if (Logon.UserName.isEmpty())
        Logon.UserName = Attribute(Attributes, "uid");
    Logon.Password = Attribute(Attributes, "password");
    if (Logon.Password.isEmpty())
        Logon.Password = Attribute(Attributes, "pwd");
    Logon.Catalog = Attribute(Attributes, "initial catalog");
    // Either one is enough: a complete string can name its driver and server without a data
    // source.
    if (Logon.ConnectionString.isEmpty() && Logon.Dsn.isEmpty()) {
        Error = QStringLiteral("The OLE DB connection string names no data source");
        return false;
    }
    if (!Logon.ConnectionString.isEmpty()) {
        // A logon given beside the ODBC string completes it, unless the string has its own.
        const QString upper = Logon.ConnectionString.toUpper();
        // A reference, so the additions below land in the logon itself; upper is a copy made
        // before them.
        QString &text = Logon.ConnectionString;
        const bool ownUser = upper.contains(QLatin1String("UID=")) || upper.contains(QLatin1String("USER="));
        const bool ownPassword =
            upper.contains(QLatin1String("PWD=")) || upper.contains(QLatin1String("PASSWORD="));
        // User and password are judged separately, so a string with its own UID can still receive
        // the password. The separator is added just when the string does not already end with one.
        if (!Logon.UserName.isEmpty() && !ownUser)
            text += (text.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                    OdbcAttribute(QStringLiteral("UID"), Logon.UserName);
        if (!Logon.Password.isEmpty() && !ownPassword)
            text += (text.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";")) +
                    OdbcAttribute(QStringLiteral("PWD"), Logon.Password);
    }
    return true;
}

// Blank text, "15s" and negative numbers are refused. 0 is accepted, and TAdoConnection::Open then
// sets no timeout. Seconds is written even on failure.
bool LoginTimeout(const QString &Value, int &Seconds, const QString &Provider, QString &Error)
{
    bool ok = false;
    Seconds = Value.trimmed().toInt(&ok);
    if (ok && Seconds >= 0)
        return true;
    Error = QStringLiteral("The connect timeout %1 of the OLE DB provider %2 is no number of seconds")
                .arg(Value, Provider);
    return false;
}

// SQL Server's providers: the SQL Server ODBC driver on the server and database they name.
bool MapSqlServer(const TAttributes &Attributes, const QString &Provider, TOdbcLogon &Logon, QString &Error)
{
    // The rules below store into these locals by reference; they are checked and put together once
    // the whole string has been taken.
    QString server;
    QString database;
    QString user;
    QString password;
    bool integrated = false;
    QStringList extra;
    // Makes a rule that passes a value on under its ODBC name. A blank value adds nothing, which
    // leaves the setting to the driver.
    auto extraAttribute = [&extra](const char *Odbc) {
        return [&extra, Odbc](const QString &Value, QString &) {
            if (!Value.trimmed().isEmpty())
                extra << OdbcAttribute(QLatin1String(Odbc), Value.trimmed());
            return true;
        };
    };
    std::vector<TKeywordRule> rules = {
        {"data source|server|address|addr|network address", Into(server)},
        {"initial catalog|database", Into(database)},
        {"user id|uid|user", Into(user)},
        {"password|pwd", Into(password)},
        {"integrated security|trusted_connection",
         [&integrated, Provider](const QString &Value, QString &Error) {
             // "SSPI", "yes" and "true" switch it on. A value that is neither true nor false is
             // refused, so a typing error does not turn into a logon by password.
             integrated = IsTrue(Value);
             if (integrated || IsFalse(Value))
                 return true;
             Error = QStringLiteral("The Integrated Security %1 of the OLE DB provider %2 is not known")
                         .arg(Value, Provider);
             return false;
         }},
        {"connect timeout|connection timeout|timeout",
         [&Logon, Provider](const QString &Value, QString &Error) {
             return LoginTimeout(Value, Logon.LoginTimeout, Provider, Error);
         }},
        {"application name|app", extraAttribute("APP")},
        {"workstation id|wsid", extraAttribute("WSID")},
        {"current language|language", extraAttribute("Language")},
        {"attachdbfilename|initial file name", extraAttribute("AttachDbFilename")},
        {"use encryption for data|encrypt",
         [&extra, Provider](const QString &Value, QString &Error) {
             // True, "mandatory" and "strict" all become the same requirement. False and
             // "optional" add no attribute, so the driver's own setting applies, and other words
             // are refused.
             if (IsTrue(Value) ||
                 Value.trimmed().compare(QLatin1String("mandatory"), Qt::CaseInsensitive) == 0 ||
                 Value.trimmed().compare(QLatin1String("strict"), Qt::CaseInsensitive) == 0)
                 extra << QStringLiteral("Encryption=require");
             else if (!IsFalse(Value) &&
                      Value.trimmed().compare(QLatin1String("optional"), Qt::CaseInsensitive) != 0)
                 return OnlyWhen("Use Encryption for Data", Provider, IsFalse)(Value, Error);
             return true;
         }},
        // How the provider prepares statements, its packet size and column collation tags leave the
        // rows as they are; characters are always translated.
        {"use procedure for prepare|packet size|tag with column collation when possible", NoEffect()},
        {"auto translate", OnlyWhen("Auto Translate", Provider, IsTrue)},
        {"multipleactiveresultsets|mars connection", OnlyWhen("MultipleActiveResultSets", Provider, IsFalse)},
    };
    AddCommonRules(rules);
    if (!TakeAttributes(Attributes, Provider, rules, Error))
        return false;
    server = server.trimmed();
    // Removed before the colon test below, so "tcp:db1,1500" goes on as "db1,1500" while a name
    // with another protocol prefix, such as "np:", is refused.
    if (server.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        server = server.mid(4);
    // Stands after the prefix is removed, so a bare "tcp:" also counts as no server.
    if (server.isEmpty()) {
        Error =
            QStringLiteral("The OLE DB connection string of the provider %1 names no server (Data Source)")
                .arg(Provider);
        return false;
    }
    if (server.contains(QLatin1Char(':'))) {
        Error = QStringLiteral(
                    "The server %1 of the OLE DB provider %2 is reached over TCP only on this platform")
                    .arg(server, Provider);
        return false;
    }
    QString port;
    // Splits "db1\sales, 1500" into the server "db1\sales" and the port "1500". The port is not
    // checked to be a number.
    if (server.contains(QLatin1Char(','))) {
        port = server.section(QLatin1Char(','), 1).trimmed();
        server = server.section(QLatin1Char(','), 0, 0).trimmed();
    }
    // This computer, also before an instance name ("(local)\SQLEXPRESS").
    const QString host = server.section(QLatin1Char('\\'), 0, 0);
    // Just the host part is replaced: "(local)\SQLEXPRESS" becomes "localhost\SQLEXPRESS", as mid
    // keeps the backslash and the instance.
    if (host == QLatin1String(".") || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        server = QStringLiteral("localhost") + server.mid(host.size());
    // The password is not tested, so an account with an empty one gets as far as the server.
    if (!integrated && user.trimmed().isEmpty()) {
        Error =
            QStringLiteral("The OLE DB connection string of the provider %1 names no user (User ID) and no "
                           "Integrated Security")
                .arg(Provider);
        return false;
    }
    TReaderConnection c;
    c.ConnectionType = dsSqlServer;
    c.Logon.Server = server;
    c.Logon.Database = database;
    // Integrated security wins: a user and password given beside it are not passed on.
    if (!integrated) {
        c.Logon.UserName = user;
        c.Logon.Password = password;
    }
    Logon.ConnectionString = ReaderOdbcConnectionString(c);
    // Put in front, so the port follows the server's part of the string directly and the other
    // extras come after it.
    if (!port.isEmpty())
        extra.prepend(OdbcAttribute(QStringLiteral("Port"), port));
    for (const QString &attribute : std::as_const(extra))
        Logon.ConnectionString += QLatin1Char(';') + attribute;
    return true;
}

// Jet and ACE: the Access ODBC driver on the file they name, which only reads. Workgroup users and
// database passwords have no counterpart there.
bool MapAccess(const TAttributes &Attributes, const QString &Provider, TOdbcLogon &Logon, QString &Error)
{
    QString file;
    // Makes a rule for a keyword that may be present but must be blank, so a password or system
    // database is reported and not ignored.
    auto none = [Provider](const char *Key) {
        return OnlyWhen(Key, Provider, [](const QString &V) { return V.trimmed().isEmpty(); });
    };
    std::vector<TKeywordRule> rules = {
        {"data source|dbq", Into(file)},
        {"user id|uid", OnlyWhen("User ID", Provider,
                                 [](const QString &V) {
                                     // "Admin" is the user Jet assumes by default, so it asks for
                                     // nothing special and is let through.
                                     return V.trimmed().isEmpty() ||
                                            V.trimmed().compare(QLatin1String("admin"),
                                                                Qt::CaseInsensitive) == 0;
                                 })},
        {"password|pwd", none("Password")},
        {"jet oledb:database password", none("Jet OLEDB:Database Password")},
        {"jet oledb:system database", none("Jet OLEDB:System database")},
        {"extended properties", none("Extended Properties")},
        {"connect timeout",
         [&Logon, Provider](const QString &Value, QString &Error) {
             return LoginTimeout(Value, Logon.LoginTimeout, Provider, Error);
         }},
        // The file is only read: the sharing mode and the engine's settings for writing, compacting
        // and creating change nothing.
        {"mode|locale identifier", NoEffect()},
    };
    AddCommonRules(rules);
    // A filtered copy: TakeAttributes would refuse engine settings that have no rule. The two kept
    // by name reach their rules, which refuse them unless they are blank.
    TAttributes attributes;
    for (const auto &attribute : Attributes) {
        // The engine's other settings (locking, compacting, creating) change nothing either.
        if (!attribute.first.startsWith(QLatin1String("jet oledb:")) ||
            attribute.first == QLatin1String("jet oledb:database password") ||
            attribute.first == QLatin1String("jet oledb:system database"))
            attributes.push_back(attribute);
    }
    if (!TakeAttributes(attributes, Provider, rules, Error))
        return false;
    file = file.trimmed();
    // Tested after trimming, so a Data Source of blanks counts as missing. Whether the file exists
    // is not looked at here.
    if (file.isEmpty()) {
        Error = QStringLiteral("The OLE DB connection string of the provider %1 names no file (Data Source)")
                    .arg(Provider);
        return false;
    }
    TReaderConnection c;
    c.ConnectionType = dsAccess;
    c.SourceFile = file;
    // The timeout is already in Logon, stored there by its rule; just the string is filled here.
    Logon.ConnectionString = ReaderOdbcConnectionString(c);
    return true;
}

// Oracle's providers: our Oracle client on the database they name.
bool MapOracle(const TAttributes &Attributes, const QString &Provider, TOracleLogon &Logon, QString &Error)
{
    // These rules write straight into the caller's logon, so after a refusal it can hold some of
    // the values.
    std::vector<TKeywordRule> rules = {
        {"data source", Into(Logon.Database)},
        {"user id|uid", Into(Logon.UserName)},
        {"password|pwd", Into(Logon.Password)},
        {"dba privilege",
         [&Logon, Provider](const QString &Value, QString &Error) {
             // An empty value leaves ConnectAs as it was, which is the ordinary logon of a fresh
             // TOracleLogon. For any other word the rule with an always false test is called just
             // to build the usual refusal text.
             const QString v = Value.trimmed().toUpper();
             if (v == QLatin1String("SYSDBA"))
                 Logon.ConnectAs = ocaSYSDBA;
             else if (v == QLatin1String("SYSOPER"))
                 Logon.ConnectAs = ocaSYSOPER;
             else if (!v.isEmpty())
                 return OnlyWhen("DBA Privilege", Provider, [](const QString &) { return false; })(Value,
                                                                                                   Error);
             return true;
         }},
        // Fetch sizes and caches change how rows travel, not which.
        {"fetchsize|chunksize|cachetype|distribtx|stmtcachesize|metadatapooling|pwdchgdlg", NoEffect()},
        {"osauthent", OnlyWhen("OSAuthent", Provider, IsFalse)},
        {"plsqlrset", OnlyWhen("PLSQLRSet", Provider, IsFalse)},
    };
    AddCommonRules(rules);
    if (!TakeAttributes(Attributes, Provider, rules, Error))
        return false;
    // Blanks are ignored for this test, but the name itself is stored as it was written.
    if (Logon.Database.trimmed().isEmpty()) {
        Error =
            QStringLiteral("The OLE DB connection string of the provider %1 names no database (Data Source)")
                .arg(Provider);
        return false;
    }
    return true;
}

} // namespace

bool MapOleDbConnection(const QString &ConnectionString, TOleDbLogon &Logon, QString &Error)
{
    const TAttributes attributes = AttributesOf(ConnectionString);
    // Starts from a fresh logon, so ReadOnly or the Oracle client of an earlier mapping cannot
    // survive when the caller reuses the variable.
    Logon = TOleDbLogon();
    Logon.Provider = Attribute(attributes, "provider").trimmed();
    switch (FamilyOf(Logon.Provider)) {
    case TFamily::Odbc:
        return MapOdbc(attributes, Logon.Odbc, Error);
    case TFamily::SqlServer:
        return MapSqlServer(attributes, Logon.Provider, Logon.Odbc, Error);
    case TFamily::Access:
        // Set from the family before the mapping runs; the caller learns from it that the source
        // cannot be written.
        Logon.ReadOnly = true;
        return MapAccess(attributes, Logon.Provider, Logon.Odbc, Error);
    case TFamily::Oracle:
        // Callers must look at Client to know which half of the logon is filled: Oracle here, Odbc
        // for the other families.
        Logon.Client = TOleDbClient::Oracle;
        return MapOracle(attributes, Logon.Provider, Logon.Oracle, Error);
    // Leaves the switch for the refusal below, which quotes the provider as the user wrote it
    // apart from outer blanks.
    case TFamily::None:
        break;
    }
    Error = QStringLiteral("The OLE DB provider ") + Logon.Provider +
            QStringLiteral(" is not available on this platform");
    return false;
}

// Needs just the provider, so it gives an answer even for a string that MapOleDbConnection would
// refuse.
TSqlSyntax OleDbSqlSyntax(const QString &ConnectionString)
{
    const TAttributes attributes = AttributesOf(ConnectionString);
    switch (FamilyOf(Attribute(attributes, "provider"))) {
    case TFamily::SqlServer:
    // Access shares SQL Server's syntax here, so markers in its statements are found by the same
    // rules.
    case TFamily::Access:
        return TSqlSyntax::SqlServer;
    case TFamily::Oracle:
        return TSqlSyntax::Oracle;
    case TFamily::Odbc:
    // An unknown provider is no error at this point and gets the standard syntax, as does ODBC,
    // where the provider's name does not tell which database is behind it.
    case TFamily::None:
        break;
    }
    return TSqlSyntax::Standard;
}

} // namespace ferrolin
