// The FTP directory kind (dsFTP): one row per entry of a remote folder's listing (permissions,
// size, modification time, name), over plain FTP, FTP over TLS or SFTP as the configuration's TLS
// value says. Files are listed, never transferred. When TLS is asked for, a server that cannot give
// it fails the read: nothing, the password least of all, goes in clear.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/FindFile.h"
#include "foundation/ZelException.h"
#include "platform/net/FtpClient.h"
#include "platform/net/FtpListParser.h"
#include "platform/net/SftpClient.h"

namespace ferrolin {

namespace {

// Lists the entries of a remote folder and turns them into rows of four text columns. ReadFTP is
// the way in: it takes the client pair from the reader, defines the columns, resets the counters
// and picks the protocol by the TLS mode. Both listing functions copy the connection settings into
// their client, connect through connectLogged and hand entries to deliverEntry, whose false result
// ends the listing. FTP parses the complete listing before the first row goes out, while SFTP
// delivers from a callback as entries arrive.
class TFileTransferClients : public TSourceClient
{
public:
    TFtpClient Ftp;
    TSftpClient Sftp;

    // A read connects at most one of the two clients; which one is not tracked, so both are
    // disconnected.
    void Close() override
    {
        Ftp.Disconnect();
        Sftp.Disconnect();
    }
};

// The Tls.Mode value that selects SFTP in ReadFTP. Modes 0 to 3 are looked up in the protocol
// table of ListFTPDirectory.
constexpr int SftpSetting = 4;

// A missing time gives an empty text, which deliverEntry stores as null. A present one is written
// without a zone, such as 2024-03-05 07:08:09.
QString modifiedText(const std::optional<QDateTime> &Modified)
{
    return Modified ? Modified->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// Text and null flag are both written on every call, so nothing of an earlier entry stays in the
// value. With NullWhenEmpty false, an empty text is kept as an empty, non-null string.
void setEntryValue(TTrValue &Value, const QString &Text, bool NullWhenEmpty)
{
    Value.StrValue = Text;
    Value.ValueIsNull = NullWhenEmpty && Text.isEmpty();
}

// Delivers one entry; false when the read is to stop (cancelled, or the row limit reached).
bool deliverEntry(TSourceRead &Source, const QString &Permissions, bool PermissionsMayBeNull,
                  const std::optional<qint64> &Size, const std::optional<QDateTime> &Modified,
                  const QString &Name)
{
    TTrValues &row = Source.Row();
    setEntryValue(row[0], Permissions, PermissionsMayBeNull);
    // A size of zero is the text "0" and not null; only an entry without a size gives null.
    setEntryValue(row[1], Size ? QString::number(*Size) : QString(), true);
    setEntryValue(row[2], modifiedText(Modified), true);
    setEntryValue(row[3], Name, false);
    // The row limit ends the listing: no further folder is walked.
    return TRowSink(Source, TRowLimit::Records, TLimitEnds::Read).DeliverRow();
}

// Connects Client between the log lines of both protocols; a failure is logged and passed on.
template<class TClient>
void connectLogged(TSourceRead &Source, TClient &Client)
{
    Source.LogInformation(QStringLiteral("Connecting to: ") + Source.Connection().Logon.Server);
    try {
        Client.Connect();
    } catch (...) {
        Source.LogError(QStringLiteral("Failed"));
        throw;
    }
    Source.LogInformation(QStringLiteral("Connected!"));
}

void ListFTPDirectory(TSourceRead &Source, TFtpClient &Client)
{
    const TReaderConnection &connection = Source.Connection();
    // The settings have to be in the client before connectLogged runs below.
    Client.Host = connection.Logon.Server;
    Client.Port = connection.Logon.Port;
    Client.UserName = connection.Logon.UserName;
    Client.Password = connection.Logon.Password;
    Client.Passive = connection.Passive;
    Client.DataPort = connection.DataPort;
    Client.DataPortFrom = connection.DataPortFrom;
    Client.DataPortTo = connection.DataPortTo;
    Client.KeepAlive = connection.KeepAlive;
    // TLS 3 asks for TLS as 2 does: a server without it fails rather than get the password in clear.
    const struct
    {
        int Setting;
        const char *Line;
        TFtpClient::TSecurity Security;
    } protocols[] = {
        {0, "Using File Transfer Protocol", TFtpClient::TSecurity::None},
        {1, "FTP over implicit TLS/SSL", TFtpClient::TSecurity::Implicit},
        {2, "FTP over explicit TLS/SSL Require TLS", TFtpClient::TSecurity::Explicit},
        {3, "FTP over explicit TLS/SSL", TFtpClient::TSecurity::Explicit},
    };
    Client.Security = TFtpClient::TSecurity::None;
    // The settings in the table are distinct, so at most one row matches: mode 1 logs the implicit
    // line and sets Implicit.
    for (const auto &protocol : protocols) {
        if (protocol.Setting == connection.Tls.Mode) {
            Source.LogInformation(QLatin1String(protocol.Line));
            Client.Security = protocol.Security;
        }
    }
    Client.UseHostCommand = connection.UseHostCommand;
    // Looks at Security, so it has to follow the loop above. It only warns: the flag stays set and
    // the connection is still attempted.
    if (Client.UseHostCommand && Client.Security == TFtpClient::TSecurity::Implicit)
        Source.LogWarning(
            QStringLiteral("The HOST command is not sent over implicit TLS, which starts before "
                           "any command: connecting without it (explicit TLS sends it)"));
    connectLogged(Source, Client);
    Source.LogInformation(QStringLiteral("Changing Remote directory to: ") + connection.Directory);
    // The listing calls below pass a mask but no folder, so the remote directory must be changed
    // first.
    Client.ChangeDirectory(connection.Directory);
    Source.LogInformation(QStringLiteral("Done!"));
    Source.LogInformation(QStringLiteral("Getting List of files"));
    Source.LogInformation(QStringLiteral("Mask: ") + connection.FilesMask);
    std::vector<TFtpListEntry> entries = TFtpListParser::Parse(Client.List(connection.FilesMask));
    // An empty folder gets here too and costs a second listing request.
    if (entries.empty()) {
        // A server whose detailed listing gives nothing that can be read: the names alone.
        for (QByteArray line : Client.ListNames(connection.FilesMask).split('\n')) {
            // Trimming drops the CR of CRLF line ends: "a.txt\r\nb.txt\r\n" splits into three
            // pieces, of which the last is empty and skipped, leaving two entries.
            line = line.trimmed();
            if (!line.isEmpty()) {
                TFtpListEntry entry;
                entry.Name = QString::fromUtf8(line);
                entries.push_back(std::move(entry));
            }
        }
    }
    Source.StatusInfo().Max = static_cast<qint64>(entries.size());
    for (const TFtpListEntry &entry : entries)
        if (!deliverEntry(Source, entry.Permissions, true, entry.Size, entry.Modified, entry.Name))
            break;
    Source.LogInformation(QStringLiteral("Done!"));
    // Taken from the reader's record counter and not from entries.size(), since the loop may have
    // stopped early.
    Source.LogInformation(QStringLiteral("Found: %1 File(s)").arg(Source.CurRecNo()));
}

void ListSFTPDirectory(TSourceRead &Source, TSftpClient &Client)
{
    const TReaderConnection &connection = Source.Connection();
    Source.LogInformation(QStringLiteral("SSH File Transfer Protocol"));
    Client.Host = connection.Logon.Server;
    Client.Port = connection.Logon.Port;
    Client.UserName = connection.Logon.UserName;
    Client.Password = connection.Logon.Password;
    // For SFTP the key setting of the TLS group names the key file; the password is handed over as
    // well.
    Client.KeyFile = connection.Tls.Key;
    connectLogged(Source, Client);
    Source.LogInformation(QStringLiteral("Getting List of files"));
    Source.LogInformation(QStringLiteral("Mask: ") + connection.FilesMask);
    // The mask is matched here, entry by entry, whereas the FTP listing passes it to the server.
    if (connection.FilesMask.isEmpty())
        throw EZelError(QStringLiteral("The files mask is empty: give one, such as * for every entry"));
    // Mask and names are both upper-cased, so case does not matter: "*.csv" is compared as "*.CSV"
    // with "REPORT.CSV" for Report.csv.
    const QString mask = connection.FilesMask.toUpper();
    // The callback returns true to go on, also for an entry it skips, and false to end the
    // listing. Cancelling is looked at first, so skipped entries cannot delay it.
    Client.List(connection.Directory, [&](const TSftpEntry &Entry) {
        if (Source.Aborted())
            return false;
        // Dropped before the mask is tried, because a mask such as * would let them through.
        if (Entry.Name == QLatin1String(".") || Entry.Name == QLatin1String(".."))
            return true;
        if (!TFindFile::MatchesMask(Entry.Name.toUpper(), mask))
            return true;
        // The first ten characters of a Unix-style long name are type and permissions: "-rw-r--r--
        // 1 ..." gives "-rw-r--r--". A shorter long name is taken whole.
        return deliverEntry(Source, Entry.LongName.left(10), false, Entry.Size, Entry.Modified, Entry.Name);
    });
    Source.LogInformation(QStringLiteral("Done!"));
    Source.LogInformation(QStringLiteral("Found: %1 File(s)").arg(Source.CurRecNo()));
}

// Used both by ReadFTP and on its own through the kind's DefineColumns. The order of the names
// must match the indexes 0 to 3 that deliverEntry fills.
void DefineFtpColumns(TSourceRead &Source)
{
    const char *const names[] = {"[Permissions]", "Size", "[Modified]", "[FileName]"};
    TRowSink sink(Source);
    sink.DefineColumns(std::size(names), TColumnNaming::Fixed, TColumnIds::FromOne);
    for (qsizetype i = 0; i < qsizetype(std::size(names)); ++i)
        sink.DefineColumn(i, QLatin1String(names[i]), TextColumn(QStringLiteral("STRING"), 100));
}

void ReadFTP(TSourceRead &Source)
{
    TFileTransferClients &clients = Source.Client<TFileTransferClients>();
    DefineFtpColumns(Source);
    // Has to come before the listing, whose closing log line reports CurRecNo as the number of
    // files found.
    Source.ResetCounters();
    Source.SetFirstRecordInFile();
    Source.StatusInfo().Source = Source.Connection().Logon.Server;
    if (Source.Connection().Tls.Mode == SftpSetting)
        ListSFTPDirectory(Source, clients.Sftp);
    else
        ListFTPDirectory(Source, clients.Ftp);
    // Each read connects anew.
    Source.ReleaseClient<TFileTransferClients>();
}

} // namespace

// The description is built on the first call and shared by later ones, so the returned reference
// stays valid until the program ends.
const TSourceKind &FtpSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("FTP");
        entry.Image = 65;
        entry.Kind = dsFTP;
        entry.FixedColumnNames = true;
        // One call of ReadFTP walks the whole listing itself.
        entry.Drive = TSourceDrive::Once;
        entry.Place = TSourcePlace::Server;
        entry.StatusPerRow = true;
        entry.Read = &ReadFTP;
        entry.DefineColumns = &DefineFtpColumns;
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("FTP Directory List");
        form.Order = 26;
        form.Page = TSourcePage::FTP;
        form.PageHeight = 180;
        form.Show({scDataPorts, scLogon});
        form.EditorDisables = true;
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
