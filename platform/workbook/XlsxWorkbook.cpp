#include "platform/workbook/XlsxWorkbook.h"

#include "foundation/ZelException.h"
#include "foundation/ZelToolsXml.h"
#include "foundation/ZelTypes.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <libxml/xmlreader.h>
#include <zip.h>

#include <charconv>
#include <cstring>
#include <string>

namespace ferrolin {

namespace {

// One archive member read node by node with an XML text reader, straight from the zip stream.
class TPartReader
{
public:
    TPartReader(zip_t *Zip, const QByteArray &Part, const QString &FileName)
        : FPart(Part)
        , FFileName(FileName)
    {
        const zip_int64_t index = zip_name_locate(Zip, Part.constData(), ZIP_FL_NOCASE);
        if (index < 0 || !(FFile = zip_fopen_index(Zip, zip_uint64_t(index), 0)))
            Fail(QStringLiteral("the part is missing or cannot be unpacked"));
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
        if (FFile)
            zip_fclose(FFile);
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
    void LimitUnpackedSize(qint64 Bytes, const QString &Why)
    {
        FUnpackLimit = Bytes;
        FLimitError = Why;
    }
    int Type() const { return xmlTextReaderNodeType(FReader); }
    const xmlChar *Name() const { return xmlTextReaderConstLocalName(FReader); }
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
    // The value of the current element's attribute of that local name (any prefix); empty when absent.
    QByteArray Attribute(const char *LocalName)
    {
        QByteArray value;
        if (xmlTextReaderMoveToFirstAttribute(FReader) == 1) {
            do {
                if (std::strcmp(reinterpret_cast<const char *>(Name()), LocalName) == 0) {
                    value = QByteArray(Value());
                    break;
                }
            } while (xmlTextReaderMoveToNextAttribute(FReader) == 1);
            xmlTextReaderMoveToElement(FReader);
        }
        return value;
    }
    // Calls Fn(local name, value) for every attribute of the current element.
    template<typename F>
    void ForEachAttribute(F Fn)
    {
        if (xmlTextReaderMoveToFirstAttribute(FReader) != 1)
            return;
        do {
            Fn(Name(), Value());
        } while (xmlTextReaderMoveToNextAttribute(FReader) == 1);
        xmlTextReaderMoveToElement(FReader);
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

    [[noreturn]] void Fail(const QString &What) const
    {
        throw EZelError(QStringLiteral("The workbook \"%1\" cannot be read (%2): %3")
                            .arg(FFileName, QString::fromUtf8(FPart), What));
    }

private:
    static int ReadZip(void *Self, char *Buffer, int Length)
    {
        auto *self = static_cast<TPartReader *>(Self);
        const zip_int64_t read = zip_fread(self->FFile, Buffer, zip_uint64_t(Length));
        if (read < 0) {
            self->FUnpackFailed = true;
            self->FError = QString::fromUtf8(zip_file_strerror(self->FFile));
            return -1;
        }
        self->FUnpacked += read;
        if (self->FUnpackLimit >= 0 && self->FUnpacked > self->FUnpackLimit) {
            self->FUnpackFailed = true;
            self->FError = self->FLimitError;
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
    zip_file_t *FFile = nullptr;
    xmlTextReaderPtr FReader = nullptr;
    QString FError;
    bool FUnpackFailed = false;
    qint64 FUnpacked = 0;
    qint64 FUnpackLimit = -1;
    QString FLimitError;
};

bool sameName(const xmlChar *Name, const char *Expected)
{
    return std::strcmp(reinterpret_cast<const char *>(Name), Expected) == 0;
}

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

// Texts of the package keep characters that XML cannot hold as "_xHHHH_".
QString decodeEscapes(const QByteArray &Utf8)
{
    QString text = QString::fromUtf8(Utf8);
    if (!text.contains(QLatin1String("_x")))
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
int columnOfReference(const char *Reference)
{
    int column = 0;
    for (const char *p = Reference; *p; ++p) {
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

bool isTrue(const QByteArray &Value)
{
    return Value == "1" || Value == "true";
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
        if (in.Type() != XML_READER_TYPE_ELEMENT || !sameName(in.Name(), "Relationship"))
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
        if (in.Type() != XML_READER_TYPE_ELEMENT)
            continue;
        const xmlChar *name = in.Name();
        if (sameName(name, "workbookPr")) {
            FDate1904 = isTrue(in.Attribute("date1904"));
        } else if (sameName(name, "sheet")) {
            FSheetNames.append(QString::fromUtf8(in.Attribute("name")));
            const auto found = Relationships.find(in.Attribute("id"));
            FSheetParts.push_back(found == Relationships.end() ? QByteArray() : found->second.Target);
        } else if (sameName(name, "definedName")) {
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
        const int type = in.Type();
        const xmlChar *name = in.Name();
        if (type == XML_READER_TYPE_ELEMENT) {
            if (sameName(name, "numFmt")) {
                AddNumberFormat(in.Attribute("numFmtId").toInt(),
                                QString::fromUtf8(in.Attribute("formatCode")));
            } else if (sameName(name, "cellXfs")) {
                inCellFormats = !in.IsEmpty();
            } else if (inCellFormats && sameName(name, "xf")) {
                AddStyle(in.Attribute("numFmtId").toInt());
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT && sameName(name, "cellXfs")) {
            inCellFormats = false;
        }
    }
}

void TXlsxWorkbook::ReadSharedStrings(const QByteArray &Part)
{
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
        FSharedText.append(Utf8.contains("_x") ? decodeEscapes(Utf8).toUtf8() : Utf8);
        FSharedEnds.push_back(quint32(FSharedText.size()));
    };
    while (in.Read()) {
        const int type = in.Type();
        if (type == XML_READER_TYPE_ELEMENT) {
            const xmlChar *name = in.Name();
            if (sameName(name, "si")) {
                current.clear();
                if (in.IsEmpty())
                    addString(QByteArray());
            } else if (sameName(name, "rPh")) {
                inPhonetic = !in.IsEmpty();
            } else if (sameName(name, "t")) {
                inText = !inPhonetic && !in.IsEmpty();
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            const xmlChar *name = in.Name();
            if (sameName(name, "t"))
                inText = false;
            else if (sameName(name, "rPh"))
                inPhonetic = false;
            else if (sameName(name, "si"))
                addString(current);
        } else if (inText && in.IsText()) {
            current.append(in.Value());
        }
    }
}

QString TXlsxWorkbook::SharedString(size_t Index) const
{
    if (Index >= FSharedEnds.size())
        return QString();
    const quint32 start = Index == 0 ? 0 : FSharedEnds[Index - 1];
    return QString::fromUtf8(FSharedText.constData() + start, qsizetype(FSharedEnds[Index] - start));
}

void TXlsxWorkbook::ReadRows(int Sheet, const TWorkbookRowHandler &Handler)
{
    if (Sheet < 1 || size_t(Sheet) > FSheetParts.size())
        throw EZelError(
            QStringLiteral("The workbook \"%1\" has no sheet number %2").arg(FFileName).arg(Sheet));
    const QByteArray &part = FSheetParts[size_t(Sheet) - 1];
    if (part.isEmpty())
        throw EZelError(QStringLiteral("The workbook \"%1\" does not say where the cells of sheet \"%2\" are")
                            .arg(FFileName, FSheetNames.at(Sheet - 1)));
    TPartReader in(FZip, part, FFileName);
    const xmlChar *rowName = in.Atom("row");
    const xmlChar *cellName = in.Atom("c");
    const xmlChar *valueName = in.Atom("v");
    const xmlChar *formulaName = in.Atom("f");
    const xmlChar *inlineName = in.Atom("is");
    const xmlChar *textName = in.Atom("t");
    const xmlChar *phoneticName = in.Atom("rPh");
    const xmlChar *sheetDataName = in.Atom("sheetData");
    const xmlChar *referenceAttribute = in.Atom("r");
    const xmlChar *styleAttribute = in.Atom("s");
    const xmlChar *typeAttribute = in.Atom("t");

    std::vector<TWorkbookCell> cells;
    int row = 0;
    int lastRow = 0;
    int column = 0;
    bool inCell = false, inValue = false, inInline = false, inInlineText = false, inPhonetic = false;
    std::string raw;
    char cellType[12] = {};
    TWorkbookCell cell;

    auto finishCell = [&] {
        if (raw.empty() && !inInline)
            return;
        cell.Kind = TCellKind::Number;
        cell.Text.clear();
        cell.Number = 0;
        if (std::strcmp(cellType, "s") == 0) {
            // An index the table does not have (or no number) names no string: the cell is empty.
            size_t index = 0;
            const auto parsed = std::from_chars(raw.data(), raw.data() + raw.size(), index);
            cell.Kind = TCellKind::Text;
            if (parsed.ec == std::errc() && parsed.ptr == raw.data() + raw.size())
                cell.Text = SharedString(index);
        } else if (std::strcmp(cellType, "str") == 0 || std::strcmp(cellType, "inlineStr") == 0) {
            cell.Kind = TCellKind::Text;
            cell.Text = decodeEscapes(QByteArray::fromStdString(raw));
        } else if (std::strcmp(cellType, "b") == 0) {
            cell.Kind = TCellKind::Boolean;
            cell.Number = raw == "1" || raw == "true" ? 1 : 0;
        } else if (std::strcmp(cellType, "e") == 0) {
            cell.Kind = TCellKind::Error;
            cell.Text = QString::fromStdString(raw);
        } else if (std::strcmp(cellType, "d") == 0) {
            const QDateTime when = QDateTime::fromString(QString::fromStdString(raw), Qt::ISODateWithMs);
            if (!when.isValid())
                in.Fail(QStringLiteral("the date \"%1\" of a cell is not valid")
                            .arg(QString::fromStdString(raw)));
            cell.Number = DateTimeFromQDateTime(when) - (FDate1904 ? 1462 : 0);
        } else {
            const auto parsed = std::from_chars(raw.data(), raw.data() + raw.size(), cell.Number);
            if (parsed.ec != std::errc() || parsed.ptr != raw.data() + raw.size())
                in.Fail(QStringLiteral("the number \"%1\" of row %2 is not valid")
                            .arg(QString::fromStdString(raw))
                            .arg(row));
        }
        cells.push_back(cell);
    };

    while (in.Read()) {
        const int type = in.Type();
        if (type == XML_READER_TYPE_ELEMENT) {
            const xmlChar *name = in.Name();
            if (name == cellName) {
                cell = TWorkbookCell();
                cellType[0] = 0;
                in.ForEachAttribute([&](const xmlChar *Attribute, const char *Value) {
                    if (Attribute == referenceAttribute) {
                        cell.Column = columnOfReference(Value);
                    } else if (Attribute == styleAttribute) {
                        std::from_chars(Value, Value + std::strlen(Value), cell.Style);
                    } else if (Attribute == typeAttribute) {
                        std::strncpy(cellType, Value, sizeof cellType - 1);
                    }
                });
                if (cell.Column == 0)
                    cell.Column = column + 1;
                if (cell.Column > WorkbookMaxColumns)
                    in.Fail(QStringLiteral("a cell of row %1 lies past the last column a sheet can have (%2)")
                                .arg(row)
                                .arg(QLocale(QLocale::English).toString(WorkbookMaxColumns)));
                column = cell.Column;
                raw.clear();
                inCell = !in.IsEmpty();
                inInline = false;
            } else if (name == rowName) {
                QByteArray number = in.Attribute("r");
                bool ok = true;
                const qint64 numbered = number.isEmpty() ? lastRow + 1 : number.toLongLong(&ok);
                if (!ok)
                    in.Fail(QStringLiteral("the row number \"%1\" is not valid")
                                .arg(QString::fromUtf8(number.left(40))));
                // Rows past the format's last one would be read as the empty rows before them.
                if (numbered > WorkbookMaxRows)
                    in.Fail(QStringLiteral("the row number %1 is past the last row a sheet can have (%2)")
                                .arg(numbered)
                                .arg(QLocale(QLocale::English).toString(WorkbookMaxRows)));
                row = int(numbered);
                if (row <= lastRow)
                    in.Fail(QStringLiteral("row %1 comes after row %2").arg(row).arg(lastRow));
                cells.clear();
                column = 0;
                if (in.IsEmpty())
                    lastRow = row;
            } else if (inCell && name == valueName) {
                inValue = !in.IsEmpty();
            } else if (inCell && name == formulaName) {
                cell.Formula = true;
            } else if (inCell && name == inlineName) {
                inInline = true;
            } else if (inInline && name == phoneticName) {
                inPhonetic = !in.IsEmpty();
            } else if (inInline && name == textName) {
                inInlineText = !inPhonetic && !in.IsEmpty();
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            const xmlChar *name = in.Name();
            if (name == valueName) {
                inValue = false;
            } else if (name == cellName) {
                if (inInline)
                    std::strcpy(cellType, "inlineStr");
                finishCell();
                inCell = false;
                inInline = false;
            } else if (name == rowName) {
                lastRow = row;
                if (!cells.empty() && !Handler(row, cells))
                    return;
                cells.clear();
            } else if (name == textName) {
                inInlineText = false;
            } else if (name == phoneticName) {
                inPhonetic = false;
            } else if (name == sheetDataName) {
                return;
            }
        } else if ((inValue || inInlineText) && in.IsText()) {
            raw.append(in.Value());
        }
    }
}

} // namespace ferrolin
