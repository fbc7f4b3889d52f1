// The RSS kind (dsRSS): one RSS 2.0 feed downloaded over http or https (certificates always
// checked), one row per item of its channel, seven text columns.

#include "reader/RowSink.h"
#include "reader/SourceRead.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"
#include "platform/xml/XmlDocument.h"

#include <QUrl>

#include <curl/curl.h>
#include <libxml/xpath.h>

#include <memory>

namespace ferrolin {

namespace {

// Column names and the child element of an item that fills them.
constexpr std::pair<const char *, const char *> FeedColumns[] = {
    {"[guid]", "guid"},   {"[category]", "category"},       {"[Author]", "author"}, {"[pubDate]", "pubDate"},
    {"[Title]", "title"}, {"[Description]", "description"}, {"[link]", "link"},
};

size_t collectBody(char *Data, size_t Size, size_t Count, void *Body)
{
    static_cast<QByteArray *>(Body)->append(Data, qsizetype(Size * Count));
    return Size * Count;
}

// The feed's bytes; redirects are followed, to http and https addresses only.
QByteArray downloadFeed(const QString &Address)
{
    const QUrl url(Address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw EZelError(QStringLiteral("The feed address \"%1\" is no http or https address").arg(Address));
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw EZelError(QStringLiteral("The HTTP client cannot start"));
    QByteArray body;
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toEncoded();
    // Tests and sites with an authority of their own name its certificates here.
    const QByteArray authorities = qgetenv("FERROLIN_CA_FILE");
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!authorities.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, authorities.constData());
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that sends nothing for a minute is given up.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK)
        throw EZelError(QStringLiteral("The feed \"%1\" cannot be downloaded: %2")
                            .arg(Address, QString::fromUtf8(error[0] ? error : curl_easy_strerror(result))));
    return body;
}

// The first child element of Item with that name (outside any namespace), as an XPath of the
// item's child would select it.
const xmlNode *childNamed(const xmlNode *Item, const char *Name)
{
    for (const xmlNode *child = Item->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && !child->ns && xmlStrEqual(child->name, BAD_CAST Name))
            return child;
    }
    return nullptr;
}

void DefineRssColumns(TSourceRead &Source)
{
    TRowSink sink(Source);
    sink.DefineColumns(std::size(FeedColumns), TColumnNaming::Fixed, TColumnIds::FromZero);
    for (size_t i = 0; i < std::size(FeedColumns); ++i)
        sink.DefineColumn(qsizetype(i), QString::fromLatin1(FeedColumns[i].first));
}

void ReadRSS(TSourceRead &Source)
{
    const TReaderConnection &connection = Source.Connection();
    Source.LogInformation(QStringLiteral("Source RSS is: ") + Source.MaskPasswords(connection.SourceFile));
    DefineRssColumns(Source);

    TXmlDocument feed;
    // The feed is read in the encoding it declares.
    feed.LoadBytes(downloadFeed(connection.SourceFile), connection.SourceFile);
    Source.ResetCounters();
    Source.StatusInfo().Source = Source.MaskPasswords(connection.SourceFile);

    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> context(
        xmlXPathNewContext(feed.Document()), xmlXPathFreeContext);
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> items(
        context ? xmlXPathEvalExpression(BAD_CAST "/rss/channel/item", context.get()) : nullptr,
        xmlXPathFreeObject);
    const int count = items && items->nodesetval ? items->nodesetval->nodeNr : 0;
    Source.StatusInfo().Max = count;
    Source.LogRecordCount(count);
    Source.SetFirstRecordInFile();
    TRowSink sink(Source);
    // The items are walked once, each looked at where it stands.
    for (int n = 0; n < count; ++n) {
        const xmlNode *item = items->nodesetval->nodeTab[n];
        TTrValues &row = Source.Row();
        for (size_t i = 0; i < std::size(FeedColumns); ++i) {
            row[i].StrValue = GetNodeText(childNamed(item, FeedColumns[i].second));
            row[i].ValueIsNull = false;
        }
        if (!sink.DeliverRow())
            break;
    }
}

} // namespace

const TSourceKind &RssSourceKind()
{
    static const TSourceKind kind = [] {
        TSourceKind entry;
        entry.Keyword = QStringLiteral("RSS");
        entry.Form.Browse = TSourceBrowse::Url;
        entry.Editor.ReloadsOnColumns = true;
        entry.Image = 191;
        entry.Kind = dsRSS;
        entry.FixedColumnNames = true;
        entry.Drive = TSourceDrive::Once;
        entry.Read = &ReadRSS;
        entry.DefineColumns = &DefineRssColumns;
        entry.ProbeColumns = [](TSourceRead &) { return 7; };
        TSourceForm &form = entry.Form;
        form.Caption = QStringLiteral("RSS Feed");
        form.Order = 27;
        form.Page = TSourcePage::Url;
        form.PageHeight = 70;
        form.Show({scBrowseData});
        form.Check(TSourceCheckField::SourceFile, QStringLiteral("Please provide URL"));
        return entry;
    }();
    return kind;
}

} // namespace ferrolin
