/*
 * Converts the settings of a QVX table and its fields to the XML header and back. XmlHeader writes
 * them out; SetXmlHeader reads the table's settings, creates one field for each field header and
 * has ParseFieldHeader fill it. CheckDecodable then refuses a field whose layout cannot be read,
 * so the error comes with the header and not in the middle of the records. The word tables tie the
 * enum values to the words of the header by position, in both directions.
 */
#include "connectors/QvxLib.h"

#include "connectors/CodecValues.h"
#include "connectors/QlikXml.h"

#include "foundation/ZelException.h"

#include <algorithm>
#include <array>

namespace ferrolin {

namespace {

// ParseFieldHeader casts the position of a word to TqvFieldType and XmlHeader goes the other way,
// so the order must match that enum.
const std::array<const char *, 7> TypeWords = {
    "QVX_SIGNED_INTEGER", "QVX_UNSIGNED_INTEGER", "QVX_IEEE_REAL", "QVX_PACKED_BCD", "QVX_BLOB",
    "QVX_TEXT",           "QVX_QV_DUAL"};
// Ordered as TqvFieldExtent, by the same casts.
const std::array<const char *, 4> ExtentWords = {"QVX_FIX", "QVX_COUNTED", "QVX_ZERO_TERMINATED",
                                                 "QVX_QV_SPECIAL"};
// Ordered as TqvFieldNullRepresentation, by the same casts.
const std::array<const char *, 4> NullWords = {"QVX_NULL_NEVER", "QVX_NULL_ZERO_LENGTH",
                                               "QVX_NULL_FLAG_WITH_UNDEFINED_DATA",
                                               "QVX_NULL_FLAG_SUPPRESS_DATA"};
// The position of Word in Words, matched exactly; -1 when it is none of them.
template<size_t N>
int wordIndex(const std::array<const char *, N> &Words, const QString &Word)
{
    for (size_t i = 0; i < N; ++i) {
        if (Word == QLatin1String(Words[i]))
            return int(i);
    }
    return -1;
}

// An index outside the table gives an empty text, so the header then carries an empty element.
template<size_t N>
QString wordOf(const std::array<const char *, N> &Words, int Index)
{
    return Index >= 0 && size_t(Index) < N ? QString::fromLatin1(Words[Index]) : QString();
}

QString boolText(bool Value)
{
    return Value ? QStringLiteral("true") : QStringLiteral("false");
}

EZelError qvxHeaderError(const QString &What)
{
    return EZelError(QStringLiteral("The QVX header cannot be read: %1").arg(What));
}

// A missing element arrives as an empty text, which is no Boolean, and so gives Default as well.
bool boolOr(const QString &Text, bool Default)
{
    bool value = Default;
    return QlikParseBoolean(Text, value) ? value : Default;
}

} // namespace

// A new table carries the current UTC time until SetXmlHeader finds a readable time in a header.
TQVXFile::TQVXFile()
    : CreateUtcTime(CodecUtcNow())
{}

TQVXFile::~TQVXFile()
{
    CloseStreams();
}

// Replaces all fields with fresh ones, even when the number stays the same, so settings made
// before are lost. A negative number counts as 0.
void TQVXFile::SetNumberOfFields(int Value)
{
    FNumberOfFields = std::max(Value, 0);
    Fields.assign(size_t(FNumberOfFields), TQwField());
}

// Reaches only the fields that exist at the time of the call, so the number of fields must be set
// first. True overwrites the type, extent, null handling and format of each field; false clears
// the flags alone and leaves those settings as they are.
void TQVXFile::SetDualType(bool Value)
{
    FDualType = Value;
    for (TQwField &field : Fields) {
        field.DualType = Value;
        if (!Value)
            continue;
        field.FieldType = qvQVX_QV_DUAL;
        field.Extent = qvQVX_QV_SPECIAL;
        field.NullRepresentation = qvQVX_NULL_NEVER;
        // The values are written little-endian, and the header says so.
        field.LittleEndian = true;
        field.CodePage = 65001;
        field.ByteWidth = 0;
        field.FixPointDecimals = 0;
        field.FType = qvFAT_UNKNOWN;
        field.nDec = 0;
        field.UseThou = 0;
        field.Fmt.clear();
        field.Dec.clear();
        field.Thou.clear();
        field.BigEndian = false;
    }
}

// Type occurs twice for each field, once directly and once inside FieldFormat, and
// ParseFieldHeader has to tell the two apart.
QString TQVXFile::XmlHeader() const
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                  "<QvxTableHeader>\r\n");
    text += QlikXmlLine(u"MajorVersion", MajorVersion);
    text += QlikXmlLine(u"MinorVersion", MinorVersion);
    text += QlikXmlLine(u"CreateUtcTime", CodecTimeText(CreateUtcTime));
    text += QlikXmlLine(u"TableName", TableName);
    text += QlikXmlLine(u"UsesSeparatorByte", boolText(UsesSeparatorByte));
    text += QlikXmlLine(u"BlockSize", QString::number(BlockSize));
    text += QStringLiteral("<Fields>\r\n");
    for (const TQwField &field : Fields) {
        text += QStringLiteral("<QvxFieldHeader>\r\n");
        text += QlikXmlLine(u"FieldName", field.FieldName);
        text += QlikXmlLine(u"Type", wordOf(TypeWords, field.FieldType));
        text += QlikXmlLine(u"Extent", wordOf(ExtentWords, field.Extent));
        text += QlikXmlLine(u"NullRepresentation", wordOf(NullWords, field.NullRepresentation));
        text += QlikXmlLine(u"LittleEndian", boolText(field.LittleEndian));
        text += QlikXmlLine(u"CodePage", QString::number(field.CodePage));
        text += QlikXmlLine(u"ByteWidth", QString::number(field.ByteWidth));
        text += QlikXmlLine(u"FixPointDecimals", QString::number(field.FixPointDecimals));
        text += QlikFormatXml(u"FieldFormat", field.FType, field.nDec, field.UseThou, field.Fmt, field.Dec,
                              field.Thou);
        text += QlikXmlLine(u"BigEndian", boolText(field.BigEndian));
        text += QStringLiteral("</QvxFieldHeader>\r\n");
    }
    text += QStringLiteral("</Fields>\r\n</QvxTableHeader>\r\n");
    return text;
}

// Replaces the table's settings and all its fields with those of the header. Elements that are
// missing give empty texts, and what follows from that differs from one setting to the next.
void TQVXFile::SetXmlHeader(const QString &Value)
{
    MajorVersion = QlikElement(Value, u"MajorVersion");
    MinorVersion = QlikElement(Value, u"MinorVersion");
    // The creation time plays no part in reading the records: a text that is not a time is passed
    // over instead of making the file unreadable.
    TDateTime created = 0;
    if (CodecParseTime(QlikElement(Value, u"CreateUtcTime").toUpper(), created))
        CreateUtcTime = created;
    TableName = QlikElement(Value, u"TableName");
    const QString separator = QlikElement(Value, u"UsesSeparatorByte");
    // This element is required: a missing one gives an empty text and throws, while a missing
    // BlockSize just becomes 0.
    if (!QlikParseBoolean(separator, UsesSeparatorByte))
        throw qvxHeaderError(QStringLiteral("UsesSeparatorByte \"%1\" is not a Boolean").arg(separator));
    BlockSize = QlikIntegerOr(QlikElement(Value, u"BlockSize"), 0);
    // The fields are cut out of the raw text, and each value is unescaped later on its own.
    // Unescaping here would turn an escaped "<" in a field name into markup and unescape the names
    // twice.
    const QStringList headers =
        QlikSplitElements(QlikElementRaw(Value, u"Fields"), u"<QvxFieldHeader>", u"</QvxFieldHeader>");
    // Gives every field its default settings first; ParseFieldHeader falls back on these for many
    // of the elements it does not find.
    SetNumberOfFields(int(headers.size()));
    for (int i = 0; i < FNumberOfFields; ++i)
        ParseFieldHeader(i, headers.at(i));
}

void TQVXFile::ParseFieldHeader(int Index, const QString &Header)
{
    TQwField &field = Fields[size_t(Index)];
    field.FieldName = QlikElement(Header, u"FieldName");
    // The format's own Type must not stand in for the field's.
    const QString format = QlikElementRaw(Header, u"FieldFormat");
    // The lookup takes the first match, so a FieldFormat placed ahead of the field's Type, or a
    // field without a Type, would otherwise yield a word such as "INTEGER" from the format.
    QString own = Header;
    if (!format.isEmpty())
        own.remove(format, Qt::CaseInsensitive);

    field.FTypeName = QlikElement(own, u"Type");
    const int type = wordIndex(TypeWords, field.FTypeName);
    // An unknown type is an error because the values could not be read without it. Unknown words
    // for the extent and the null representation below leave the default in place.
    if (type < 0) {
        throw qvxHeaderError(QStringLiteral("field %1 (\"%2\") has the unknown type \"%3\"")
                                 .arg(Index + 1)
                                 .arg(field.FieldName, field.FTypeName));
    }
    field.FieldType = TqvFieldType(type);
    const int extent = wordIndex(ExtentWords, QlikElement(own, u"Extent"));
    if (extent >= 0)
        field.Extent = TqvFieldExtent(extent);
    const int nulls = wordIndex(NullWords, QlikElement(own, u"NullRepresentation"));
    if (nulls >= 0)
        field.NullRepresentation = TqvFieldNullRepresentation(nulls);
    field.LittleEndian = boolOr(QlikElement(own, u"LittleEndian"), field.LittleEndian);
    field.CodePage = QlikIntegerOr(QlikElement(own, u"CodePage"), field.CodePage);
    // A missing or unreadable width becomes -1 and not the default, so CheckDecodable refuses it
    // for the types that depend on a width.
    field.ByteWidth = QlikIntegerOr(QlikElement(own, u"ByteWidth"), -1);
    field.FixPointDecimals = QlikIntegerOr(QlikElement(own, u"FixPointDecimals"), field.FixPointDecimals);
    field.BigEndian = boolOr(QlikElement(own, u"BigEndian"), field.BigEndian);

    // From here on the lookups go to the format block; an empty block leaves the type and the
    // numbers at their defaults and the three texts empty.
    const int formatType = QlikFormatIndex(QlikElement(format, u"Type"));
    if (formatType >= 0)
        field.FType = TqvFieldAttrType(formatType);
    field.nDec = QlikIntegerOr(QlikElement(format, u"nDec"), field.nDec);
    field.UseThou = QlikIntegerOr(QlikElement(format, u"UseThou"), field.UseThou);
    field.Fmt = QlikElement(format, u"Fmt");
    field.Dec = QlikElement(format, u"Dec");
    field.Thou = QlikElement(format, u"Thou");
    // Must come last, since it judges type, extent and width together.
    CheckDecodable(Index);
}

// Throws when the type, extent and byte width of the field do not go together, which ends
// SetXmlHeader: one such field refuses the whole header.
void TQVXFile::CheckDecodable(int Index) const
{
    const TQwField &field = Fields[size_t(Index)];
    const qint32 width = field.ByteWidth;
    // The integer sizes that can be read; a signed integer of width 3 is refused, for example.
    const bool wholeWidth = width == 1 || width == 2 || width == 4 || width == 8;
    bool decodable = true;
    switch (field.FieldType) {
    case qvQVX_SIGNED_INTEGER:
    case qvQVX_UNSIGNED_INTEGER:
        decodable = wholeWidth;
        break;
    case qvQVX_IEEE_REAL:
        decodable = width == 4 || width == 8;
        break;
    case qvQVX_TEXT:
        // Counted text needs one of the whole widths. Zero-terminated text passes with any width,
        // even the -1 of a missing one, because its end is marked in the data.
        decodable = (field.Extent == qvQVX_COUNTED && wholeWidth) || field.Extent == qvQVX_ZERO_TERMINATED;
        break;
    case qvQVX_BLOB:
        decodable = false;
        break;
    // These two types pass whatever their width and extent are.
    case qvQVX_PACKED_BCD:
    case qvQVX_QV_DUAL:
        break;
    }
    if (!decodable) {
        throw qvxHeaderError(
            QStringLiteral("field %1 (\"%2\") is of type %3 with extent %4 and byte width %5, "
                           "which this reader does not decode")
                .arg(Index + 1)
                .arg(field.FieldName, field.FTypeName, wordOf(ExtentWords, field.Extent))
                .arg(width));
    }
}

} // namespace ferrolin
