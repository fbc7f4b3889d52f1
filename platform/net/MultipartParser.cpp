/*
 * Splits a multipart body into parts and reads parameters out of header values, working on bytes
 * so that binary content passes unchanged. Parse goes from one boundary line to the next,
 * gathering a part's header lines and then its content; TMultipartPart::Parameter searches those
 * lines through HeaderParameter. A body that breaks off early still yields the parts completed
 * before the break.
 */
#include "platform/net/MultipartParser.h"

namespace ferrolin {

namespace {

bool isBlank(char C)
{
    return C == ' ' || C == '\t';
}

} // namespace

// "Text/HTML; charset=x" gives "text/html".
QByteArray TMultipartParser::MediaType(const QByteArray &ContentType)
{
    const qsizetype semicolon = ContentType.indexOf(';');
    return (semicolon < 0 ? ContentType : ContentType.left(semicolon)).trimmed().toLower();
}

// Walks the segments after the first semicolon, comparing names without regard to case; the first
// match wins. A parameter present but empty, as in name="", gives an empty value, while a missing
// one gives nullopt.
std::optional<QByteArray> TMultipartParser::HeaderParameter(const QByteArray &HeaderValue,
                                                            const QByteArray &Name)
{
    const QByteArray wanted = Name.toLower();
    qsizetype at = HeaderValue.indexOf(';');
    while (at >= 0 && at < HeaderValue.size()) {
        ++at;
        while (at < HeaderValue.size() && isBlank(HeaderValue.at(at)))
            ++at;
        const qsizetype equals = HeaderValue.indexOf('=', at);
        const qsizetype nextSemicolon = HeaderValue.indexOf(';', at);
        // A segment without an equals sign of its own is passed over. In "a; flag; name=x" the
        // name would otherwise be read as "flag; name". When no semicolon follows either, at
        // becomes -1 and the loop ends.
        if (equals < 0 || (nextSemicolon >= 0 && nextSemicolon < equals)) {
            at = nextSemicolon;
            continue;
        }
        const QByteArray name = HeaderValue.mid(at, equals - at).trimmed().toLower();
        qsizetype pos = equals + 1;
        while (pos < HeaderValue.size() && isBlank(HeaderValue.at(pos)))
            ++pos;
        QByteArray value;
        if (pos < HeaderValue.size() && HeaderValue.at(pos) == '"') {
            ++pos;
            while (pos < HeaderValue.size() && HeaderValue.at(pos) != '"') {
                // A backslash stands for the character after it, so an escaped quote joins the
                // value and does not end it.
                if (HeaderValue.at(pos) == '\\' && pos + 1 < HeaderValue.size())
                    ++pos;
                value += HeaderValue.at(pos++);
            }
            // The search resumes at the closing quote, so a semicolon inside the quotes, as in
            // filename="a;b.txt", does not split the value.
            at = HeaderValue.indexOf(';', pos);
        } else {
            const qsizetype end = HeaderValue.indexOf(';', pos);
            value = HeaderValue.mid(pos, end < 0 ? -1 : end - pos).trimmed();
            at = end;
        }
        if (name == wanted)
            return value;
    }
    return std::nullopt;
}

// The header's own name is not examined, so an earlier line wins whichever header it is. An empty
// result can mean either no parameter or an empty one.
QByteArray TMultipartPart::Parameter(const QByteArray &Name) const
{
    for (const QByteArray &header : Headers)
        if (const std::optional<QByteArray> value = TMultipartParser::HeaderParameter(header, Name))
            return *value;
    return {};
}

TMultipartParser::TResult TMultipartParser::Parse(const QByteArray &Body, const QByteArray &Boundary,
                                                  std::vector<TMultipartPart> &Parts)
{
    Parts.clear();
    const QByteArray marker = "--" + Boundary;
    // The first boundary line: at the start of the body or of a line.
    qsizetype at = Body.startsWith(marker) ? 0 : -1;
    if (at < 0) {
        // The leading line feed keeps a marker in the middle of a line from matching; the search
        // lands on it, hence the step of one to the marker.
        const qsizetype found = Body.indexOf("\n" + marker);
        if (found < 0)
            return TResult::NoBoundary;
        at = found + 1;
    }
    const QByteArray delimiter = "\r\n" + marker;
    for (;;) {
        // at: the start of a boundary line.
        const qsizetype afterMarker = at + marker.size();
        // With boundary X this is the line "--X--", which ends the body; whatever follows is
        // ignored.
        if (Body.mid(afterMarker, 2) == "--")
            return Parts.empty() ? TResult::ClosedFirst : TResult::Parts;
        const qsizetype lineEnd = Body.indexOf('\n', afterMarker);
        if (lineEnd < 0)
            return Parts.empty() ? TResult::NoBoundary : TResult::Parts;
        qsizetype pos = lineEnd + 1;
        TMultipartPart part;
        // Header lines up to the empty line; a line starting with a blank continues the one before.
        for (;;) {
            const qsizetype end = Body.indexOf('\n', pos);
            // The body stops inside the headers: the part under way is dropped and earlier ones
            // stay.
            if (end < 0)
                return TResult::Parts;
            QByteArray line = Body.mid(pos, end - pos);
            if (line.endsWith('\r'))
                line.chop(1);
            pos = end + 1;
            if (line.isEmpty())
                break;
            // Unfolds a continued header into one line joined by a single space, so
            // HeaderParameter sees its parameters together. A blank-led line with no header before
            // it is kept as a header itself.
            if (isBlank(line.at(0)) && !part.Headers.isEmpty())
                part.Headers.last() += ' ' + line.trimmed();
            else
                part.Headers.append(line);
        }
        // The line break before a marker belongs to the delimiter, not the content: "abc", CR, LF,
        // "--X" gives "abc".
        qsizetype next = Body.indexOf(delimiter, pos);
        qsizetype contentEnd = next;
        // A sender that ends lines with LF alone.
        if (next < 0) {
            next = Body.indexOf("\n" + marker, pos);
            contentEnd = next;
            if (next < 0) {
                // Without a further boundary the rest of the body counts as the last part's
                // content.
                part.Content = Body.mid(pos);
                Parts.push_back(std::move(part));
                return TResult::Parts;
            }
            at = next + 1;
        } else {
            // Steps over CR and LF so that at stands on the marker again, as the top of the loop
            // requires; the LF-only branch steps over one byte.
            at = next + 2;
        }
        part.Content = Body.mid(pos, contentEnd - pos);
        Parts.push_back(std::move(part));
    }
}

} // namespace ferrolin
