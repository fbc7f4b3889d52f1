#include "platform/workbook/XlsxWorkbook.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"
#include "foundation/ZelTypes.h"
#include "platform/workbook/XlsxSheetScanner.h"
#include "platform/workbook/ZipUnpackAhead.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace ferrolin {

namespace {

[[noreturn]] void failPart(const QString &FileName, const QByteArray &Part, const QString &What)
{
    throw EZelError(QStringLiteral("The workbook \"%1\" cannot be read (%2): %3")
                        .arg(FileName, QString::fromUtf8(Part), What));
}

using TNamespace = bool (*)(std::string_view Uri);

// An archive member opened for unpacking, bounded in what it may unpack to: a part that unpacks to
// hundreds of times its packed size is a bomb, not a workbook (deflate's best is about 1,032 times).
class TZipMember
{
public:
    // EZelError when the member is missing.
    TZipMember(zip_t *Zip, const QByteArray &Part, const QString &FileName)
    {
        const zip_int64_t index = zip_name_locate(Zip, Part.constData(), ZIP_FL_NOCASE);
        zip_stat_t stat;
        if (index >= 0 && zip_stat_index(Zip, zip_uint64_t(index), 0, &stat) == 0)
            FFile = zip_fopen_index(Zip, zip_uint64_t(index), 0);
        if (!FFile)
            failPart(FileName, Part, QStringLiteral("the part is missing or cannot be unpacked"));
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        if (stat.valid & ZIP_STAT_SIZE)
            FStatedSize =
                zip_int64_t(std::min<zip_uint64_t>(stat.size, zip_uint64_t(TXlsxWorkbook::MaxPartBytes)));
        constexpr qint64 most = TXlsxWorkbook::MaxPartBytes, ratio = TXlsxWorkbook::MaxPartRatio;
        const qint64 byRatio =
            packed >= most / ratio ? most : std::max(TXlsxWorkbook::MinPartBound, packed * ratio);
        FBound = std::min(most, byRatio);
        FBoundError = FBound < most
                          ? QStringLiteral("it unpacks to more than %1 times its packed size of %2 "
                                           "bytes, the most read")
                                .arg(ratio)
                                .arg(QLocale(QLocale::English).toString(packed))
                          : QStringLiteral("it unpacks to more than %1 GiB, the most read").arg(most >> 30);
    }
    ~TZipMember() { zip_fclose(FFile); }
    TZipMember(const TZipMember &) = delete;
    TZipMember &operator=(const TZipMember &) = delete;

    zip_file_t *File() const { return FFile; }
    // What the part unpacks to as the archive says, which may be untrue; -1 when it does not say.
    zip_int64_t StatedSize() const { return FStatedSize; }
    // A bound of the part's own, where it is no higher than the general ones: past Bytes it is
    // refused with Why.
    void Bound(qint64 Bytes, const QString &Why)
    {
        if (Bytes <= FBound) {
            FBound = Bytes;
            FBoundError = Why;
        }
    }
    // Counts Bytes more unpacked; false once they pass the bound (Error says so).
    bool Admit(zip_int64_t Bytes)
    {
        FUnpacked += Bytes;
        if (FUnpacked <= FBound)
            return true;
        FError = FBoundError;
        return false;
    }
    // As zip_fread: -1 when unpacking failed or passed the bound (Error says which).
    zip_int64_t Read(char *Buffer, zip_uint64_t Length)
    {
        const zip_int64_t read = zip_fread(FFile, Buffer, Length);
        if (read < 0) {
            FError = QString::fromUtf8(zip_file_strerror(FFile));
            return -1;
        }
        return Admit(read) ? read : -1;
    }
    const QString &Error() const { return FError; }

private:
    zip_file_t *FFile = nullptr;
    zip_int64_t FStatedSize = -1;
    qint64 FUnpacked = 0;
    qint64 FBound = 0;
    QString FBoundError;
    QString FError;
};

// One archive member read node by node with an XML text reader, straight from the zip stream.
class TPartReader
{
public:
    TPartReader(zip_t *Zip, const QByteArray &Part, const QString &FileName)
        : FPart(Part)
        , FFileName(FileName)
        , FMember(Zip, Part, FileName)
    {
        FReader = xmlReaderForIO(&TPartReader::ReadZip, nullptr, this, Part.constData(), nullptr,
                                 ZelXmlParserOptions());
        if (!FReader)
            Fail(QStringLiteral("no XML reader"));
        xmlTextReaderSetStructuredErrorHandler(FReader, &TPartReader::OnError, this);
    }
    ~TPartReader()
    {
        if (FReader)
            xmlFreeTextReader(FReader);
    }
    TPartReader(const TPartReader &) = delete;
    TPartReader &operator=(const TPartReader &) = delete;

    // The next node; false at the end of the part. EZelError for a damaged part.
    bool Read()
    {
        const int result = xmlTextReaderRead(FReader);
        if (result < 0 || FUnpackFailed)
            Fail(FError.isEmpty() ? QStringLiteral("it is damaged") : FError);
        return result == 1;
    }
    // The part may unpack to at most Bytes; past them it is refused with Why.
    void LimitUnpackedSize(qint64 Bytes, const QString &Why) { FMember.Bound(Bytes, Why); }
    int Type() const { return xmlTextReaderNodeType(FReader); }
    const xmlChar *Name() const { return xmlTextReaderConstLocalName(FReader); }
    // The node is the start (End: the end) of the element of local name LocalName in a namespace
    // that Namespace admits.
    bool IsElement(const char *LocalName, TNamespace Namespace = &IsSpreadsheetNamespace) const
    {
        return Type() == XML_READER_TYPE_ELEMENT && Named(LocalName, Namespace);
    }
    bool IsEnd(const char *LocalName, TNamespace Namespace = &IsSpreadsheetNamespace) const
    {
        return Type() == XML_READER_TYPE_END_ELEMENT && Named(LocalName, Namespace);
    }
    bool IsEmpty() const { return xmlTextReaderIsEmptyElement(FReader) == 1; }
    const char *Value() const { return reinterpret_cast<const char *>(xmlTextReaderConstValue(FReader)); }
    bool IsText() const
    {
        const int type = Type();
        return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
    }
    // The reader's own copy of a name, so names compare by address.
    const xmlChar *Atom(const char *Name) const
    {
        return xmlTextReaderConstString(FReader, reinterpret_cast<const xmlChar *>(Name));
    }
    // The value of the current element's attribute of that local name, unprefixed (Namespace: in
    // a namespace that Namespace admits); empty when absent.
    QByteArray Attribute(const char *LocalName, TNamespace Namespace = nullptr)
    {
        QByteArray value;
        if (xmlTextReaderMoveToFirstAttribute(FReader) == 1) {
            do {
                if (Named(LocalName, Namespace)) {
                    value = QByteArray(Value());
                    break;
                }
            } while (xmlTextReaderMoveToNextAttribute(FReader) == 1);
            xmlTextReaderMoveToElement(FReader);
        }
        return value;
    }
    // The text inside the current element, up to its end (the reader stands on its end then).
    QByteArray ElementText()
    {
        QByteArray text;
        if (IsEmpty())
            return text;
        const int depth = xmlTextReaderDepth(FReader);
        while (Read()) {
            if (Type() == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(FReader) == depth)
                break;
            if (IsText())
                text.append(Value());
        }
        return text;
    }

    [[noreturn]] void Fail(const QString &What) const { failPart(FFileName, FPart, What); }

private:
    // The node's local name is LocalName and its namespace one Namespace admits (none: no namespace).
    bool Named(const char *LocalName, TNamespace Namespace) const
    {
        if (std::strcmp(reinterpret_cast<const char *>(Name()), LocalName) != 0)
            return false;
        const auto *uri = reinterpret_cast<const char *>(xmlTextReaderConstNamespaceUri(FReader));
        return Namespace ? uri && Namespace(uri) : !uri;
    }

    static int ReadZip(void *Self, char *Buffer, int Length)
    {
        auto *self = static_cast<TPartReader *>(Self);
        const zip_int64_t read = self->FMember.Read(Buffer, zip_uint64_t(Length));
        if (read < 0) {
            self->FUnpackFailed = true;
            self->FError = self->FMember.Error();
            return -1;
        }
        return int(read);
    }
    static void OnError(void *Self, xmlErrorPtr Error)
    {
        auto *self = static_cast<TPartReader *>(Self);
        if (Error && Error->level >= XML_ERR_ERROR && self->FError.isEmpty())
            self->FError =
                QString::fromUtf8(Error->message).trimmed() + QStringLiteral(" (line %1)").arg(Error->line);
    }

    QByteArray FPart;
    QString FFileName;
    TZipMember FMember;
    xmlTextReaderPtr FReader = nullptr;
    QString FError;
    bool FUnpackFailed = false;
};

// The folder of a member ("xl/" of "xl/workbook.xml").
QByteArray folderOf(const QByteArray &Part)
{
    const qsizetype slash = Part.lastIndexOf('/');
    return slash < 0 ? QByteArray() : Part.left(slash + 1);
}

// Target of a relationship as a member name: absolute ("/xl/...") or relative to Base, with ".."
// resolved.
QByteArray resolveTarget(const QByteArray &Base, const QByteArray &Target)
{
    const QByteArray joined = Target.startsWith('/') ? Target.mid(1) : Base + Target;
    QList<QByteArray> parts;
    for (const QByteArray &segment : joined.split('/')) {
        if (segment == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!segment.isEmpty() && segment != ".") {
            parts.append(segment);
        }
    }
    return parts.join('/');
}

// Whether a text holds "_x", which may start an escape; most texts of a sheet hold no "_" at all.
bool mayHoldEscapes(QByteArrayView Utf8)
{
    // An empty text may have no bytes at all to search.
    if (Utf8.isEmpty())
        return false;
    const char *p = Utf8.data();
    const char *const end = p + Utf8.size();
    while ((p = static_cast<const char *>(std::memchr(p, '_', size_t(end - p)))) && p + 1 < end) {
        if (p[1] == 'x')
            return true;
        ++p;
    }
    return false;
}

// Texts of the package keep characters that XML cannot hold as "_xHHHH_".
QString decodeEscapes(QByteArrayView Utf8)
{
    QString text = QString::fromUtf8(Utf8);
    if (!mayHoldEscapes(Utf8))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x') &&
            text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result.append(QChar(code));
                i += 6;
                continue;
            }
        }
        result.append(text.at(i));
    }
    return result;
}

// The column of a cell reference such as "AB12"; 0 when it has no column letters, past the last
// column a sheet can have when its letters go past it.
int columnOfReference(const char *Reference, const char *End)
{
    int column = 0;
    for (const char *p = Reference; p < End; ++p) {
        if (*p >= 'A' && *p <= 'Z')
            column = column * 26 + (*p - 'A' + 1);
        else if (*p >= 'a' && *p <= 'z')
            column = column * 26 + (*p - 'a' + 1);
        else if (*p != '$')
            break;
        if (column > WorkbookMaxColumns)
            return WorkbookMaxColumns + 1;
    }
    return column;
}

// What a cell's "t" attribute says its value is; a type the format does not name reads as a number,
// as one without the attribute.
enum class TCellType
{
    Number,
    Shared,
    FormulaText,
    InlineText,
    Boolean,
    Error,
    Date
};

TCellType cellTypeOf(std::string_view Type)
{
    static constexpr std::pair<std::string_view, TCellType> types[] = {
        {"s", TCellType::Shared},  {"str", TCellType::FormulaText}, {"inlineStr", TCellType::InlineText},
        {"b", TCellType::Boolean}, {"e", TCellType::Error},         {"d", TCellType::Date}};
    for (const auto &[name, type] : types) {
        if (Type == name)
            return type;
    }
    return TCellType::Number;
}

bool isTrue(const QByteArray &Value)
{
    return Value == "1" || Value == "true";
}

std::string_view trimmedXml(std::string_view Text)
{
    const auto blank = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; };
    while (!Text.empty() && blank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && blank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// A number as the schema writes it: a sign, digits with a decimal point, an exponent. Infinities
// and NaN are no cell's value.
bool parseNumber(std::string_view Text, double &Number)
{
    const bool plus = !Text.empty() && Text.front() == '+';
    if (plus)
        Text.remove_prefix(1);
    const std::string_view digits = !plus && !Text.empty() && Text.front() == '-' ? Text.substr(1) : Text;
    if (digits.empty() || !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.'))
        return false;
    const auto parsed = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
    return parsed.ec == std::errc() && parsed.ptr == Text.data() + Text.size();
}

} // namespace

TXlsxWorkbook::TXlsxWorkbook(const QString &FileName)
    : FFileName(FileName)
{
    int error = 0;
    FZip = zip_open(QFile::encodeName(FileName).constData(), ZIP_RDONLY, &error);
    if (!FZip) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        throw EZelError(QStringLiteral("The workbook \"%1\" cannot be read: %2").arg(FileName, reason));
    }
    try {
        QByteArray workbookPart = "xl/workbook.xml";
        for (const auto &entry : ReadRelationships(QByteArray())) {
            if (entry.second.Type.endsWith("/officeDocument"))
                workbookPart = entry.second.Target;
        }
        const TRelationships relationships = ReadRelationships(workbookPart);
        ReadWorkbookPart(workbookPart, relationships);
        for (const auto &entry : relationships) {
            if (entry.second.Type.endsWith("/styles"))
                ReadStyles(entry.second.Target);
            else if (entry.second.Type.endsWith("/sharedStrings"))
                ReadSharedStrings(entry.second.Target);
        }
    } catch (...) {
        zip_discard(FZip);
        throw;
    }
}

TXlsxWorkbook::~TXlsxWorkbook()
{
    zip_discard(FZip);
}

TXlsxWorkbook::TRelationships TXlsxWorkbook::ReadRelationships(const QByteArray &Part) const
{
    const QByteArray folder = folderOf(Part);
    const QByteArray name = folder + "_rels/" + Part.mid(folder.size()) + ".rels";
    TRelationships result;
    if (zip_name_locate(FZip, name.constData(), ZIP_FL_NOCASE) < 0)
        return result;
    TPartReader in(FZip, name, FFileName);
    while (in.Read()) {
        if (!in.IsElement("Relationship", &IsPackageRelationshipsNamespace))
            continue;
        if (in.Attribute("TargetMode") == "External")
            continue;
        result[in.Attribute("Id")] = {in.Attribute("Type"), resolveTarget(folder, in.Attribute("Target"))};
    }
    return result;
}

void TXlsxWorkbook::ReadWorkbookPart(const QByteArray &Part, const TRelationships &Relationships)
{
    TPartReader in(FZip, Part, FFileName);
    struct TNameEntry
    {
        QString Name;
        QByteArray LocalSheet;
        QString Reference;
    };
    std::vector<TNameEntry> names;
    while (in.Read()) {
        if (in.IsElement("workbookPr")) {
            FDate1904 = isTrue(in.Attribute("date1904"));
        } else if (in.IsElement("sheet")) {
            FSheetNames.append(QString::fromUtf8(in.Attribute("name")));
            TSheetPart sheet;
            sheet.Relationship = in.Attribute("id", &IsRelationshipsNamespace);
            const auto found = Relationships.find(sheet.Relationship);
            if (found != Relationships.end())
                sheet.Part = found->second.Target;
            FSheetParts.push_back(sheet);
        } else if (in.IsElement("definedName")) {
            TNameEntry entry{QString::fromUtf8(in.Attribute("name")), in.Attribute("localSheetId"),
                             QString()};
            entry.Reference = QString::fromUtf8(in.ElementText());
            names.push_back(entry);
        }
    }
    for (const TNameEntry &entry : names) {
        TDefinedName range;
        QString sheetName;
        if (!ParseRangeReference(entry.Reference, sheetName, range))
            continue;
        range.Name = entry.Name;
        // The cells are those of the sheet the reference names, whatever sheet the name belongs to.
        range.Sheet = SheetIndex(sheetName);
        if (range.Sheet == 0 && !entry.LocalSheet.isEmpty() && sheetName.isEmpty())
            range.Sheet = entry.LocalSheet.toInt() + 1;
        FDefinedNames.push_back(range);
    }
}

void TXlsxWorkbook::ReadStyles(const QByteArray &Part)
{
    TPartReader in(FZip, Part, FFileName);
    bool inCellFormats = false;
    while (in.Read()) {
        if (in.IsElement("numFmt")) {
            AddNumberFormat(in.Attribute("numFmtId").toInt(), QString::fromUtf8(in.Attribute("formatCode")));
        } else if (in.IsElement("cellXfs")) {
            inCellFormats = !in.IsEmpty();
        } else if (inCellFormats && in.IsElement("xf")) {
            AddStyle(in.Attribute("numFmtId").toInt());
        } else if (in.IsEnd("cellXfs")) {
            inCellFormats = false;
        }
    }
}

void TXlsxWorkbook::ReadSharedStrings(const QByteArray &Part)
{
    if (zip_name_locate(FZip, Part.constData(), ZIP_FL_NOCASE) < 0) {
        FMissingSharedStrings = Part;
        return;
    }
    TPartReader in(FZip, Part, FFileName);
    in.LimitUnpackedSize(MaxSharedStringsBytes,
                         QStringLiteral("its shared strings unpack to more than %1 MiB, the most read")
                             .arg(MaxSharedStringsBytes / (1024 * 1024)));
    QByteArray current;
    bool inText = false;
    bool inPhonetic = false;
    auto addString = [&](const QByteArray &Utf8) {
        if (qint64(FSharedEnds.size()) >= MaxSharedStrings)
            in.Fail(QStringLiteral("it holds more than %1 shared strings, the most read")
                        .arg(QLocale(QLocale::English).toString(MaxSharedStrings)));
        FSharedText.append(mayHoldEscapes(Utf8) ? decodeEscapes(Utf8).toUtf8() : Utf8);
        FSharedEnds.push_back(quint32(FSharedText.size()));
    };
    while (in.Read()) {
        if (in.IsElement("si")) {
            current.clear();
            if (in.IsEmpty())
                addString(QByteArray());
        } else if (in.IsElement("rPh")) {
            inPhonetic = !in.IsEmpty();
        } else if (in.IsElement("t")) {
            inText = !inPhonetic && !in.IsEmpty();
        } else if (in.IsEnd("t")) {
            inText = false;
        } else if (in.IsEnd("rPh")) {
            inPhonetic = false;
        } else if (in.IsEnd("si")) {
            addString(current);
        } else if (inText && in.IsText()) {
            current.append(in.Value());
        }
    }
}

bool TXlsxWorkbook::SharedString(size_t Index, QString &Text) const
{
    if (Index >= FSharedEnds.size())
        return false;
    const quint32 start = Index == 0 ? 0 : FSharedEnds[Index - 1];
    Text = QString::fromUtf8(FSharedText.constData() + start, qsizetype(FSharedEnds[Index] - start));
    return true;
}

// The cells of a sheet part, built from its elements as either reader reports them, and handed to
// the handler row by row. A sheet read again by libxml2 after the scanner gave up on it skips the
// rows the scanner handed out already.
class TXlsxWorkbook::TSheetCells : public TSheetEventSink
{
public:
    TSheetCells(const TXlsxWorkbook &Book, int Sheet, const TWorkbookRowHandler &Handler,
                int HandedOutThrough)
        : FBook(Book)
        , FPart(Book.FSheetParts[size_t(Sheet) - 1].Part)
        , FSheetName(Book.FSheetNames.at(Sheet - 1))
        , FHandler(Handler)
        , FHandedOutThrough(HandedOutThrough)
    {}

    [[noreturn]] void Fail(const QString &What) const { failPart(FBook.FFileName, FPart, What); }
    // The last row handed out.
    int HandedOutThrough() const { return FHandedOutThrough; }

    void Start(TSheetElement Element, const TSheetAttributes &Attributes) override
    {
        // A relationship that names another part (the styles, say) would read as a sheet without rows.
        if (!FRootSeen) {
            FRootSeen = true;
            if (Element != TSheetElement::Sheet)
                Fail(QStringLiteral("the part holds no sheet: its root element is no worksheet of the "
                                    "spreadsheet namespace"));
            return;
        }
        switch (Element) {
        case TSheetElement::Cell:
            StartCell(Attributes);
            break;
        case TSheetElement::Row:
            StartRow(Attributes.Reference);
            break;
        case TSheetElement::Value:
            FInValue = FInValue || FInCell;
            break;
        case TSheetElement::Formula:
            if (FInCell)
                FCell.Formula = true;
            break;
        case TSheetElement::Inline:
            FInInline = FInInline || FInCell;
            break;
        case TSheetElement::Phonetic:
            FInPhonetic = FInPhonetic || FInInline;
            break;
        case TSheetElement::Text:
            if (FInInline)
                FInInlineText = !FInPhonetic;
            break;
        case TSheetElement::SheetData:
        case TSheetElement::Sheet:
        case TSheetElement::Other:
            break;
        }
    }

    // A value past the cap is not held: the cell is damaged, and its text is passed over.
    void Text(std::string_view Utf8) override
    {
        if (!FInValue && !FInInlineText)
            return;
        if (FRaw.size() + Utf8.size() > size_t(MaxCellTextBytes)) {
            FTooLong = true;
            FRaw.clear();
        }
        if (!FTooLong)
            FRaw.append(Utf8);
    }

    bool End(TSheetElement Element) override
    {
        switch (Element) {
        case TSheetElement::Value:
            FInValue = false;
            break;
        case TSheetElement::Cell:
            if (FInInline)
                FCellType = TCellType::InlineText;
            if (FInCell)
                FinishCell();
            FInCell = false;
            FInInline = false;
            break;
        case TSheetElement::Row: {
            FLastRow = FRow;
            const bool handOut = !FCells.empty() && FRow > FHandedOutThrough;
            if (handOut)
                FHandedOutThrough = FRow;
            const bool more = !handOut || FHandler(FRow, FCells);
            FCells.clear();
            return more;
        }
        case TSheetElement::Text:
            FInInlineText = false;
            break;
        case TSheetElement::Phonetic:
            FInPhonetic = false;
            break;
        case TSheetElement::SheetData:
            return false;
        case TSheetElement::Formula:
        case TSheetElement::Inline:
        case TSheetElement::Sheet:
        case TSheetElement::Other:
            break;
        }
        return true;
    }

private:
    void StartCell(const TSheetAttributes &Attributes)
    {
        FCell = TWorkbookCell();
        FCell.Column = columnOfReference(Attributes.Reference.data(),
                                         Attributes.Reference.data() + Attributes.Reference.size());
        std::from_chars(Attributes.Style.data(), Attributes.Style.data() + Attributes.Style.size(),
                        FCell.Style);
        FCellType = cellTypeOf(Attributes.Type);
        if (FCell.Column == 0)
            FCell.Column = FColumn + 1;
        if (FCell.Column > WorkbookMaxColumns)
            Fail(QStringLiteral("a cell of row %1 lies past the last column a sheet can have (%2)")
                     .arg(FRow)
                     .arg(QLocale(QLocale::English).toString(WorkbookMaxColumns)));
        FColumn = FCell.Column;
        FRaw.clear();
        FTooLong = false;
        FInCell = true;
        FInInline = false;
    }

    void StartRow(std::string_view Number)
    {
        bool ok = true;
        const qint64 numbered = Number.empty()
                                    ? FLastRow + 1
                                    : QByteArrayView(Number.data(), qsizetype(Number.size())).toLongLong(&ok);
        if (!ok)
            Fail(QStringLiteral("the row number \"%1\" is not valid")
                     .arg(QString::fromUtf8(Number.data(), qsizetype(std::min<size_t>(Number.size(), 40)))));
        // Rows past the format's last one would be read as the empty rows before them.
        if (numbered > WorkbookMaxRows)
            Fail(QStringLiteral("the row number %1 is past the last row a sheet can have (%2)")
                     .arg(numbered)
                     .arg(QLocale(QLocale::English).toString(WorkbookMaxRows)));
        FRow = int(numbered);
        if (FRow <= FLastRow)
            Fail(QStringLiteral("row %1 comes after row %2").arg(FRow).arg(FLastRow));
        FCells.clear();
        FColumn = 0;
    }

    // The cell's value cannot be read: the cell stays empty and says why, for its row to be refused.
    void CellFault(const QString &What)
    {
        FCell.Kind = TCellKind::Empty;
        FCell.Text = QString::fromStdString(FRaw);
        FCell.Number = 0;
        FCell.Fault = QStringLiteral("The cell %1 of the sheet \"%2\" in the workbook \"%3\" %4")
                          .arg(CellReference(FRow, FCell.Column), FSheetName, FBook.FFileName, What);
    }

    // The value's text as the message quotes it: at most a line's worth.
    QString Quoted(std::string_view Raw) const
    {
        return QString::fromUtf8(Raw.data(), qsizetype(std::min<size_t>(Raw.size(), 60)));
    }

    void FinishCell()
    {
        if (FTooLong) {
            CellFault(
                QStringLiteral("holds more than %1 MiB of text, the most read").arg(MaxCellTextBytes >> 20));
            FCells.push_back(FCell);
            return;
        }
        if (FRaw.empty() && !FInInline)
            return;
        TWorkbookCell &cell = FCell;
        cell.Kind = TCellKind::Number;
        cell.Text.clear();
        cell.Number = 0;
        const std::string &raw = FRaw;
        // Numbers, indexes and dates may stand between blanks, as the schema's types allow them.
        const std::string_view trimmed = trimmedXml(raw);
        switch (FCellType) {
        case TCellType::Shared: {
            size_t index = 0;
            const auto parsed = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), index);
            cell.Kind = TCellKind::Text;
            if (parsed.ec != std::errc() || parsed.ptr != trimmed.data() + trimmed.size() || trimmed.empty())
                CellFault(
                    QStringLiteral("names the shared string \"%1\", which is no number").arg(Quoted(raw)));
            else if (!FBook.FMissingSharedStrings.isEmpty())
                CellFault(QStringLiteral("names a shared string, but the part %1 that holds them is missing")
                              .arg(QString::fromUtf8(FBook.FMissingSharedStrings)));
            else if (!FBook.SharedString(index, cell.Text))
                CellFault(
                    QStringLiteral("names the shared string %1, which the workbook does not have (it has %2)")
                        .arg(index)
                        .arg(FBook.FSharedEnds.size()));
            break;
        }
        case TCellType::FormulaText:
        case TCellType::InlineText:
            cell.Kind = TCellKind::Text;
            cell.Text = decodeEscapes(QByteArrayView(raw.data(), qsizetype(raw.size())));
            break;
        case TCellType::Boolean:
            cell.Kind = TCellKind::Boolean;
            cell.Number = trimmed == "1" || trimmed == "true" ? 1 : 0;
            break;
        case TCellType::Error:
            cell.Kind = TCellKind::Error;
            cell.Text = QString::fromStdString(raw);
            break;
        case TCellType::Date: {
            const QDateTime when = QDateTime::fromString(
                QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())), Qt::ISODateWithMs);
            if (when.isValid())
                cell.Number = DateTimeFromQDateTime(when) - (FBook.FDate1904 ? 1462 : 0);
            else
                CellFault(QStringLiteral("holds \"%1\", which is no date").arg(Quoted(raw)));
            break;
        }
        case TCellType::Number:
            // A value of blanks alone holds nothing.
            if (trimmed.empty())
                return;
            if (!parseNumber(trimmed, cell.Number))
                CellFault(QStringLiteral("holds \"%1\", which is no number").arg(Quoted(raw)));
            break;
        }
        FCells.push_back(cell);
    }

    const TXlsxWorkbook &FBook;
    const QByteArray &FPart;
    const QString FSheetName;
    const TWorkbookRowHandler &FHandler;
    int FHandedOutThrough;
    std::vector<TWorkbookCell> FCells;
    int FRow = 0;
    int FLastRow = 0;
    int FColumn = 0;
    bool FRootSeen = false;
    bool FInCell = false, FInValue = false, FInInline = false, FInInlineText = false, FInPhonetic = false;
    std::string FRaw;
    // The value's text went past MaxCellTextBytes.
    bool FTooLong = false;
    TCellType FCellType = TCellType::Number;
    TWorkbookCell FCell;
};

// A sheet part parsed by libxml2's SAX2 parser in one pass, for the parts the scanner does not
// vouch for: no node is built, names compare by their address in the parser's dictionary, and
// attribute values are read where the parser holds them.
class TXlsxWorkbook::TSheetEvents
{
public:
    TSheetEvents(TSheetCells &Cells, TZipMember &Member)
        : FCells(Cells)
        , FMember(Member)
    {
        xmlSAXHandler sax = {};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &TSheetEvents::OnStart;
        sax.endElementNs = &TSheetEvents::OnEnd;
        sax.characters = &TSheetEvents::OnText;
        sax.ignorableWhitespace = &TSheetEvents::OnText;
        sax.cdataBlock = &TSheetEvents::OnText;
        sax.serror = &TSheetEvents::OnError;
        FContext =
            xmlCreateIOParserCtxt(&sax, this, &TSheetEvents::ReadZip, nullptr, this, XML_CHAR_ENCODING_NONE);
        if (!FContext)
            FCells.Fail(QStringLiteral("no XML parser"));
        xmlCtxtUseOptions(FContext, ZelXmlParserOptions());
        auto atom = [this](const char *Name) {
            return xmlDictLookup(FContext->dict, reinterpret_cast<const xmlChar *>(Name), -1);
        };
        for (const char *name :
             {"row", "c", "v", "f", "is", "t", "rPh", "sheetData", "worksheet", "chartsheet", "dialogsheet"})
            FElements.emplace_back(atom(name), SheetElementOf(name));
        FMacroSheet = atom("macrosheet");
        FReferenceAttribute = atom("r");
        FStyleAttribute = atom("s");
        FTypeAttribute = atom("t");
    }
    ~TSheetEvents()
    {
        if (FContext)
            xmlFreeParserCtxt(FContext);
    }
    TSheetEvents(const TSheetEvents &) = delete;
    TSheetEvents &operator=(const TSheetEvents &) = delete;

    // Parses the part to its end or until the cells end or the handler stops the reading.
    void Parse()
    {
        const int result = xmlParseDocument(FContext);
        if (FFailure)
            std::rethrow_exception(FFailure);
        if (FStopped)
            return;
        if (FUnpackFailed || result != 0 || !FContext->wellFormed)
            FCells.Fail(FError.isEmpty() ? QStringLiteral("it is damaged") : FError);
    }

private:
    void Stop()
    {
        FStopped = true;
        xmlStopParser(FContext);
    }

    // The elements of the cells by local name in the spreadsheet namespace; the sheet of Excel 4
    // macros has a root of its own.
    TSheetElement ElementOf(const xmlChar *Name, const xmlChar *Uri) const
    {
        if (!Uri)
            return TSheetElement::Other;
        const auto *uri = reinterpret_cast<const char *>(Uri);
        if (Name == FMacroSheet)
            return std::strcmp(uri, "http://schemas.microsoft.com/office/excel/2006/main") == 0
                       ? TSheetElement::Sheet
                       : TSheetElement::Other;
        for (const auto &[atom, element] : FElements) {
            if (atom == Name)
                return IsSpreadsheetNamespace(uri) ? element : TSheetElement::Other;
        }
        return TSheetElement::Other;
    }

    static int ReadZip(void *Self, char *Buffer, int Length)
    {
        auto *self = static_cast<TSheetEvents *>(Self);
        const zip_int64_t read = self->FMember.Read(Buffer, zip_uint64_t(Length));
        if (read < 0) {
            self->FUnpackFailed = true;
            self->FError = self->FMember.Error();
            return -1;
        }
        return int(read);
    }
    // Attribute values run from Values[3] to Values[4], five pointers per attribute.
    static void OnStart(void *Self, const xmlChar *Name, const xmlChar *, const xmlChar *Uri, int,
                        const xmlChar **, int Attributes, int, const xmlChar **Values)
    {
        auto *self = static_cast<TSheetEvents *>(Self);
        if (self->FStopped)
            return;
        const TSheetElement element = self->ElementOf(Name, Uri);
        TSheetAttributes attributes;
        if (element == TSheetElement::Row || element == TSheetElement::Cell) {
            for (int i = 0; i < Attributes; ++i) {
                const xmlChar *const *attribute = Values + 5 * i;
                // The cell's own attributes have no namespace.
                if (attribute[2])
                    continue;
                const char *begin = reinterpret_cast<const char *>(attribute[3]);
                const std::string_view value(begin,
                                             size_t(reinterpret_cast<const char *>(attribute[4]) - begin));
                if (attribute[0] == self->FReferenceAttribute)
                    attributes.Reference = value;
                else if (attribute[0] == self->FStyleAttribute)
                    attributes.Style = value;
                else if (attribute[0] == self->FTypeAttribute)
                    attributes.Type = value;
            }
        }
        try {
            self->FCells.Start(element, attributes);
        } catch (...) {
            self->FFailure = std::current_exception();
            self->Stop();
        }
    }
    static void OnEnd(void *Self, const xmlChar *Name, const xmlChar *, const xmlChar *Uri)
    {
        auto *self = static_cast<TSheetEvents *>(Self);
        if (self->FStopped)
            return;
        try {
            if (!self->FCells.End(self->ElementOf(Name, Uri)))
                self->Stop();
        } catch (...) {
            self->FFailure = std::current_exception();
            self->Stop();
        }
    }
    static void OnText(void *Self, const xmlChar *Text, int Length)
    {
        auto *self = static_cast<TSheetEvents *>(Self);
        self->FCells.Text(std::string_view(reinterpret_cast<const char *>(Text), size_t(Length)));
    }
    static void OnError(void *Self, xmlErrorPtr Error)
    {
        auto *self = static_cast<TSheetEvents *>(Self);
        if (Error && Error->level >= XML_ERR_ERROR && self->FError.isEmpty())
            self->FError =
                QString::fromUtf8(Error->message).trimmed() + QStringLiteral(" (line %1)").arg(Error->line);
    }

    TSheetCells &FCells;
    TZipMember &FMember;
    xmlParserCtxtPtr FContext = nullptr;
    bool FUnpackFailed = false;
    std::vector<std::pair<const xmlChar *, TSheetElement>> FElements;
    const xmlChar *FMacroSheet;
    const xmlChar *FReferenceAttribute, *FStyleAttribute, *FTypeAttribute;
    bool FStopped = false;
    std::exception_ptr FFailure;
    QString FError;
};

bool TXlsxWorkbook::ScanSheet(const QByteArray &Part, TSheetCells &Cells) const
{
    // The bytes a tag or a text cut off by a chunk's end may carry into the next; a longer one is
    // libxml2's to read. A part the archive says is small takes a small buffer, until it proves
    // larger.
    constexpr size_t fullChunk = 256 * 1024;
    constexpr size_t mostCarried = 1024 * 1024;
    TZipMember member(FZip, Part, FFileName);
    const zip_int64_t stated = member.StatedSize();
    size_t chunk =
        stated >= 0 && size_t(stated) < fullChunk ? std::max<size_t>(size_t(stated) + 1, 4096) : fullChunk;
    TZipUnpackAhead unpacked(member.File(), stated);
    std::vector<char> buffer(chunk);
    TXlsxSheetScanner scanner(Cells);
    size_t filled = 0;
    zip_int64_t total = 0;
    for (;;) {
        if (buffer.size() < filled + chunk)
            buffer.resize(filled + chunk);
        const zip_int64_t read = unpacked.Read(buffer.data() + filled, chunk);
        if (read < 0)
            return false;
        if (!member.Admit(read))
            Cells.Fail(member.Error());
        total += read;
        if (total > stated)
            chunk = fullChunk;
        filled += size_t(read);
        size_t consumed = 0;
        switch (scanner.Scan(buffer.data(), filled, read == 0, consumed)) {
        case TXlsxSheetScanner::TResult::Done:
            return true;
        case TXlsxSheetScanner::TResult::Unsure:
            return false;
        case TXlsxSheetScanner::TResult::More:
            break;
        }
        filled -= consumed;
        if (filled > mostCarried)
            return false;
        std::memmove(buffer.data(), buffer.data() + consumed, filled);
    }
}

void TXlsxWorkbook::ReadRows(int Sheet, const TWorkbookRowHandler &Handler)
{
    if (Sheet < 1 || size_t(Sheet) > FSheetParts.size())
        throw EZelError(
            QStringLiteral("The workbook \"%1\" has no sheet number %2").arg(FFileName).arg(Sheet));
    const TSheetPart &sheet = FSheetParts[size_t(Sheet) - 1];
    if (sheet.Part.isEmpty())
        throw EZelError(
            QStringLiteral("The workbook \"%1\" does not say where the cells of sheet \"%2\" are: "
                           "its relationships have no \"%3\"")
                .arg(FFileName, FSheetNames.at(Sheet - 1), QString::fromUtf8(sheet.Relationship)));
    int handedOut = 0;
    {
        TSheetCells cells(*this, Sheet, Handler, 0);
        if (ScanSheet(sheet.Part, cells))
            return;
        handedOut = cells.HandedOutThrough();
    }
    // libxml2 reads the part the scanner did not vouch for from its start, and names its faults.
    TSheetCells cells(*this, Sheet, Handler, handedOut);
    TZipMember member(FZip, sheet.Part, FFileName);
    TSheetEvents(cells, member).Parse();
}

} // namespace ferrolin
