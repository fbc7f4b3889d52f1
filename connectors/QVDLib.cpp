/*
 * Turns a QVD header text into the members of TQvdFile and back, and checks the layout it
 * describes against the size of the file. Reading sizes the field list from the header blocks
 * found, fills each field and then takes the table's own sizes; the layout check can come only
 * after that, once the input size and the data start are known too. Writing is more than
 * formatting: it works out bit offsets and widths from the distinct values held, each field
 * building on the one before, so the layout and the record size are settled only when the header
 * text has been made.
 */
#include "connectors/QVDLib.h"

#include "connectors/CodecValues.h"
#include "connectors/QlikXml.h"

#include "foundation/ZelException.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace ferrolin {

namespace {

// Builds the error and leaves the throwing to the caller. ReadHeader catches it to add the file
// name.
EZelError headerError(const QString &What)
{
    return EZelError(QStringLiteral("The QVD header cannot be read: %1").arg(What));
}

// The integer of an element that must be present and valid.
qint64 requiredInteger(QStringView Text, QStringView Name, qint64 Min, qint64 Max,
                       const QString &Where = QString())
{
    const QString value = QlikElement(Text, Name);
    qint64 number = 0;
    if (!QlikParseInteger(value, number)) {
        // The texts go in with a single arg call, so a "%1" inside a field name or a value is not
        // taken for a placeholder.
        throw headerError(
            QStringLiteral("%1%2 \"%3\" is not a valid integer value").arg(Where, Name.toString(), value));
    }
    // Both limits are inclusive. Callers that narrow the result to qint32 rely on them. A width of
    // 40 in the field Price ends the message with: field "Price": BitWidth 40 is out of range.
    if (number < Min || number > Max)
        throw headerError(
            QStringLiteral("%1%2 %3 is out of range").arg(Where, Name.toString(), value.trimmed()));
    return number;
}

qint32 integerOr(QStringView Text, QStringView Name, qint32 Default)
{
    return QlikIntegerOr(QlikElement(Text, Name), Default);
}

void parseTimeInto(QStringView Text, QStringView Name, TDateTime &Value)
{
    // A time that does not parse leaves Value as it was, so CreateUtcTime can keep the clock time
    // set by the constructor.
    TDateTime parsed = 0;
    if (CodecParseTime(QlikElement(Text, Name).toUpper(), parsed))
        Value = parsed;
}

// The least number of bits that holds the numbers 0 .. Count - 1.
qint32 bitsFor(qint64 Count)
{
    // A count of 5 passes 1, 2 and 4 and stops at 8, giving 3 bits; 8 also gives 3 and 9 gives 4.
    // A count of 1 gives 0, since a single value needs no number in the record.
    qint32 bits = 0;
    while ((qint64(1) << bits) < Count)
        ++bits;
    return bits;
}

} // namespace

TQvdFile::TQvdFile()
    : CreateUtcTime(CodecUtcNow())
{}

TQvdFile::~TQvdFile()
{
    CloseStreams();
    SetNumberOfFields(0);
}

void TQvdFile::SetFileName(const QString &Value)
{
    CloseStreams();
    FFileName = Value;
}

void TQvdFile::SetNumberOfFields(int Value)
{
    // A negative count is taken as 0.
    FNumberOfFields = std::max(Value, 0);
    // The symbols are dropped before the resize, so the fields that survive it lose theirs as well
    // and no value number can reach a symbol of an earlier file.
    for (TQvdField &field : Fields) {
        field.Values.ResetDATA();
        field.DateTexts.clear();
        field.PValues.clear();
    }
    Fields.resize(size_t(FNumberOfFields));
    Indexes.assign(size_t(FNumberOfFields), 0);
}

void TQvdFile::CloseStreams()
{
    // Only the streams and the record counter go. The header values and the fields stay readable
    // after closing.
    FReadImportFile.reset();
    FValuesFile.reset();
    FCurrentRecordNo = 0;
}

qint32 TQvdFile::GetEndOfData() const
{
    // The result counts bits, not bytes, and goes by the order of the fields, not by the highest
    // offset. Offsets 0, 8, 0 with widths 8, 4, 0 give 12, because the third field does not
    // replace the second. Without fields it is 0.
    const TQvdField *last = Fields.empty() ? nullptr : &Fields.front();
    for (const TQvdField &field : Fields) {
        if (field.BitOffset > 0)
            last = &field;
    }
    return last ? last->BitOffset + last->BitWidth : 0;
}

void TQvdFile::SetXmlHeader(const QString &Value)
{
    QvBuildNo = qint32(requiredInteger(Value, u"QvBuildNo", INT32_MIN, INT32_MAX));
    CreatorDoc = QlikElement(Value, u"CreatorDoc");
    parseTimeInto(Value, u"CreateUtcTime", CreateUtcTime);
    parseTimeInto(Value, u"SourceCreateUtcTime", SourceCreateUtcTime);
    parseTimeInto(Value, u"SourceFileUtcTime", SourceFileUtcTime);
    SourceFileSize = integerOr(Value, u"SourceFileSize", SourceFileSize);
    parseTimeInto(Value, u"StaleUtcTime", StaleUtcTime);
    TableName = QlikElement(Value, u"TableName");

    const QStringList headers =
        QlikSplitElements(QlikElementRaw(Value, u"Fields"), u"<QvdFieldHeader>", u"</QvdFieldHeader>");
    // The list must have its size before the loop, as ParseFieldHeader fills the fields in place.
    SetNumberOfFields(int(headers.size()));
    for (int i = 0; i < FNumberOfFields; ++i)
        ParseFieldHeader(Fields[size_t(i)], headers.at(i));

    // The table's own elements stand after the fields, whose Offset and Length must not stand in.
    const qsizetype fieldsEnd = Value.indexOf(QLatin1String("</Fields>"), 0, Qt::CaseInsensitive);
    const QStringView table = fieldsEnd < 0 ? QStringView() : QStringView(Value).mid(fieldsEnd);
    Compression = QlikElement(table, u"Compression");
    // Record size and record count are both held to 32 bits, so their product always fits into a
    // qint64 wherever it is formed later.
    FRecordByteSize = requiredInteger(table, u"RecordByteSize", 0, INT32_MAX);
    NoOfRecords = requiredInteger(table, u"NoOfRecords", 0, INT32_MAX);
    Offset = requiredInteger(table, u"Offset", 0, INT64_MAX);
    DataLength = requiredInteger(table, u"Length", 0, INT64_MAX);
}

void TQvdFile::ParseFieldHeader(TQvdField &Field, const QString &Header)
{
    Field.FieldName = QlikElement(Header, u"FieldName");
    // The name is read first so that the errors for the other elements can say which field they
    // concern.
    const QString where = QStringLiteral("field \"%1\": ").arg(Field.FieldName);
    Field.BitOffset = qint32(requiredInteger(Header, u"BitOffset", 0, INT32_MAX, where));
    // A width of 0 is valid: the field takes no bits and every record has the same value number.
    // The limit of 32 lets ValueNumber take the bits out of one 64-bit word.
    Field.BitWidth = qint32(requiredInteger(Header, u"BitWidth", 0, 32, where));
    Field.Bias = qint32(requiredInteger(Header, u"Bias", INT32_MIN, INT32_MAX, where));

    // Turns the list of String elements into words joined by commas: two elements holding $numeric
    // and $integer become "$numeric,$integer". Unescaping comes last, so an escaped angle bracket
    // within a tag word is not mistaken for an element.
    QString tags = QlikElementRaw(Header, u"Tags");
    tags.remove(QLatin1String("<String>"), Qt::CaseInsensitive);
    tags.replace(QLatin1String("</String>"), QLatin1String(","), Qt::CaseInsensitive);
    tags.remove(QLatin1Char(' '));
    tags.remove(QLatin1Char('\r'));
    tags.remove(QLatin1Char('\n'));
    tags = tags.trimmed();
    if (tags.endsWith(QLatin1Char(',')))
        tags.chop(1);
    Field.Tags = QlikXmlUnescape(tags);
    // This assignment also clears the flag of a reused field. The number format below can only add
    // to it, so either sign is enough to make a date field.
    Field.IsDate = Field.Tags.contains(QLatin1String("$timestamp"));

    const QString format = QlikElementRaw(Header, u"NumberFormat");
    Field.FTypeName = QlikElement(format, u"Type");
    const int type = QlikFormatIndex(Field.FTypeName);
    if (type >= 0) {
        // The cast needs QlikFormatIndex to number the format words in the order of
        // TqvdFieldAttrType.
        Field.FType = TqvdFieldAttrType(type);
        if (Field.FType == qvdFAT_DATE || Field.FType == qvdFAT_TIME || Field.FType == qvdFAT_TIMESTAMP)
            Field.IsDate = true;
    }
    Field.nDec = integerOr(format, u"nDec", Field.nDec);
    Field.UseThou = integerOr(format, u"UseThou", Field.UseThou);
    Field.Fmt = QlikElement(format, u"Fmt");
    Field.Dec = QlikElement(format, u"Dec");
    Field.Thou = QlikElement(format, u"Thou");
    Field.NoOfSymbols = qint32(requiredInteger(Header, u"NoOfSymbols", 0, INT32_MAX, where));
    Field.Offset = requiredInteger(Header, u"Offset", 0, INT64_MAX, where);
    Field.FieldLength = qint32(requiredInteger(Header, u"Length", 0, INT32_MAX, where));
    Field.Comment = QlikElement(Header, u"Comment");
    // Bit offset 21 starts in byte 2; the remaining 5 bits are the shift that ValueNumber applies.
    Field.StartByteNo = Field.BitOffset / 8;
}

QString TQvdFile::XmlHeader()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                  "<QvdTableHeader>\r\n"
                                  "<QvBuildNo>11271</QvBuildNo>\r\n"
                                  "<CreatorDoc></CreatorDoc>\r\n");
    text += QlikXmlLine(u"CreateUtcTime", CodecTimeText(CreateUtcTime));
    text += QStringLiteral("<SourceCreateUtcTime></SourceCreateUtcTime>\r\n"
                           "<SourceFileUtcTime></SourceFileUtcTime>\r\n"
                           "<SourceFileSize>-1</SourceFileSize>\r\n"
                           "<StaleUtcTime></StaleUtcTime>\r\n");
    text += QlikXmlLine(u"TableName", TableName);
    text += QStringLiteral("<Fields>\r\n");
    // The fields have to be written before the table's sizes: the last one sets FRecordByteSize,
    // which the RecordByteSize and Length lines below print.
    for (int i = 0; i < FNumberOfFields; ++i)
        text += FieldHeaderXml(i);
    text += QStringLiteral("</Fields>\r\n<Compression></Compression>\r\n");
    text += QlikXmlLine(u"RecordByteSize", QString::number(FRecordByteSize));
    text += QlikXmlLine(u"NoOfRecords", QString::number(NoOfRecords));
    text += QlikXmlLine(u"Offset", QString::number(Offset));
    text += QlikXmlLine(u"Length", QString::number(NoOfRecords * FRecordByteSize));
    // The lineage names the file alone: the folders it was written in are nobody else's business.
    text += QStringLiteral("<Lineage>\r\n<LineageInfo>\r\n");
    text += QlikXmlLine(u"Discriminator", QFileInfo(FFileName).fileName());
    text += QStringLiteral("<Statement></Statement>\r\n"
                           "</LineageInfo>\r\n"
                           "<LineageInfo>\r\n"
                           "<Discriminator>INLINE</Discriminator>\r\n"
                           "<Statement></Statement>\r\n"
                           "</LineageInfo>\r\n"
                           "</Lineage>\r\n"
                           "<Comment></Comment>\r\n"
                           "</QvdTableHeader>\r\n");
    return text;
}

QString TQvdFile::FieldHeaderXml(int Index)
{
    TQvdField &field = Fields[size_t(Index)];
    // Offsets run on from the previous field, so the fields must be handled in order from index 0.
    // With widths 3 and 5 the third field starts at bit 8.
    field.BitOffset =
        Index == 0 ? 0 : Fields[size_t(Index - 1)].BitOffset + Fields[size_t(Index - 1)].BitWidth;
    const qint64 symbols = field.Values.Count();
    if (symbols > 0) {
        // A Bias of -2 moves the stored numbers up by two, so 0 and 1 fall below the first symbol
        // and read as null. Five symbols need 3 bits and get 5, and their highest stored number,
        // 6, fits.
        field.BitWidth = bitsFor(symbols) + (field.Bias == -2 ? 2 : 0);
    } else {
        // A field without symbols takes no bits. Reading then gets 0 plus the bias, which is -2,
        // so each record yields a null.
        field.Bias = -2;
        field.BitWidth = 0;
    }
    if (field.BitWidth > 32)
        throw EZelError(
            QStringLiteral("The QVD field \"%1\" has too many distinct values").arg(field.FieldName));
    // Only here is the total width known. A last field at bit 10 with 3 bits ends at bit 13, which
    // rounds up to 2 bytes, and its width then grows to 6.
    if (Index == FNumberOfFields - 1) {
        // A record of constants alone still takes a byte: a size of 0 with records is refused.
        FRecordByteSize = std::max<qint64>(1, (qint64(field.BitOffset) + field.BitWidth + 7) / 8);
        // The last field fills the record's last byte, as far as a field's 32 bits go.
        field.BitWidth = qint32(std::min<qint64>(FRecordByteSize * 8 - field.BitOffset, 32));
    }
    field.StartByteNo = field.BitOffset / 8;

    const int type = field.ValFieldType == zftDate    ? qvdFAT_TIMESTAMP
                     : field.ValFieldType == zftFloat ? qvdFAT_MONEY
                                                      : qvdFAT_UNKNOWN;
    // On reading back, the $timestamp tag is what ParseFieldHeader looks for to recognise a date
    // field.
    QStringList tags;
    if (field.ValFieldType == zftDate)
        tags = {QStringLiteral("$numeric"), QStringLiteral("$integer"), QStringLiteral("$timestamp"),
                QStringLiteral("$date")};
    else if (field.ValFieldType == zftFloat)
        tags = {QStringLiteral("$numeric"), QStringLiteral("$integer")};
    else
        tags = {QStringLiteral("$ascii"), QStringLiteral("$text")};

    QString text = QStringLiteral("<QvdFieldHeader>\r\n");
    text += QlikXmlLine(u"FieldName", field.FieldName);
    text += QlikXmlLine(u"BitOffset", QString::number(field.BitOffset));
    text += QlikXmlLine(u"BitWidth", QString::number(field.BitWidth));
    text += QlikXmlLine(u"Bias", QString::number(field.Bias));
    text += QlikFormatXml(u"NumberFormat", type, field.nDec, field.UseThou, field.Fmt, field.Dec, field.Thou);
    text += QlikXmlLine(u"NoOfSymbols", QString::number(symbols));
    // Offset and FieldLength are printed as they stand, so the symbol tables must have been laid
    // out before the header is made.
    text += QlikXmlLine(u"Offset", QString::number(field.Offset));
    text += QlikXmlLine(u"Length", QString::number(field.FieldLength));
    text += QStringLiteral("<Comment></Comment>\r\n<Tags>\r\n");
    for (const QString &tag : tags)
        text += QlikXmlLine(u"String", tag);
    text += QStringLiteral("</Tags>\r\n</QvdFieldHeader>\r\n");
    return text;
}

void TQvdFile::CheckLayout(const QString &Name)
{
    auto damaged = [&Name](const QString &What) {
        return EZelError(QStringLiteral("The QVD file \"%1\" is damaged: %2").arg(Name, What));
    };
    // The checks compare with what is left of the file instead of adding sizes up, because an
    // offset may be as large as a qint64 holds and a sum could overflow.
    const qint64 available = FInputSize - FDataStart;
    if (Offset > available)
        throw damaged(QStringLiteral("its index table starts beyond the end of the file"));
    // Records of no bytes would be read for ever from a file of any size.
    if (NoOfRecords > 0 && FRecordByteSize == 0)
        throw damaged(QStringLiteral("its %1 records have a record size of 0 bytes").arg(NoOfRecords));
    // The division cannot meet a record size of 0, which was refused just above. With 1000 bytes
    // available, an index table at 200 and records of 3 bytes, up to 266 records pass.
    if (NoOfRecords > 0 && NoOfRecords > (available - Offset) / FRecordByteSize)
        throw damaged(QStringLiteral("its %1 records run past the end of the file").arg(NoOfRecords));
    for (const TQvdField &field : Fields) {
        const QString name = QStringLiteral("field \"%1\"").arg(field.FieldName);
        // Fields without bits are left out, since no record bits are read for them. In a record of
        // 2 bytes, 6 bits from bit 10 end exactly at 16 and pass.
        if (field.BitWidth > 0 && qint64(field.BitOffset) + field.BitWidth > FRecordByteSize * 8)
            throw damaged(name + QStringLiteral(" lies outside the record of %1 bytes").arg(FRecordByteSize));
        if (field.Offset > available || field.FieldLength > available - field.Offset)
            throw damaged(QStringLiteral("the symbols of %1 lie beyond the end of the file").arg(name));
        // Each symbol takes at least its type byte. Holding the count to the table's length also
        // bounds the memory that the readers reserve for it.
        if (field.NoOfSymbols > field.FieldLength)
            throw damaged(QStringLiteral("%1 has more symbols than its symbol table has bytes").arg(name));
    }
}

void TQvdFile::Log(const QString &Status, const QString &Text)
{
    // Without a receiver the message is dropped, so callers need not test for one.
    if (!WriteToLog)
        return;
    TLogMessage message;
    message.Status = Status;
    message.MessageText = Text;
    WriteToLog(message);
}

} // namespace ferrolin
