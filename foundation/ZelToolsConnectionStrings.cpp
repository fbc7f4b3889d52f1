/*
 * Builds ODBC and OLE DB connection strings from reader and writer configurations, takes such
 * strings apart into key and value pairs, and joins pairs again. A configuration is first reduced
 * to one logon record, whose text form comes from the dialect of its connection type, so the same
 * two builders serve readers and writers. Values pass through the quoting rules of their syntax,
 * and the parser undoes the same rules. The rest replaces or expands the texts of a reader
 * configuration, masks passwords and fills a connection object from a reader's logon.
 */
#include "foundation/ZelToolsConnectionStrings.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelSettings.h"
#include "foundation/ZelToolsEnums.h"

#include <QRegularExpression>

#include <iterator>

namespace ferrolin {

// Both texts are read at each call, so a changed value goes into the SQL Server strings built
// afterwards.
QString SqlServerDriverText = QStringLiteral("DRIVER={SQL Server}");
QString SqlServerProviderText = QStringLiteral("Provider=SQLOLEDB.1");

namespace {

bool hasSurroundingBlanks(const QString &Value)
{
    return !Value.isEmpty() && (Value.front().isSpace() || Value.back().isSpace());
}

// One non-blank part is enough: a user name without a password still counts as a logon, while
// blanks alone do not.
bool hasCredentials(const QString &UserName, const QString &Password)
{
    return !UserName.trimmed().isEmpty() || !Password.trimmed().isEmpty();
}

// The path macro expanded and every double quote removed.
QString expandedFile(const QString &File)
{
    // The quotes go after the expansion, so those brought in by the macro's folder are removed
    // too.
    return ExpandPathMacros(File).remove(QLatin1Char('"'));
}

// The parts both sides share: the kind and the logon of a reader or writer configuration.
struct TLogon
{
    TConnectionTextForm kind = TConnectionTextForm::Other;
    QString File;
    QString Directory;
    QString Server;
    QString Database;
    QString UserName;
    QString Password;
    // The writer's logon clears this, so only a reader's dBASE string carries DBQ beside
    // DefaultDir.
    bool DbfHasDbq = true;
};

// Builds the driver string for Access, dBASE and SQL Server; any other kind, such as Oracle, gives
// an empty string.
QString odbcString(const TLogon &L)
{
    switch (L.kind) {
    case TConnectionTextForm::Access:
        return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};") +
               OdbcAttribute(QStringLiteral("DBQ"), L.File) + QLatin1Char(';');
    case TConnectionTextForm::Dbf: {
        QString s =
            QStringLiteral("DRIVER={Microsoft Access dBASE Driver (*.dbf, *.ndx, *.mdx)};FIL=dBASE 5.0;"
                           "Exclusive=No;Collate=Machine;NULL=NO;DELETED=NO;BACKGROUNDFETCH=NO;") +
            OdbcAttribute(QStringLiteral("DefaultDir"), L.Directory) + QLatin1Char(';');
        if (L.DbfHasDbq)
            s += OdbcAttribute(QStringLiteral("DBQ"), L.Directory) + QLatin1Char(';');
        return s;
    }
    case TConnectionTextForm::SqlServer: {
        QString s = SqlServerDriverText + QLatin1Char(';') +
                    OdbcAttribute(QStringLiteral("Server"), L.Server) + QLatin1Char(';') +
                    OdbcAttribute(QStringLiteral("Database"), L.Database);
        // Uid and Pwd are written as a pair even when one is empty; the Windows logon is asked for
        // only when both are blank.
        if (hasCredentials(L.UserName, L.Password))
            s += QLatin1Char(';') + OdbcAttribute(QStringLiteral("Uid"), L.UserName) + QLatin1Char(';') +
                 OdbcAttribute(QStringLiteral("Pwd"), L.Password);
        else
            s += QStringLiteral(";Trusted_Connection=Yes");
        return s;
    }
    default:
        return QString();
    }
}

QString oleDbAttribute(const char *Key, const QString &Value)
{
    return QLatin1String(Key) + QLatin1Char('=') + OleDbConnectionValue(Value);
}

// Builds the provider string for the kind. Kinds without a provider of their own here, such as
// Access and dBASE, go through the ODBC bridge MSDASQL with their whole driver string nested as
// one value.
QString oleDbString(const TLogon &L)
{
    QString s;
    switch (L.kind) {
    case TConnectionTextForm::Oracle:
        s = QStringLiteral("Provider=OraOLEDB.Oracle.1;") + oleDbAttribute("Password", L.Password) +
            QLatin1Char(';') + oleDbAttribute("User ID", L.UserName) + QLatin1Char(';') +
            oleDbAttribute("Data Source", L.Server);
        break;
    case TConnectionTextForm::SqlServer:
        s = SqlServerProviderText + QLatin1Char(';');
        if (!hasCredentials(L.UserName, L.Password))
            s += QStringLiteral("Integrated Security=SSPI;");
        s += oleDbAttribute("Password", L.Password) + QLatin1Char(';') +
             oleDbAttribute("User ID", L.UserName) + QLatin1Char(';') +
             oleDbAttribute("Initial Catalog", L.Database) + QLatin1Char(';') +
             oleDbAttribute("Data Source", L.Server);
        break;
    case TConnectionTextForm::Odbc:
        // Server may hold a complete ODBC string instead of a data source name. It is then nested
        // whole, and UserName and Password are not added.
        if (L.Server.toUpper().contains(QLatin1String("DRIVER=")))
            s = QStringLiteral("Provider=MSDASQL.1;Extended Properties=") + OleDbQuotedValue(L.Server);
        else
            s = QStringLiteral("Provider=MSDASQL.1;") + oleDbAttribute("Password", L.Password) +
                QLatin1Char(';') + oleDbAttribute("User ID", L.UserName) + QLatin1Char(';') +
                oleDbAttribute("Data Source", L.Server);
        break;
    // Here Server is the finished connection string, so the other logon fields are ignored.
    case TConnectionTextForm::OleDb:
        s = L.Server;
        break;
    default:
        // The nested string has its own ";" and "=", so it is quoted unconditionally to stay one
        // value.
        s = QStringLiteral("Provider=MSDASQL.1;Extended Properties=") + OleDbQuotedValue(odbcString(L));
        break;
    }
    // The logon builders expand only the file and the directory; macros in the server, database or
    // a complete string are resolved here. The ODBC builder has no such step.
    return ExpandPathMacros(s);
}

TLogon readerLogon(const TReaderConnection &C)
{
    TLogon l;
    l.kind = DbDialectOf(C.ConnectionType).TextForm;
    l.File = expandedFile(C.SourceFile);
    l.Directory = ExpandPathMacros(C.Directory);
    l.Server = C.Logon.Server;
    l.Database = C.Logon.Database;
    l.UserName = C.Logon.UserName;
    l.Password = C.Logon.Password;
    return l;
}

// Differs from the reader's version in its source fields and in leaving out DBQ for dBASE.
TLogon writerLogon(const TWriterConnection &W)
{
    TLogon l;
    l.kind = DbDialectOf(W.ConnectionType).TextForm;
    l.File = expandedFile(W.TargetFile);
    l.Directory = ExpandPathMacros(W.TargetDirectory);
    l.Server = W.Logon.Server;
    l.Database = W.Logon.Database;
    l.UserName = W.Logon.UserName;
    l.Password = W.Logon.Password;
    l.DbfHasDbq = false;
    return l;
}

} // namespace

// Encloses a value in braces only when it would otherwise be misread, doubling each closing brace
// inside: a;b} becomes {a;b}}}. An "=" needs no braces, and an empty value stays bare.
QString OdbcConnectionValue(const QString &Value)
{
    if (!Value.contains(QLatin1Char(';')) && !Value.contains(QLatin1Char('{')) &&
        !Value.contains(QLatin1Char('}')) && !hasSurroundingBlanks(Value))
        return Value;
    QString inner = Value;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString OdbcAttribute(const QString &Key, const QString &Value)
{
    return Key + QLatin1Char('=') + OdbcConnectionValue(Value);
}

QString OleDbQuotedValue(const QString &Value)
{
    QString inner = Value;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Unlike the ODBC rule, "=" and both quote characters force quoting, and braces do not: a=b
// becomes "a=b". Single quotes count because a value starting with one would be read as quoted.
QString OleDbConnectionValue(const QString &Value)
{
    if (!Value.contains(QLatin1Char(';')) && !Value.contains(QLatin1Char('=')) &&
        !Value.contains(QLatin1Char('"')) && !Value.contains(QLatin1Char('\'')) &&
        !hasSurroundingBlanks(Value))
        return Value;
    return OleDbQuotedValue(Value);
}

namespace {

// The end of a value that starts at From: a brace-enclosed ODBC value ends at its single closing
// brace, a quoted OLE DB value at its single closing quote, a plain value at the next ";". Value
// receives the value without its enclosing marks; the result is where the next pair starts.
qsizetype readValue(const QString &S, qsizetype From, bool Odbc, QString &Value)
{
    qsizetype j = From;
    while (j < S.size() && S[j].isSpace())
        ++j;
    // Braces enclose only in ODBC and quotes only in OLE DB; in the other syntax they are ordinary
    // characters of a plain value.
    const QChar open = j < S.size() ? S[j] : QChar();
    const bool braced = Odbc && open == u'{';
    const bool quoted = !Odbc && (open == u'"' || open == u'\'');
    if (!braced && !quoted) {
        const qsizetype end = S.indexOf(QLatin1Char(';'), From);
        // A length of -1 takes the rest of the string when no ";" follows.
        Value = S.mid(From, end < 0 ? -1 : end - From).trimmed();
        return end < 0 ? S.size() : end + 1;
    }
    const QChar close = braced ? QChar(u'}') : open;
    Value.clear();
    ++j;
    while (j < S.size()) {
        if (S[j] == close) {
            // A doubled closing mark is one character of the value: {a}}b} reads as a}b. Without a
            // closing mark the value runs to the end of the string.
            if (j + 1 < S.size() && S[j + 1] == close) {
                Value += close;
                j += 2;
                continue;
            }
            ++j;
            break;
        }
        Value += S[j++];
    }
    // Anything between the closing mark and the next ";" is skipped.
    const qsizetype end = S.indexOf(QLatin1Char(';'), j);
    return end < 0 ? S.size() : end + 1;
}

// Collects the pairs in the order of the text, keeping repeated keys and dropping pairs with an
// empty key. Each round moves i past a ";" or past the value just read, so the loop ends.
TConnectionAttributes connectionAttributes(const QString &S, bool Odbc)
{
    TConnectionAttributes attributes;
    qsizetype i = 0;
    while (i < S.size()) {
        const qsizetype eq = S.indexOf(QLatin1Char('='), i);
        const qsizetype semi = S.indexOf(QLatin1Char(';'), i);
        // In "abc;Uid=sa" the ";" at 3 comes before the "=" at 7, so reading goes on at 4 with
        // Uid.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without "=" names nothing.
            i = semi < 0 ? S.size() : semi + 1;
            continue;
        }
        const QString key = S.mid(i, eq - i).trimmed();
        QString value;
        i = readValue(S, eq + 1, Odbc, value);
        if (!key.isEmpty())
            attributes.emplace_back(key, value);
    }
    return attributes;
}

// Quote selects the syntax and must match the parser that will read the text. Pairs with a blank
// key are left out, and no ";" follows the last pair.
QString connectionText(const TConnectionAttributes &Attributes, QString (*Quote)(const QString &))
{
    QStringList parts;
    for (const auto &[key, value] : Attributes)
        if (!key.trimmed().isEmpty())
            parts.append(key.trimmed() + QLatin1Char('=') + Quote(value));
    return parts.join(QLatin1Char(';'));
}

} // namespace

TConnectionAttributes OdbcConnectionAttributes(const QString &ConnectionString)
{
    return connectionAttributes(ConnectionString, true);
}

TConnectionAttributes OleDbConnectionAttributes(const QString &ConnectionString)
{
    return connectionAttributes(ConnectionString, false);
}

QString OdbcConnectionText(const TConnectionAttributes &Attributes)
{
    return connectionText(Attributes, &OdbcConnectionValue);
}

QString OleDbConnectionText(const TConnectionAttributes &Attributes)
{
    return connectionText(Attributes, &OleDbConnectionValue);
}

// Keeps the key as spelled and puts five asterisks in place of the value, whatever its length:
// "Uid=sa;Pwd={a;b};Server=x" becomes "Uid=sa;Pwd=*****;Server=x".
QString MaskConnectionPasswords(const QString &Text)
{
    // A value in braces ends at a single "}" ("}}" is one brace of the value), a quoted one at a
    // single double quote, any other at the next ";".
    static const QRegularExpression password(
        QStringLiteral("\\b((?:pwd|password)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}?|\"(?:[^\"]|\"\")*\"?|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = Text;
    masked.replace(password, QStringLiteral("\\1*****"));
    return masked;
}

QString ReaderOdbcConnectionString(const TReaderConnection &C)
{
    return odbcString(readerLogon(C));
}

QString WriterOdbcConnectionString(const TWriterConnection &W)
{
    return odbcString(writerLogon(W));
}

QString ReaderOleDbConnectionString(const TReaderConnection &C)
{
    return oleDbString(readerLogon(C));
}

QString WriterOleDbConnectionString(const TWriterConnection &W)
{
    return oleDbString(writerLogon(W));
}

// Calls Replace once for each listed text, in list order, and writes the result back into C. If
// Replace throws, the texts before that one stay replaced.
void ReplaceReaderTexts(TReaderConnection &C, const std::function<QString(const QString &)> &Replace)
{
    QString *const texts[] = {
        &C.SourceFile,
        &C.Directory,
        &C.Logon.Server,
        &C.OdbcDsnName,
        &C.Logon.Database,
        &C.Logon.UserName,
        &C.Logon.Password,
        &C.SelectStatement,
        &C.ResponseFile,
        &C.FilesMask,
        &C.TablesMask,
        &C.ADMask,
        &C.TextLayout.Delimiter,
        &C.LineTerminator,
        &C.TextLayout.Quote,
        &C.Table,
        &C.Tables,
        &C.RejectedFile,
        &C.RDelimiter,
        &C.RQuote,
        &C.Sql.Separator,
        &C.Sql.Before,
        &C.Sql.After,
        &C.Xml.TableTag,
        &C.Xml.RecordTag,
        &C.XMLTransformation,
        &C.Tls.CACert,
        &C.Tls.Cert,
        &C.Tls.Key,
        &C.SourceFileCreationDate,
        &C.Service.Client_id,
        &C.Service.Client_Secret,
        &C.Service.Security_Token,
        &C.Service.Environment,
        &C.Email,
        &C.SearchString,
        &C.TransformationName,
        &C.PackageName,
        &C.Proxy.Server,
        &C.Proxy.UserName,
        &C.Proxy.Password,
        &C.QueueName,
    };
    // Stops the build when the list changes without this count. It does not notice a new field of
    // the configuration, which has to be added to the list by hand.
    static_assert(std::size(texts) == 42);
    for (QString *text : texts)
        *text = Replace(*text);
}

// Works on a copy, so the caller's configuration keeps its macros.
TReaderConnection ExpandReaderConnection(const TReaderConnection &C)
{
    TReaderConnection x = C;
    ReplaceReaderTexts(x, ExpandPathMacros);
    return x;
}

void TUniConnection::SetSpecificOption(const QString &Name, const QString &Value)
{
    // The "=" belongs to the prefix so that a name does not match a longer one starting with it,
    // as Port would match PortName.
    const QString prefix = Name + QLatin1Char('=');
    for (QString &entry : SpecificOptions) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive)) {
            // The entry keeps its place in the list but takes the spelling of Name given here.
            entry = prefix + Value;
            return;
        }
    }
    SpecificOptions.append(prefix + Value);
}

// Returns the first match, ignoring case. A missing option and one with an empty value both give
// an empty text.
QString TUniConnection::SpecificOption(const QString &Name) const
{
    const QString prefix = Name + QLatin1Char('=');
    for (const QString &entry : SpecificOptions) {
        if (entry.startsWith(prefix, Qt::CaseInsensitive))
            return entry.mid(prefix.size());
    }
    return QString();
}

// Copies the logon as it stands, without expanding macros; a caller that needs them resolved
// passes the result of ExpandReaderConnection.
void SetupUniConnection(const TReaderConnection &C, TUniConnection &U)
{
    U.LoginPrompt = false;
    // Disconnects before any setting changes, so none is altered on an open connection.
    U.Disconnect();
    const TDbDialect &dialect = DbDialectOf(C.ConnectionType);
    // A dialect without a provider leaves the ProviderName already in U.
    if (dialect.Provider)
        U.ProviderName = QLatin1String(dialect.Provider);
    U.Server = C.Logon.Server;
    U.Username = C.Logon.UserName;
    U.Password = C.Logon.Password;
    U.Database = C.Logon.Database;
    U.Port = C.Logon.Port;
    // Runs last, so the dialect finds the common logon already in U and its own changes are not
    // overwritten here.
    if (dialect.ProviderOptions)
        dialect.ProviderOptions(C, U);
}

} // namespace ferrolin
