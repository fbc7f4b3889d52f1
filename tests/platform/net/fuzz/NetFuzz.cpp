// The fuzz harness of what the network clients parse from their peers (support/FuzzDriver.h): an
// input's first byte chooses the reader, the rest is what the peer sent. Even: the answer of a
// journal gateway (entries in the journal export format, and the cursors they carry); odd: the
// control replies of an FTP server, one after another as a session reads them. run-fuzzer.sh beside
// it builds and runs the libFuzzer target without a build tree of Clang.

#include "platform/net/FtpControl.h"
#include "platform/net/JournalExport.h"
#include "support/FuzzDriver.h"

#include <QString>

#include <cstdlib>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    // Refused with a message.
    long long Refused = 0;
    // Journal entries and FTP replies read.
    long long Entries = 0;
    long long Replies = 0;
} Tally;

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

void JournalAnswer(QByteArrayView Data)
{
    std::vector<TJournalExportEntry> entries;
    QString error;
    const bool parsed = ParseJournalExport(Data, entries, error);
    // A refusal says why; an answer taken whole leaves no message.
    Check(parsed == error.isEmpty());
    if (!parsed)
        ++Tally.Refused;
    qsizetype bytes = 0;
    for (const TJournalExportEntry &entry : entries) {
        Check(!entry.Fields.empty());
        for (const auto &[name, value] : entry.Fields) {
            Check(!name.isEmpty() && !name.contains('=') && !name.contains('\n'));
            bytes += name.size() + value.size();
        }
        QByteArray id;
        quint64 number = 0;
        if (JournalCursorSequence(entry.Cursor(), id, number))
            Check(!id.isEmpty());
        (void)entry.Value("MESSAGE");
    }
    // Nothing is made up: the fields are never more than the answer.
    Check(bytes <= Data.size());
    Tally.Entries += qint64(entries.size());
}

void FtpReplies(QByteArrayView Data)
{
    while (!Data.isEmpty()) {
        TFtpReply reply;
        qsizetype used = 0;
        QString error;
        const TFtpReplyParse result = ParseFtpReply(Data, reply, used, error);
        if (result == TFtpReplyParse::Invalid) {
            Check(!error.isEmpty());
            ++Tally.Refused;
            return;
        }
        if (result == TFtpReplyParse::Incomplete)
            return;
        Check(used > 0 && used <= Data.size());
        Check(reply.Code >= 100 && reply.Code <= 599);
        Check(reply.Text.startsWith(QByteArray::number(reply.Code)));
        ++Tally.Replies;
        Data = Data.sliced(used);
    }
}

QByteArray Field(const QByteArray &Name, const QByteArray &Value, bool Binary)
{
    if (!Binary)
        return Name + '=' + Value + '\n';
    QByteArray length(8, '\0');
    quint64 size = quint64(Value.size());
    for (int i = 0; i < 8; ++i, size >>= 8)
        length[i] = char(size & 0xff);
    return Name + '\n' + length + Value + '\n';
}

// Well-formed inputs of both readers.
std::vector<QByteArray> Seeds()
{
    const QByteArray cursor =
        "__CURSOR=s=c2ee5be772b64c3b9c3275a928c39190;i=1f;b=0123456789abcdef0123456789abcdef;"
        "m=1;t=60a24182d8240;x=5a84847ce9c73a4\n";
    const QByteArray first = cursor + Field("__REALTIME_TIMESTAMP", "1700000001000000", false) +
                             Field("MESSAGE", "entry 1", false) + Field("PRIORITY", "3", false) +
                             Field("_UID", "0", false) + "\n";
    const QByteArray second = cursor + Field("MESSAGE", "first line\nsecond", true) +
                              Field("DATA", QByteArray("\x00\x01\xfe\xff", 4), true) +
                              Field("TAG", "one", false) + Field("TAG", "two", false) + "\n";
    return {
        '\0' + first,
        '\0' + first + second,
        '\0' + second.left(second.size() - 9),
        QByteArray(1, '\x01') + "220 ProFTPD Server (default) [127.0.0.1]\r\n",
        QByteArray(1, '\x01') +
            "220-Welcome\r\n to this server\r\n220 Ready\r\n504 nosuch: Unknown hostname\r\n",
        QByteArray(1, '\x01') + "500 Unknown command.\n220\n220-a\n",
    };
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{.Name = "fuzz_net",
                                               .Busy = "a parser",
                                               .Seeds = &Seeds,
                                               .Counts = {{"refused with a message", &Tally.Refused},
                                                          {"journal entries read", &Tally.Entries},
                                                          {"FTP replies read", &Tally.Replies}}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char *>(Data) + 1, qsizetype(Size - 1));
    if (Data[0] % 2 == 0)
        JournalAnswer(rest);
    else
        FtpReplies(rest);
    return 0;
}
