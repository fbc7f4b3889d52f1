/*
 * Reads the XML of a sheet piece by piece and tells FSink of its elements, their attributes and
 * their text, accepting only a plain subset of XML. Scan() goes from one '<' to the next and hands
 * each piece to Declaration(), StartTag(), EndTag() or CharacterData(); what lies outside the
 * subset gives Unsure and is left to libxml2. A piece cut off by the end of the bytes gives More
 * with Consumed at its start, so the next call has to begin with those bytes again. FDepth and
 * FOpen carry the open elements from call to call.
 */
#include "platform/workbook/XlsxSheetScanner.h"

#include <cstdint>
#include <cstring>

namespace ferrolin {

namespace {

// Past these the part is left to libxml2, which has limits and error texts of its own for them.
constexpr size_t maxScannedDepth = 200;
constexpr size_t maxScannedName = 1000;
// Sizes two arrays on the stack of StartTag(); a 33rd attribute makes the tag Unsure.
constexpr int maxScannedAttributes = 32;

bool isXmlSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Names of ASCII letters, digits, '_', '.' and '-'; any other name is libxml2's to read.
bool isNameStart(char C)
{
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and moves no other character into the
    // range of letters; '@' becomes 0x60, just below it. Bytes from 0x80 on stay above 'z'.
    const unsigned char lower = static_cast<unsigned char>(C) | 0x20;
    return (lower >= 'a' && lower <= 'z') || C == '_';
}

bool isNameChar(char C)
{
    return isNameStart(C) || (C >= '0' && C <= '9') || C == '.' || C == '-';
}

// The length of the UTF-8 sequence at P when it encodes a character XML allows; 0 otherwise.
size_t xmlCharLength(const unsigned char *P, const unsigned char *End)
{
    const unsigned char lead = P[0];
    size_t length = 0;
    std::uint32_t code = 0;
    // This turns away continuation bytes (0x80 to 0xBF) and the leads 0xC0 and 0xC1, which could
    // only begin overlong forms of two bytes. ASCII is refused as well, so the caller deals with
    // it first.
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead < 0xF5) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off here is an error, not a reason to wait: the text passed in ends at a '<',
    // so no later byte could complete it.
    if (size_t(End - P) < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((P[i] & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC, the euro
        // sign.
        code = (code << 6) | (P[i] & 0x3F);
    }
    // Overlong forms, surrogates, code points past U+10FFFF and the two non-characters XML excludes.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return 0;
    return length;
}

// Needed for character references, whose numbers have not been through xmlCharLength(): &#0; and
// &#xD800; fail here.
bool isXmlChar(std::uint32_t Code)
{
    return Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF) ||
           (Code >= 0xE000 && Code <= 0xFFFD) || (Code >= 0x10000 && Code <= 0x10FFFF);
}

// Code must have passed isXmlChar(), so four bytes are enough. 0xE9 becomes C3 A9: 0xC0 with the
// upper bits 3, then 0x80 with the lower bits 0x29.
void appendUtf8(std::string &Out, std::uint32_t Code)
{
    if (Code < 0x80) {
        Out += char(Code);
    } else if (Code < 0x800) {
        Out += char(0xC0 | (Code >> 6));
        Out += char(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += char(0xE0 | (Code >> 12));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    } else {
        Out += char(0xF0 | (Code >> 18));
        Out += char(0x80 | ((Code >> 12) & 0x3F));
        Out += char(0x80 | ((Code >> 6) & 0x3F));
        Out += char(0x80 | (Code & 0x3F));
    }
}

// The character an entity or character reference (the text between '&' and ';') stands for.
bool appendReference(std::string &Out, std::string_view Name)
{
    // XML itself defines just these five; another name would need a document type, which Scan()
    // does not read, so it gives false.
    static constexpr std::pair<std::string_view, char> predefined[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto &[name, character] : predefined) {
        if (Name == name) {
            Out += character;
            return true;
        }
    }
    if (Name.size() < 2 || Name[0] != '#')
        return false;
    // XML takes only a small x here. In "#X41" the X counts as a decimal digit and is refused
    // below.
    const bool hex = Name[1] == 'x';
    const std::string_view digits = Name.substr(hex ? 2 : 1);
    // Seven digits are enough for the highest code point (10FFFF, or 1114111 in decimal) and keep
    // the sum within 32 bits, at most 0xFFFFFFF. A number padded with more zeros is refused too.
    if (digits.empty() || digits.size() > 7)
        return false;
    std::uint32_t code = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        if (digit < 0)
            return false;
        // For "#x41" the code is 4 and then 4 * 16 + 1 = 65, 'A'.
        code = code * (hex ? 16 : 10) + std::uint32_t(digit);
    }
    if (!isXmlChar(code))
        return false;
    appendUtf8(Out, code);
    return true;
}

// Lower has to be in lower case already, since only Text is folded, and only its ASCII letters.
bool equalsIgnoringCase(std::string_view Text, std::string_view Lower)
{
    if (Text.size() != Lower.size())
        return false;
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? char(Text[i] | 0x20) : Text[i];
        if (c != Lower[i])
            return false;
    }
    return true;
}

} // namespace

// The first name belongs to the transitional form of Office Open XML, the second to the strict
// one; a workbook may use either.
bool IsSpreadsheetNamespace(std::string_view Uri)
{
    return Uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           Uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

bool IsRelationshipsNamespace(std::string_view Uri)
{
    return Uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
           Uri == "http://purl.oclc.org/ooxml/officeDocument/relationships";
}

bool IsPackageRelationshipsNamespace(std::string_view Uri)
{
    return Uri == "http://schemas.openxmlformats.org/package/2006/relationships";
}

// Choosing by length first leaves at most two names to compare. Case counts, as it does in XML.
// Three root names share the kind Sheet, so the kind alone does not always tell which name was
// read.
TSheetElement SheetElementOf(std::string_view LocalName)
{
    switch (LocalName.size()) {
    case 1:
        switch (LocalName[0]) {
        case 'c':
            return TSheetElement::Cell;
        case 'v':
            return TSheetElement::Value;
        case 'f':
            return TSheetElement::Formula;
        case 't':
            return TSheetElement::Text;
        default:
            return TSheetElement::Other;
        }
    case 2:
        return LocalName == "is" ? TSheetElement::Inline : TSheetElement::Other;
    case 3:
        return LocalName == "row"   ? TSheetElement::Row
               : LocalName == "rPh" ? TSheetElement::Phonetic
                                    : TSheetElement::Other;
    case 9:
        return LocalName == "sheetData"   ? TSheetElement::SheetData
               : LocalName == "worksheet" ? TSheetElement::Sheet
                                          : TSheetElement::Other;
    case 10:
        return LocalName == "chartsheet" ? TSheetElement::Sheet : TSheetElement::Other;
    case 11:
        return LocalName == "dialogsheet" ? TSheetElement::Sheet : TSheetElement::Other;
    default:
        return TSheetElement::Other;
    }
}

TXlsxSheetScanner::TResult TXlsxSheetScanner::Scan(const char *Data, size_t Size, bool AtEnd,
                                                   size_t &Consumed)
{
    const char *p = Data;
    const char *const end = Data + Size;
    // Consumed is taken from p on return, so p must stand at the first byte not dealt with
    // whenever this is called.
    auto result = [&](TResult Result) {
        Consumed = size_t(p - Data);
        return Result;
    };
    if (FAtStart) {
        // The declaration, after a byte order mark, is read whole or not at all.
        if (Size < 64 && !AtEnd)
            return result(TResult::More);
        if (Size >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3;
        if (end - p >= 5 && std::memcmp(p, "<?xml", 5) == 0) {
            const TStep step = Declaration(p, end);
            if (step != TStep::Ok) {
                // Goes back before the byte order mark too: FAtStart is still set, so the next
                // call has to see the part from its first byte.
                p = Data;
                return result(step == TStep::NeedMore && !AtEnd ? TResult::More : TResult::Unsure);
            }
        }
        FAtStart = false;
    }
    while (p < end) {
        if (*p != '<') {
            // Text is passed on only once the '<' after it has arrived, so the end of the bytes
            // never splits a reference or a UTF-8 sequence. Text with no '<' behind it at the end
            // of the part cannot be well-formed content.
            const auto *next = static_cast<const char *>(std::memchr(p, '<', size_t(end - p)));
            if (!next)
                return result(AtEnd ? TResult::Unsure : TResult::More);
            if (!CharacterData(p, next))
                return result(TResult::Unsure);
            p = next;
            continue;
        }
        // One byte does not tell what kind of tag it is, hence NeedMore. Comments, CDATA sections,
        // document types and processing instructions, which begin with "<!" or "<?", are Unsure.
        TStep step = TStep::NeedMore;
        bool stop = false;
        const char *tag = p;
        if (end - p < 2)
            step = TStep::NeedMore;
        else if (p[1] == '/')
            step = EndTag(p, end, stop);
        else if (p[1] == '?' || p[1] == '!')
            step = TStep::Unsure;
        else
            step = StartTag(p, end, stop);
        if (step != TStep::Ok) {
            // A tag that was not accepted counts as unread, so Consumed points at its '<'.
            p = tag;
            return result(step == TStep::NeedMore && !AtEnd ? TResult::More : TResult::Unsure);
        }
        // The sink asked to stop; p is already past the tag that made it do so.
        if (stop)
            return result(TResult::Done);
    }
    // Done comes only from the sink's stop, so a part read to its very end is Unsure even when it
    // is well formed.
    return result(AtEnd ? TResult::Unsure : TResult::More);
}

// Only version 1.0 in UTF-8, as every workbook writer declares it.
TXlsxSheetScanner::TStep TXlsxSheetScanner::Declaration(const char *&P, const char *End)
{
    const std::string_view rest(P, size_t(End - P));
    // As long as "?>" is missing, up to 1000 bytes are waited for; beyond that the declaration is
    // given up.
    const size_t close = rest.find("?>");
    if (close == std::string_view::npos)
        return rest.size() > maxScannedName ? TStep::Unsure : TStep::NeedMore;
    // The 5 skips "<?xml" but keeps the white space behind it, which pseudoAttribute() demands;
    // "<?xml-stylesheet" therefore fails at its '-'.
    const std::string_view text = rest.substr(5, close - 5);
    size_t i = 0;
    // Reads one name="value" pair at i, and moves i only when it succeeds. An optional pair that
    // is absent thus leaves i in place for the next attempt, and the three pairs are accepted only
    // in the order of the calls below.
    auto pseudoAttribute = [&](std::string_view Name, std::string_view &Value) {
        size_t j = i;
        if (j >= text.size() || !isXmlSpace(text[j]))
            return false;
        while (j < text.size() && isXmlSpace(text[j]))
            ++j;
        if (text.substr(j, Name.size()) != Name)
            return false;
        j += Name.size();
        while (j < text.size() && isXmlSpace(text[j]))
            ++j;
        if (j >= text.size() || text[j] != '=')
            return false;
        ++j;
        while (j < text.size() && isXmlSpace(text[j]))
            ++j;
        if (j >= text.size() || (text[j] != '"' && text[j] != '\''))
            return false;
        const char quote = text[j++];
        const size_t valueEnd = text.find(quote, j);
        if (valueEnd == std::string_view::npos)
            return false;
        Value = text.substr(j, valueEnd - j);
        i = valueEnd + 1;
        return true;
    };
    std::string_view version, encoding, standalone;
    if (!pseudoAttribute("version", version) || version != "1.0")
        return TStep::Unsure;
    // The encoding may be missing, as XML then means UTF-8.
    if (pseudoAttribute("encoding", encoding) && !equalsIgnoringCase(encoding, "utf-8"))
        return TStep::Unsure;
    if (pseudoAttribute("standalone", standalone) && standalone != "yes" && standalone != "no")
        return TStep::Unsure;
    while (i < text.size() && isXmlSpace(text[i]))
        ++i;
    // Whatever the calls above did not take, such as an unknown or malformed pair or one out of
    // order, is still there and makes the declaration Unsure.
    if (i != text.size())
        return TStep::Unsure;
    P += close + 2;
    return TStep::Ok;
}

// The whole tag is read before the sink hears of it, so a tag cut off by the end of the bytes is
// read again whole.
TXlsxSheetScanner::TStep TXlsxSheetScanner::StartTag(const char *&P, const char *End, bool &Stop)
{
    // Scan() calls this with at least two bytes, so the one after '<' can be read without a test.
    const char *p = P + 1;
    const char *const name = p;
    if (!isNameStart(*p))
        return TStep::Unsure;
    while (p < End && isNameChar(*p))
        ++p;
    // A name that touches the end may be incomplete: "<ro" can still become "<row".
    if (p >= End)
        return TStep::NeedMore;
    if (*p == ':' || size_t(p - name) > maxScannedName)
        return TStep::Unsure;
    const std::string_view elementName(name, size_t(p - name));
    const TSheetElement element = SheetElementOf(elementName);
    const bool readsAttributes = element == TSheetElement::Row || element == TSheetElement::Cell;
    // Its views point into the bytes being scanned, so the sink has to copy what it wants to keep
    // beyond Start().
    TSheetAttributes attributes;
    // The local names seen, left uninitialised: clearing them cost more than the rest of the tag.
    const char *seenNames[maxScannedAttributes];
    // Only the first count entries of both arrays are ever set or read.
    size_t seenSizes[maxScannedAttributes];
    int count = 0;
    bool empty = false;
    bool declared = false;
    for (;;) {
        // If p is still here after the white space is skipped, there was none, as in r="A1"s="2".
        const char *const afterValue = p;
        while (p < End && isXmlSpace(*p))
            ++p;
        if (p >= End)
            return TStep::NeedMore;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= End)
                return TStep::NeedMore;
            if (p[1] != '>')
                return TStep::Unsure;
            p += 2;
            empty = true;
            break;
        }
        // Attributes stand apart by white space.
        if (p == afterValue || !isNameStart(*p))
            return TStep::Unsure;
        const char *const attribute = p;
        const char *colon = nullptr;
        // Takes one colon at most. A second one stops the loop, and the tag ends as Unsure because
        // no '=' follows.
        while (p < End && (isNameChar(*p) || (*p == ':' && !colon))) {
            if (*p == ':')
                colon = p;
            ++p;
        }
        if (p >= End)
            return TStep::NeedMore;
        if (size_t(p - attribute) > maxScannedName)
            return TStep::Unsure;
        // For "r:id" the local name is "id"; a name that ends in its colon leaves nothing and is
        // refused.
        const char *const local = colon ? colon + 1 : attribute;
        if (local == p || !isNameStart(*local))
            return TStep::Unsure;
        const std::string_view localName(local, size_t(p - local));
        while (p < End && isXmlSpace(*p))
            ++p;
        if (p >= End)
            return TStep::NeedMore;
        if (*p != '=')
            return TStep::Unsure;
        ++p;
        while (p < End && isXmlSpace(*p))
            ++p;
        if (p >= End)
            return TStep::NeedMore;
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return TStep::Unsure;
        const char *const value = ++p;
        // Searching for the same quote lets a '>' stand inside a value without ending the tag.
        const auto *valueEnd = static_cast<const char *>(std::memchr(p, quote, size_t(End - p)));
        if (!valueEnd)
            return TStep::NeedMore;
        // Values are plain: no reference to replace, no white space for libxml2 to normalise.
        for (const char *q = value; q < valueEnd; ++q) {
            // Bytes from 0x80 on are turned down as well, so values need no UTF-8 check.
            const auto c = static_cast<unsigned char>(*q);
            if (c < 0x20 || c >= 0x80 || c == '<' || c == '&')
                return TStep::Unsure;
        }
        p = valueEnd + 1;
        // A local name twice may be an attribute given twice.
        if (count == maxScannedAttributes)
            return TStep::Unsure;
        // Only local names are compared, so a:x beside b:x is refused too, though it may be legal:
        // telling them apart would take the namespaces of their prefixes.
        for (int i = 0; i < count; ++i) {
            if (std::string_view(seenNames[i], seenSizes[i]) == localName)
                return TStep::Unsure;
        }
        seenNames[count] = localName.data();
        seenSizes[count++] = localName.size();
        // The unprefixed elements are the spreadsheet's only under its namespace, declared once on
        // the root; any other default namespace is libxml2's to resolve.
        if (!colon && localName == "xmlns") {
            // A prefixed declaration such as xmlns:r has a colon and does not come here.
            if (FDepth > 0 || !IsSpreadsheetNamespace(std::string_view(value, size_t(valueEnd - value))))
                return TStep::Unsure;
            declared = true;
        }
        // Of rows and cells only r, s and t are kept; other attributes are checked and dropped.
        // With a prefix these three could mean something else, hence Unsure.
        if (readsAttributes && localName.size() == 1) {
            std::string_view *read = localName[0] == 'r'   ? &attributes.Reference
                                     : localName[0] == 's' ? &attributes.Style
                                     : localName[0] == 't' ? &attributes.Type
                                                           : nullptr;
            if (read && colon)
                return TStep::Unsure;
            if (read)
                *read = std::string_view(value, size_t(valueEnd - value));
        }
    }
    // At depth 0 the tag must be the first root and must have declared the spreadsheet namespace.
    // No member has changed up to this point, so a refused tag leaves the scanner's state as it
    // was.
    if (FDepth >= maxScannedDepth || (FDepth == 0 && (FRootSeen || !declared)))
        return TStep::Unsure;
    FRootSeen = true;
    P = p;
    FSink.Start(element, attributes);
    // An empty element starts and ends at once and never enters FOpen, so FDepth stays as it is.
    if (empty) {
        Stop = !FSink.End(element);
        return TStep::Ok;
    }
    // EndTag() lowers FDepth but leaves the entry in FOpen, so entries and the memory of their
    // names are used again.
    if (FOpen.size() <= FDepth)
        FOpen.emplace_back();
    TOpenElement &open = FOpen[FDepth++];
    open.Element = element;
    // One kind can stand for several names, as Sheet does for worksheet and chartsheet, so where
    // KeepsName() asks for it EndTag() compares the name as well.
    if (KeepsName(element))
        open.Name.assign(elementName);
    return TStep::Ok;
}

TXlsxSheetScanner::TStep TXlsxSheetScanner::EndTag(const char *&P, const char *End, bool &Stop)
{
    const char *p = P + 2;
    const char *const name = p;
    if (p >= End)
        return TStep::NeedMore;
    if (!isNameStart(*p))
        return TStep::Unsure;
    while (p < End && isNameChar(*p))
        ++p;
    const std::string_view elementName(name, size_t(p - name));
    while (p < End && isXmlSpace(*p))
        ++p;
    if (p >= End)
        return TStep::NeedMore;
    // The root's end leaves what follows it to libxml2.
    if (*p != '>' || FDepth <= 1)
        return TStep::Unsure;
    const TSheetElement element = SheetElementOf(elementName);
    // FDepth is at least 2 here, so there is an innermost open element to match; "</c>" while a
    // row is innermost is Unsure.
    const TOpenElement &open = FOpen[FDepth - 1];
    if (open.Element != element || (KeepsName(element) && open.Name != elementName))
        return TStep::Unsure;
    // Depth and position move on before the sink is told, so a stop leaves both behind the tag.
    --FDepth;
    P = p + 1;
    Stop = !FSink.End(element);
    return TStep::Ok;
}

bool TXlsxSheetScanner::CharacterData(const char *Begin, const char *End)
{
    if (FDepth == 0) {
        // Outside the root element only white space may stand.
        for (const char *p = Begin; p < End; ++p) {
            if (!isXmlSpace(*p))
                return false;
        }
        return true;
    }
    // The first pass checks the text and finds out whether it can go to the sink as it stands;
    // only a '&' or a CR calls for the copy made further down.
    bool rewritten = false;
    const auto *const end = reinterpret_cast<const unsigned char *>(End);
    for (const auto *p = reinterpret_cast<const unsigned char *>(Begin); p < end;) {
        const unsigned char c = *p;
        // XML does not allow "]]>" in text, so it ends the scan; a single ']' is fine.
        if (c >= 0x20 && c < 0x80) {
            if (c == '&')
                rewritten = true;
            else if (c == ']' && end - p >= 3 && p[1] == ']' && p[2] == '>')
                return false;
            ++p;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            rewritten = rewritten || c == '\r';
            ++p;
        } else if (c < 0x20) {
            return false;
        } else {
            const size_t length = xmlCharLength(p, end);
            if (length == 0)
                return false;
            p += length;
        }
    }
    if (!rewritten) {
        FSink.Text(std::string_view(Begin, size_t(End - Begin)));
        return true;
    }
    // References replaced, and line ends (CR LF, a lone CR) read as LF, as XML reads them.
    FDecoded.clear();
    const char *p = Begin;
    while (p < End) {
        // Plain stretches are copied whole between the places to replace: "a&amp;b" is appended as
        // "a", "&" and "b".
        const char *run = p;
        while (p < End && *p != '&' && *p != '\r')
            ++p;
        FDecoded.append(run, size_t(p - run));
        if (p == End)
            break;
        // Only a CR in the bytes themselves becomes LF; one written as &#13; comes through
        // appendReference() and stays a CR, as XML has it.
        if (*p == '\r') {
            FDecoded += '\n';
            p += p + 1 < End && p[1] == '\n' ? 2 : 1;
            continue;
        }
        // For "&amp;" the name passed on is "amp". If the ';' is missing or the name is unknown,
        // the whole text is refused before the sink has heard any of it.
        const auto *semicolon = static_cast<const char *>(std::memchr(p, ';', size_t(End - p)));
        if (!semicolon || !appendReference(FDecoded, std::string_view(p + 1, size_t(semicolon - p - 1))))
            return false;
        p = semicolon + 1;
    }
    // FDecoded is cleared for the next text that needs rewriting, so the sink must take what it
    // needs during the call.
    FSink.Text(FDecoded);
    return true;
}

} // namespace ferrolin
