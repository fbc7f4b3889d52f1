#pragma once

// The parts of a multipart body (RFC 2046, as HTML forms send them: multipart/form-data): each
// part's header lines and content, split at the lines "--" boundary and ended by "--" boundary "--".
// Lines before the first boundary are skipped. Also the parameter rule of HTTP header values
// (name=token or name="quoted \"string\"").

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace ferrolin {

struct TMultipartPart
{
    QList<QByteArray> Headers;
    QByteArray Content;

    // The first header parameter of that name among the part's header lines; empty when none.
    QByteArray Parameter(const QByteArray &Name) const;
};

class TMultipartParser
{
public:
    enum class TResult
    {
        Parts,
        // No boundary line at all.
        NoBoundary,
        // The closing boundary comes before any part.
        ClosedFirst
    };

    // Splits Body at Boundary into Parts.
    static TResult Parse(const QByteArray &Body, const QByteArray &Boundary,
                         std::vector<TMultipartPart> &Parts);

    // The value of parameter Name of a header value such as 'form-data; name="a"; filename="b.txt"',
    // unquoted; nothing when the value has no such parameter.
    static std::optional<QByteArray> HeaderParameter(const QByteArray &HeaderValue, const QByteArray &Name);
    // The media type of a Content-Type value, lower-cased, without parameters.
    static QByteArray MediaType(const QByteArray &ContentType);
};

} // namespace ferrolin
