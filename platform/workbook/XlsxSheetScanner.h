#pragma once

// A scanner of its own for the narrow XML a worksheet part is written in: unprefixed elements of
// the spreadsheet namespace (the root element's default namespace), attributes of plain ASCII, texts with the
// predefined entities and character references, up to the end of the sheet data. It is several times faster
// than a general parser and vouches only for what it understands completely and knows to be well-formed; at
// anything else (a comment, a CDATA section, a prefixed element, a default namespace declared anew, a
// document type, an attribute value to normalise, bytes no XML may hold...) it reports that it cannot vouch,
// and the part is read by libxml2 instead, which then names any fault in its own words.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// The namespaces of the package's elements and attributes: those of the transitional form that
// most writers use, and those of the strict form.
bool IsSpreadsheetNamespace(std::string_view Uri);
bool IsRelationshipsNamespace(std::string_view Uri);
bool IsPackageRelationshipsNamespace(std::string_view Uri);

// The elements of a sheet part the cells are read from, by local name in the spreadsheet namespace.
enum class TSheetElement : unsigned char
{
    Other,
    Row,
    Cell,
    Value,
    Formula,
    Inline,
    Text,
    Phonetic,
    SheetData,
    // The root element of a part of sheet: a worksheet, chart sheet or dialog sheet.
    Sheet
};

TSheetElement SheetElementOf(std::string_view LocalName);

// The attributes of a row or a cell the cells are read by (local names "r", "s" and "t"); empty
// when absent.
struct TSheetAttributes
{
    std::string_view Reference;
    std::string_view Style;
    std::string_view Type;
};

// Receives a sheet part's elements and texts in document order.
class TSheetEventSink
{
public:
    virtual ~TSheetEventSink() = default;
    // Attributes only for rows and cells.
    virtual void Start(TSheetElement Element, const TSheetAttributes &Attributes) = 0;
    // Character data inside an element, entities replaced; one element's text may come in pieces.
    virtual void Text(std::string_view Utf8) = 0;
    // False when the reading is to stop.
    virtual bool End(TSheetElement Element) = 0;
};

class TXlsxSheetScanner
{
public:
    enum class TResult
    {
        // Everything complete was scanned; the rest must come again with the bytes that follow it.
        More,
        // The sink stopped the reading.
        Done,
        // The bytes from Consumed on are not vouched for.
        Unsure
    };

    explicit TXlsxSheetScanner(TSheetEventSink &Sink)
        : FSink(Sink)
    {}

    // Scans the part's next bytes, Size of them from Data; Consumed tells how many were used up.
    // AtEnd: no bytes follow them.
    TResult Scan(const char *Data, size_t Size, bool AtEnd, size_t &Consumed);

private:
    enum class TStep
    {
        Ok,
        NeedMore,
        Unsure
    };

    TStep Declaration(const char *&P, const char *End);
    TStep StartTag(const char *&P, const char *End, bool &Stop);
    TStep EndTag(const char *&P, const char *End, bool &Stop);
    // The text from Begin to End, the start of the next markup.
    bool CharacterData(const char *Begin, const char *End);

    TSheetEventSink &FSink;
    // An element of the cells has one name, so its kind stands for it; the others keep their name.
    static bool KeepsName(TSheetElement Element)
    {
        return Element == TSheetElement::Other || Element == TSheetElement::Sheet;
    }
    struct TOpenElement
    {
        TSheetElement Element = TSheetElement::Other;
        std::string Name;
    };

    // The open elements; slots past FDepth are kept for their storage.
    std::vector<TOpenElement> FOpen;
    size_t FDepth = 0;
    bool FAtStart = true;
    bool FRootSeen = false;
    std::string FDecoded;
};

} // namespace ferrolin
