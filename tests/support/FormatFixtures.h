/*
 * Builds QVX, QVD and Clarion bytes in memory from small spec structs, so that a test states the
 * values it cares about and leaves the rest to defaults. The Clarion functions and the QVX bodies
 * are put together with TBytes, while the QVX and QVD headers are XML text closed by a zero byte.
 * Offsets and lengths that follow from other parts are worked out here; other values go out as
 * given and are not checked against each other, so a spec can also describe an inconsistent file.
 * For QVX the caller joins header and body itself.
 */
#pragma once

// A small byte builder and the fixtures of the file codecs' tests, built byte by byte from the file
// layouts: QVX and QVD headers and bodies, Clarion data and memo files.

#include "foundation/ZelTypes.h"
#include "support/QStringPrinter.h"
#include "support/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <ostream>
#include <vector>

namespace ferrolin::test {

// Its methods append to Data and return the object, so a chain of calls reads in file order. Data
// is public so that a finished chain can hand over its bytes, as in TBytes().U8(1).U8(2).Data.
class TBytes
{
public:
    template<typename T>
    TBytes &Put(T Value)
    {
        // The low byte goes first whatever the host's byte order: U16(0x3343) appends 0x43, then
        // 0x33. The width is that of T, so a bare literal given to Put takes the width of its own
        // type; the named methods below fix it.
        uchar bytes[sizeof(T)];
        qToLittleEndian(Value, bytes);
        Data.append(reinterpret_cast<const char *>(bytes), sizeof(T));
        return *this;
    }
    TBytes &U8(quint8 Value) { return Put(Value); }
    TBytes &U16(quint16 Value) { return Put(Value); }
    TBytes &I32(qint32 Value) { return Put(Value); }
    TBytes &U32(quint32 Value) { return Put(Value); }
    TBytes &U64(quint64 Value) { return Put(Value); }
    TBytes &F64(double Value)
    {
        // The bit pattern is copied into an integer of the same width for Put to order. A plain
        // conversion would turn 1.5 into 1. The number 1.0 comes out as six zero bytes, 0xF0 and
        // 0x3F.
        quint64 bits = 0;
        std::memcpy(&bits, &Value, sizeof bits);
        return Put(bits);
    }
    TBytes &F32(float Value)
    {
        quint32 bits = 0;
        std::memcpy(&bits, &Value, sizeof bits);
        return Put(bits);
    }
    TBytes &Raw(const QByteArray &Value)
    {
        Data.append(Value);
        return *this;
    }
    // Value cut or padded with Fill to Count bytes.
    TBytes &Fixed(const QByteArray &Value, int Count, char Fill = ' ')
    {
        // left cuts but does not pad, and leftJustified pads but does not cut, so an exact width
        // takes both: with Count 3, "RECORD" becomes "REC" and "A" gets two fill bytes.
        Data.append(Value.left(Count).leftJustified(Count, Fill));
        return *this;
    }
    // UTF-8 text followed by a zero byte.
    TBytes &Sz(const QString &Value)
    {
        Data.append(Value.toUtf8());
        Data.append('\0');
        return *this;
    }

    QByteArray Data;
};

// The fields of a QVX or QVD writer: their names and value classes, in order.
template<class TFile>
void DescribeFields(TFile &File, const QStringList &Names, const std::vector<TZelFieldType> &Classes)
{
    // Fields needs its size before the loop writes to it by index. Classes must have at least as
    // many entries as Names, since both are read at the same index.
    File.SetNumberOfFields(int(Names.size()));
    for (qsizetype i = 0; i < Names.size(); ++i) {
        File.Fields[size_t(i)].FieldName = Names[i];
        File.Fields[size_t(i)].ValFieldType = Classes[size_t(i)];
    }
}

// ---------------------------------------------------------------------------------------------------
// QVX

struct QvxFieldSpec
{
    QString Name;
    QString Type;
    QString Extent = QStringLiteral("QVX_FIX");
    // Goes into the header as given; nothing derives it from Type or Extent.
    int ByteWidth = 0;
    QString Nulls = QStringLiteral("QVX_NULL_NEVER");
    QString FormatType = QStringLiteral("UNKNOWN");
};

// The header text and its zero byte; Separator is the UsesSeparatorByte text.
inline QByteArray QvxHeader(const std::vector<QvxFieldSpec> &Fields,
                            const QString &Separator = QStringLiteral("false"))
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QvxTableHeader>\n"
                                  "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion>\n"
                                  "<CreateUtcTime>2016-01-01 12:00:00</CreateUtcTime>\n"
                                  "<TableName>T</TableName>\n<UsesSeparatorByte>%1</UsesSeparatorByte>\n"
                                  "<BlockSize>0</BlockSize>\n<Fields>\n")
                       .arg(Separator);
    for (const QvxFieldSpec &f : Fields) {
        // The texts are inserted unescaped, so they must already be valid inside XML. They must
        // not hold a percent sign followed by a digit either, which a later arg call would take
        // for a place to fill.
        text +=
            QStringLiteral("<QvxFieldHeader><FieldName>%1</FieldName><Type>%2</Type><Extent>%3</Extent>"
                           "<NullRepresentation>%4</NullRepresentation><LittleEndian>true</LittleEndian>"
                           "<CodePage>65001</CodePage><ByteWidth>%5</ByteWidth>"
                           "<FixPointDecimals>0</FixPointDecimals><FieldFormat><Type>%6</Type><nDec>0</nDec>"
                           "<UseThou>0</UseThou><Fmt></Fmt><Dec></Dec><Thou></Thou></FieldFormat>"
                           "<BigEndian>false</BigEndian></QvxFieldHeader>\n")
                .arg(f.Name, f.Type, f.Extent, f.Nulls)
                .arg(f.ByteWidth)
                .arg(f.FormatType);
    }
    text += QStringLiteral("</Fields>\n</QvxTableHeader>\n");
    QByteArray bytes = text.toUtf8();
    // toUtf8 does not count a terminator in the array's size, so the zero byte has to be appended.
    // The body begins right after it.
    bytes.append('\0');
    return bytes;
}

// Bodies of the records 1, 2 and 3 of one unsigned byte field, framed in the ways a file may be,
// with the UsesSeparatorByte text that goes with each.
struct QvxFraming
{
    const char *Name;
    QString Separator;
    QByteArray Body;
};

inline std::vector<QvxFraming> QvxFramings()
{
    // 0x1E stands before each record, not between records: 1E 01 1E 02 1E 03. The cases differ in
    // framing, end byte and spelling of the flag but carry the same records, so one expected
    // result serves them all.
    const QByteArray framed = TBytes().U8(0x1E).U8(1).U8(0x1E).U8(2).U8(0x1E).U8(3).Data;
    return {
        {"framed, ended by 0x1C", QStringLiteral("true"), framed + '\x1C'},
        {"framed, no end byte", QStringLiteral("TRUE"), framed},
        {"framed by number", QStringLiteral("1"), framed + '\x1C'},
        {"unframed", QStringLiteral("FALSE"), TBytes().U8(1).U8(2).U8(3).Data},
    };
}

// ---------------------------------------------------------------------------------------------------
// QVD

struct QvdFieldSpec
{
    QString Name;
    // The records given to QvdFile must be packed to match these bit values; nothing here packs or
    // checks them.
    int BitOffset = 0;
    int BitWidth = 0;
    int Bias = 0;
    // Not counted from Symbols, so the two have to be kept in step by hand.
    int NoOfSymbols = 0;
    // The symbol table's bytes (type byte and payload per symbol).
    QByteArray Symbols;
    // Inserted as markup, hence whole elements and not plain text.
    QString Tags = QStringLiteral("<String>$ascii</String>");
    QString FormatType = QStringLiteral("UNKNOWN");
};

// A whole QVD file: header, the fields' symbol tables one after the other, then the index table.
inline QByteArray QvdFile(const std::vector<QvdFieldSpec> &Fields, int RecordByteSize, int NoOfRecords,
                          const QByteArray &Records)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                  "<QvdTableHeader>\r\n<QvBuildNo>11271</QvBuildNo>\r\n"
                                  "<CreateUtcTime>2016-01-01 12:00:00</CreateUtcTime>\r\n"
                                  "<TableName>T</TableName>\r\n<Fields>\r\n");
    // Start of the next field's symbols, counted from the byte after the header's zero byte. Two
    // fields with 10 and 6 bytes of symbols get the offsets 0 and 10, and the index table gets 16.
    qint64 offset = 0;
    QByteArray symbols;
    for (const QvdFieldSpec &f : Fields) {
        text +=
            QStringLiteral("<QvdFieldHeader><FieldName>%1</FieldName><BitOffset>%2</BitOffset>"
                           "<BitWidth>%3</BitWidth><Bias>%4</Bias><NumberFormat><Type>%5</Type><nDec>0</nDec>"
                           "<UseThou>0</UseThou><Fmt></Fmt><Dec></Dec><Thou></Thou></NumberFormat>"
                           "<NoOfSymbols>%6</NoOfSymbols><Offset>%7</Offset><Length>%8</Length>"
                           "<Comment></Comment><Tags>%9</Tags></QvdFieldHeader>\r\n")
                .arg(f.Name)
                .arg(f.BitOffset)
                .arg(f.BitWidth)
                .arg(f.Bias)
                .arg(f.FormatType)
                .arg(f.NoOfSymbols)
                .arg(offset)
                .arg(f.Symbols.size())
                .arg(f.Tags);
        // Moved on only after the field's own header has taken the old value. Joining the symbols
        // in the same pass keeps their order equal to that of the offsets.
        offset += f.Symbols.size();
        symbols += f.Symbols;
    }
    // By now offset is the size of all symbol tables together, which is where the index table
    // starts. Length is the real size of Records, even where it differs from RecordByteSize times
    // NoOfRecords.
    text +=
        QStringLiteral("</Fields>\r\n<Compression></Compression>\r\n<RecordByteSize>%1</RecordByteSize>\r\n"
                       "<NoOfRecords>%2</NoOfRecords>\r\n<Offset>%3</Offset>\r\n<Length>%4</Length>\r\n"
                       "</QvdTableHeader>\r\n")
            .arg(RecordByteSize)
            .arg(NoOfRecords)
            .arg(offset)
            .arg(Records.size());
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return bytes + symbols + Records;
}

// ---------------------------------------------------------------------------------------------------
// Clarion

struct ClarionFieldSpec
{
    quint8 Type = 3;
    QByteArray Name;
    // Counted from the end of the record's 5-byte prefix, so the first field has 0.
    quint16 Offset = 0;
    quint16 Length = 0;
    quint8 DecSig = 0;
    quint8 DecDec = 0;
    quint16 PicNum = 0;
};

struct ClarionTableSpec
{
    quint16 Attributes = 0;
    std::vector<ClarionFieldSpec> Fields;
    QStringList Pictures;
    // Each record's bytes after its 5-byte prefix, and the prefix's status and pointer.
    std::vector<QByteArray> Records;
    // Status and Pointers may be shorter than Records: a record without an entry gets status 0x02
    // and pointer 0.
    std::vector<quint8> Status;
    std::vector<quint32> Pointers;
    qint32 NumDels = 0;
    QByteArray MemName = "NOTES";
    quint16 MemoLen = 0;
    quint8 NumKeys = 0;
    // Written as it stands between the field descriptors and the pictures; NumKeys is not derived
    // from it.
    QByteArray Keys;
    quint16 Signature = 0x3343;
    // 0: long enough for every field.
    quint16 RecLen = 0;
};

inline QByteArray ClarionFile(const ClarionTableSpec &Spec)
{
    // The furthest field end decides, not the sum of the lengths, because fields may overlap:
    // offset 0 with length 10 and offset 4 with length 2 give 5 + 10 = 15.
    int recordLength = 5;
    for (const ClarionFieldSpec &f : Spec.Fields)
        recordLength = std::max(recordLength, 5 + f.Offset + f.Length);
    // A given length includes the prefix and wins even when it is too short for the fields; the
    // records are then cut to it.
    if (Spec.RecLen > 0)
        recordLength = Spec.RecLen;
    // Built ahead of the header, which precedes the descriptors in the file but has to state where
    // they end.
    TBytes descriptors;
    for (const ClarionFieldSpec &f : Spec.Fields) {
        descriptors.U8(f.Type).Fixed(f.Name, 16).U16(f.Offset).U16(f.Length).U8(f.DecSig).U8(f.DecDec);
        descriptors.U16(0).U16(f.PicNum);
    }
    descriptors.Raw(Spec.Keys);
    for (const QString &picture : Spec.Pictures)
        descriptors.U16(quint16(picture.size())).Raw(picture.toLatin1());
    // 85 is the size of the fixed header written below, so a change to that header must change
    // this number too. One field takes 27 bytes; without keys or pictures the records then start
    // at 112.
    const qint32 offset = 85 + qint32(descriptors.Data.size());
    TBytes out;
    out.U16(Spec.Signature)
        .U16(Spec.Attributes)
        .U8(Spec.NumKeys)
        .I32(qint32(Spec.Records.size()))
        .I32(Spec.NumDels);
    out.U16(quint16(Spec.Fields.size())).U16(quint16(Spec.Pictures.size())).U16(0).U16(quint16(recordLength));
    out.I32(offset).I32(qint32(Spec.Records.size())).I32(1).I32(0);
    out.Fixed("RECORD", 12).Fixed(Spec.MemName, 12).Fixed("CUS", 3).Fixed("CUS", 3);
    out.U16(Spec.MemoLen).U16(0).I32(0).I32(0).I32(0).U16(0);
    out.Raw(descriptors.Data);
    for (size_t i = 0; i < Spec.Records.size(); ++i) {
        out.U8(i < Spec.Status.size() ? Spec.Status[i] : 0x02);
        out.U32(i < Spec.Pointers.size() ? Spec.Pointers[i] : 0);
        // Cutting or zero-filling keeps the records at equal distances, so that record i, counted
        // from 0, starts at offset + i * recordLength.
        out.Fixed(Spec.Records[i], recordLength - 5, '\0');
    }
    return out.Data;
}

// A memo file of the given blocks (block n is Blocks[n - 1]): each a next-block number and up to 252
// bytes of text, space-filled.
struct ClarionMemoBlock
{
    qint32 Next = 0;
    QByteArray Text;
};

inline QByteArray ClarionMemo(const std::vector<ClarionMemoBlock> &Blocks)
{
    TBytes out;
    // This header takes 6 bytes and each block 4 + 252 = 256, so block n starts at 6 + (n - 1) *
    // 256: block 2 at 262.
    out.U16(0x334D).I32(0);
    for (const ClarionMemoBlock &block : Blocks)
        out.I32(block.Next).Fixed(block.Text, 252);
    return out.Data;
}

} // namespace ferrolin::test
