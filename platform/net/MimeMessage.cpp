/*
 * Turns the raw bytes of a mail into a TMimeMessage through GMime. Parse reads them from an
 * in-memory stream, copies out date, senders, priority and subject, and then either decodes a lone
 * text body into Body or sends the parts through addPart, which classes each with isAttachment and
 * appends it to Parts. TGObject releases the stream, parser and message at scope end, so the
 * result holds its own copies and no pointer into GMime.
 */
#include "platform/net/MimeMessage.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QStringDecoder>

#include <gmime/gmime.h>

#include <mutex>

namespace ferrolin {

namespace {

void initialiseGMime()
{
    // GMime has to be initialised before its other calls. With call_once one of several concurrent
    // Parse calls does it while the rest wait.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Frees a GObject when the scope ends.
template<class T>
struct TGObject
{
    T *Object = nullptr;
    explicit TGObject(T *Value)
        : Object(Value)
    {}
    ~TGObject()
    {
        if (Object)
            g_object_unref(Object);
    }
    // A copy would release the same reference a second time.
    TGObject(const TGObject &) = delete;
    TGObject &operator=(const TGObject &) = delete;
};

QString fromUtf8(const char *Text)
{
    return Text ? QString::fromUtf8(Text) : QString();
}

// Text in a named character set; the 8-bit code page when the set is unknown or not named.
QString decodeText(const QByteArray &Bytes, const char *Charset)
{
    if (Charset && *Charset) {
        QStringDecoder decoder(Charset);
        if (decoder.isValid())
            return decoder.decode(Bytes);
    }
    return AnsiToString(Bytes);
}

// Writing the data wrapper, not the part, undoes the transfer encoding: a base64 part comes out as
// its original bytes.
QByteArray decodedContent(GMimePart *Part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(Part);
    if (!content)
        return {};
    TGObject<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.Object);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.Object));
    // The byte array belongs to the stream, so its bytes are copied before the stream is released
    // on return.
    return QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// Unlike decodedContent, this writes headers and body with their encodings left in place, so an
// enclosed message becomes a complete mail again.
QByteArray objectBytes(GMimeObject *Object)
{
    TGObject<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(Object, nullptr, stream.Object);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.Object));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// X-Priority wins when it starts with a digit from 1 to 5: "1 (Highest)" gives 0 and "5" gives 4.
// Otherwise the first of the word headers with a known word decides, and a word such as "normal"
// just moves on to the next header.
int priorityOf(GMimeObject *Message)
{
    if (const char *value = g_mime_object_get_header(Message, "X-Priority")) {
        const QByteArray text = QByteArray(value).trimmed();
        if (!text.isEmpty() && text.at(0) >= '1' && text.at(0) <= '5')
            return text.at(0) - '1';
    }
    for (const char *header : {"Importance", "X-MSMail-Priority", "Priority"}) {
        if (const char *value = g_mime_object_get_header(Message, header)) {
            const QByteArray text = QByteArray(value).trimmed().toLower();
            if (text == "high" || text == "urgent")
                return 1;
            if (text == "low" || text == "non-urgent")
                return 3;
        }
    }
    return 2;
}

// Must not be given a multipart, because the code below the first test treats Object as a
// GMimePart; addPart and Parse rule multiparts out beforehand.
bool isAttachment(GMimeObject *Object)
{
    if (GMIME_IS_MESSAGE_PART(Object))
        return true;
    GMimePart *part = GMIME_PART(Object);
    // A file name alone is enough: an inline text/plain part named notes.txt counts as an
    // attachment.
    if (g_mime_part_is_attachment(part) || g_mime_part_get_filename(part))
        return true;
    GMimeContentType *type = g_mime_object_get_content_type(Object);
    // What remains has neither an attachment disposition nor a name, so the type decides:
    // text/html is text, image/png an attachment.
    return !type || !g_mime_content_type_is_type(type, "text", "*");
}

void addPart(GMimeObject *Object, TMimeMessage &Message)
{
    // The multipart walk also reports the nested containers themselves. They hold no content of
    // their own, and their children are reported separately.
    if (GMIME_IS_MULTIPART(Object))
        return;
    TMimePart part;
    if (isAttachment(Object)) {
        part.Kind = TMimePart::TKind::Attachment;
        if (GMIME_IS_MESSAGE_PART(Object)) {
            GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(Object));
            // An enclosed message that GMime could not build still gets its entry, with empty
            // content.
            part.Content = inner ? objectBytes(GMIME_OBJECT(inner)) : QByteArray();
            part.FileName = fromUtf8(g_mime_object_get_content_disposition_parameter(Object, "filename"));
        } else {
            part.Content = decodedContent(GMIME_PART(Object));
            part.FileName = fromUtf8(g_mime_part_get_filename(GMIME_PART(Object)));
        }
    } else {
        part.Kind = TMimePart::TKind::Text;
        part.Content = decodedContent(GMIME_PART(Object));
        part.Text = decodeText(part.Content, g_mime_object_get_content_type_parameter(Object, "charset"));
    }
    Message.Parts.push_back(std::move(part));
}

// Adapts addPart to GMime's callback signature; Data must point to the TMimeMessage being filled.
void collectParts(GMimeObject *, GMimeObject *Object, gpointer Data)
{
    addPart(Object, *static_cast<TMimeMessage *>(Data));
}

} // namespace

TMimeMessage TMimeMessage::Parse(const QByteArray &Bytes)
{
    initialiseGMime();
    TGObject<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(Bytes.constData(), static_cast<size_t>(Bytes.size())));
    TGObject<GMimeParser> parser(g_mime_parser_new_with_stream(stream.Object));
    TGObject<GMimeMessage> parsed(g_mime_parser_construct_message(parser.Object, nullptr));
    if (!parsed.Object)
        throw EZelError(QStringLiteral("The message cannot be read as a mail message"));
    GMimeMessage *message = parsed.Object;
    GMimeObject *object = GMIME_OBJECT(message);

    TMimeMessage result;
    // Going through epoch seconds applies the sender's offset, so Date is the same moment in local
    // time; the offset itself is not kept.
    if (GDateTime *date = g_mime_message_get_date(message))
        result.Date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date)).toLocalTime();
    if (InternetAddressList *from = g_mime_message_get_from(message)) {
        QStringList addresses;
        for (int i = 0; i < internet_address_list_length(from); ++i) {
            // FALSE asks for readable names instead of encoded words. The returned string belongs
            // to the caller, hence the g_free once it is copied.
            char *text =
                internet_address_to_string(internet_address_list_get_address(from, i), nullptr, FALSE);
            addresses << fromUtf8(text);
            g_free(text);
        }
        result.From = addresses.join(QStringLiteral(", "));
    }
    result.Priority = priorityOf(object);
    result.Subject = fromUtf8(g_mime_message_get_subject(message));

    GMimeObject *body = g_mime_message_get_mime_part(message);
    // A message with headers but no body is still a valid result, with HasParts false and Body
    // empty.
    if (!body)
        return result;
    if (GMIME_IS_MULTIPART(body)) {
        result.HasParts = true;
        g_mime_multipart_foreach(GMIME_MULTIPART(body), collectParts, &result);
    } else if (GMIME_IS_PART(body) && isAttachment(body)) {
        result.HasParts = true;
        addPart(body, result);
    } else if (GMIME_IS_PART(body)) {
        result.Body = decodeText(decodedContent(GMIME_PART(body)),
                                 g_mime_object_get_content_type_parameter(body, "charset"));
    } else if (GMIME_IS_MESSAGE_PART(body)) {
        result.HasParts = true;
        addPart(body, result);
    }
    return result;
}

} // namespace ferrolin
