/*
 * Builds the version resource of the running program in memory and reads values back out of such
 * bytes. makeBlock nests length-prefixed blocks from the inside out, and ProgramVersionResource
 * uses it for the string values, their table, StringFileInfo and the root. readBlock goes the
 * other way, holding a block within its parent's end, and VerQueryValue descends through findChild
 * one key at a time. GetFileVersionValue joins both halves: it builds the resource, takes the
 * table's name from it and queries the resulting path.
 */
#include "foundation/VersionInfo.h"

#include "ZelVersion.h"

#include <QFileInfo>
#include <QtEndian>

namespace ferrolin {

namespace {

constexpr qsizetype kHeaderSize = 6;
constexpr qsizetype kFixedInfoSize = 52;

quint16 word(const QByteArray &Data, qsizetype Pos)
{
    return qFromLittleEndian<quint16>(Data.constData() + Pos);
}

qsizetype aligned(qsizetype Pos)
{
    // Rounds up to a multiple of 4 and leaves a multiple as it is: 6 gives 9 & ~3 = 8, and 8 gives
    // 11 & ~3 = 8.
    return (Pos + 3) & ~qsizetype(3);
}

// One block as found: its header and the byte ranges of its value and its children.
struct Block
{
    TVerInfoHeader header;
    qsizetype valueStart = 0;
    qsizetype childrenStart = 0;
    qsizetype end = 0;
};

// The block at Pos within Limit; false when any part of it does not fit.
bool readBlock(const QByteArray &Data, qsizetype Pos, qsizetype Limit, Block &Out)
{
    TVerReader reader{&Data, Pos, Limit};
    if (!ReadVerInfoHeader(reader, Out.header))
        return false;
    Out.end = Pos + Out.header.Len;
    Out.valueStart = reader.Pos;
    // Text values count UTF-16 characters, binary values bytes.
    const qsizetype valueBytes =
        Out.header.DataType == 1 ? qsizetype(Out.header.ValueLen) * 2 : Out.header.ValueLen;
    if (Out.valueStart + valueBytes > Out.end)
        return false;
    // A block may end right after its value, without padding; the cap then makes childrenStart
    // equal to end, so a walk over its children finds none.
    Out.childrenStart = std::min(aligned(Out.valueStart + valueBytes), Out.end);
    return true;
}

// The child of Parent whose key equals Key (ignoring case), walking the children in order.
bool findChild(const QByteArray &Data, const Block &Parent, const QString &Key, Block &Out)
{
    qsizetype pos = Parent.childrenStart;
    // Fewer than 6 bytes cannot hold a header, so the walk ends there. A block that was read has a
    // Len of at least 6, so pos moves forward on every pass.
    while (pos + kHeaderSize <= Parent.end) {
        Block child;
        if (!readBlock(Data, pos, Parent.end, child))
            return false;
        if (child.header.Key.compare(Key, Qt::CaseInsensitive) == 0) {
            Out = child;
            return true;
        }
        // Len leaves out the padding behind a child, so the next child starts at the aligned end.
        pos = aligned(child.end);
    }
    return false;
}

QString textValue(const QByteArray &Data, const Block &B)
{
    QString text;
    // Stops at the first NUL, which keeps the terminator out of the text: "1.0" stored with a
    // ValueLen of 4 gives three characters.
    for (qsizetype pos = B.valueStart; pos + 2 <= B.end && (pos - B.valueStart) / 2 < B.header.ValueLen;
         pos += 2) {
        const quint16 c = word(Data, pos);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Builds one block: header, key, padding, value, padding, children (each child padded to 4).
QByteArray makeBlock(const QString &Key, quint16 Type, const QByteArray &Value, quint16 ValueLen,
                     const QList<QByteArray> &Children)
{
    QByteArray b(kHeaderSize, '\0');
    qToLittleEndian<quint16>(ValueLen, b.data() + 2);
    qToLittleEndian<quint16>(Type, b.data() + 4);
    for (const QChar c : Key) {
        char unit[2];
        qToLittleEndian<quint16>(c.unicode(), unit);
        b.append(unit, 2);
    }
    b.append(2, '\0');
    // Padding is counted from the start of this block. It stays right inside the resource because
    // a parent aligns its own size before appending a child. For the key "FileVersion", 6 + 22 + 2
    // = 30 bytes are padded to 32.
    b.append(aligned(b.size()) - b.size(), '\0');
    b.append(Value);
    for (const QByteArray &child : Children) {
        b.append(aligned(b.size()) - b.size(), '\0');
        b.append(child);
    }
    // Len can be written only now that the size is known. It covers the children and the padding
    // between them, but not the padding behind this block. As a 16-bit field it limits a block to
    // 65535 bytes.
    qToLittleEndian<quint16>(quint16(b.size()), b.data());
    return b;
}

QByteArray stringBlock(const char *Key, const QString &Value)
{
    QByteArray value;
    // The terminating NUL is part of the value, so ValueLen is the text's length plus 1.
    for (const QChar c : Value + QChar(0)) {
        char unit[2];
        qToLittleEndian<quint16>(c.unicode(), unit);
        value.append(unit, 2);
    }
    return makeBlock(QString::fromLatin1(Key), 1, value, quint16(Value.size() + 1), {});
}

QByteArray fixedFileInfo()
{
    QByteArray info(kFixedInfoSize, '\0');
    // Two numbers share one field, the first in the high 16 bits: major 2 and minor 5 give
    // 0x00020005.
    const quint32 versionMS = (quint32(FERROLIN_VERSION_MAJOR) << 16) | quint32(FERROLIN_VERSION_MINOR);
    const quint32 versionLS = (quint32(FERROLIN_VERSION_PATCH) << 16) | quint32(FERROLIN_VERSION_BUILD);
    const quint32 fields[13] = {0xFEEF04BDu, 0x00010000u, versionMS, versionLS, versionMS, versionLS, 0x3Fu,
                                0,           0x00040004u, 1,         0,         0,         0};
    // Thirteen fields of 4 bytes fill the 52 bytes of kFixedInfoSize exactly.
    for (int i = 0; i < 13; ++i)
        qToLittleEndian<quint32>(fields[i], info.data() + 4 * i);
    return info;
}

bool isOwnExecutable(const QString &FileName)
{
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString file = QFileInfo(FileName).canonicalFilePath();
    // Canonical paths resolve links, so a link to the executable matches too. A file that does not
    // exist has an empty canonical path and must not match.
    return !file.isEmpty() && file == own;
}

} // namespace

bool ReadVerInfoHeader(TVerReader &Reader, TVerInfoHeader &Header)
{
    const QByteArray &data = *Reader.Data;
    const qsizetype end = std::min(Reader.End, data.size());
    const qsizetype start = Reader.Pos;
    if (start < 0 || start + kHeaderSize > end)
        return false;
    TVerInfoHeader h;
    h.Len = word(data, start);
    h.ValueLen = word(data, start + 2);
    h.DataType = word(data, start + 4);
    // A Len below the header size would keep a walk over sibling blocks from advancing.
    if (h.Len < kHeaderSize || start + h.Len > end)
        return false;
    qsizetype pos = start + kHeaderSize;
    const qsizetype blockEnd = start + h.Len;
    for (;;) {
        if (pos + 2 > blockEnd)
            return false;
        const quint16 c = word(data, pos);
        pos += 2;
        if (c == 0)
            break;
        h.Key.append(QChar(c));
    }
    // Header is filled only once the key has been read to its NUL, so a failed read leaves the
    // caller's copy as it was.
    Header = h;
    Reader.Pos = pos;
    AlignVerPointer(Reader);
    // Aligning may step past a block that ends with its key; the cap keeps the value's start
    // within the block.
    Reader.Pos = std::min(Reader.Pos, blockEnd);
    return true;
}

void AlignVerPointer(TVerReader &Reader)
{
    Reader.Pos = aligned(Reader.Pos);
}

TVersionBlock ReadVersionBlock(const QByteArray &Resource)
{
    TVersionBlock result;
    Block root;
    if (!readBlock(Resource, 0, Resource.size(), root) ||
        root.header.Key != QLatin1String("VS_VERSION_INFO") || root.header.ValueLen < kFixedInfoSize)
        return result;
    // From here on, a failure still returns the fixed information, with Language and CodePage left
    // at 0.
    result.FixedFileInfo = Resource.mid(root.valueStart, kFixedInfoSize);
    Block info;
    if (!readBlock(Resource, root.childrenStart, root.end, info) ||
        info.header.Key != QLatin1String("StringFileInfo"))
        return result;
    Block table;
    if (!readBlock(Resource, info.childrenStart, info.end, table))
        return result;
    bool okLanguage = false;
    bool okCodePage = false;
    const quint16 language = quint16(table.header.Key.left(4).toUInt(&okLanguage, 16));
    const quint16 codePage = quint16(table.header.Key.mid(4, 4).toUInt(&okCodePage, 16));
    // The key holds eight hex digits, language first: "040904B0" gives Language 0x0409 and
    // CodePage 0x04B0. Both are set or neither is.
    if (table.header.Key.size() >= 8 && okLanguage && okCodePage) {
        result.Language = language;
        result.CodePage = codePage;
    }
    return result;
}

bool VerQueryValue(const QByteArray &Resource, const QString &Path, QString &Value)
{
    Block current;
    if (!readBlock(Resource, 0, Resource.size(), current))
        return false;
    // Skipping empty parts drops the one before the leading backslash. The root's own key is not
    // part of the path.
    const QStringList parts = Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &part : parts) {
        Block child;
        if (!findChild(Resource, current, part, child))
            return false;
        current = child;
    }
    // Only text can be returned. StringFileInfo and the string table are text blocks with a
    // ValueLen of 0, so a path that stops at one of them succeeds with an empty text.
    if (current.header.DataType != 1)
        return false;
    Value = textValue(Resource, current);
    return true;
}

QByteArray ProgramVersionResource()
{
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(FERROLIN_VERSION_MAJOR)
                                .arg(FERROLIN_VERSION_MINOR)
                                .arg(FERROLIN_VERSION_PATCH)
                                .arg(FERROLIN_VERSION_BUILD);
    const QByteArray table =
        makeBlock(QStringLiteral("040904B0"), 1, QByteArray(), 0,
                  {stringBlock("CompanyName", QStringLiteral(FERROLIN_COMPANY_NAME)),
                   stringBlock("FileDescription", QStringLiteral(FERROLIN_FILE_DESCRIPTION)),
                   stringBlock("FileVersion", version),
                   stringBlock("ProductName", QStringLiteral(FERROLIN_PRODUCT_NAME)),
                   stringBlock("ProductVersion", QStringLiteral(FERROLIN_VERSION))});
    const QByteArray strings = makeBlock(QStringLiteral("StringFileInfo"), 1, QByteArray(), 0, {table});
    return makeBlock(QStringLiteral("VS_VERSION_INFO"), 0, fixedFileInfo(), quint16(kFixedInfoSize),
                     {strings});
}

QString GetFileVersionValue(const QString &FileName, const QString &ValueName)
{
    if (!isOwnExecutable(FileName))
        return QString();
    const QByteArray resource = ProgramVersionResource();
    const TVersionBlock block = ReadVersionBlock(resource);
    // Both numbers are padded to four digits, as in "040904B0"; without the leading zeros the name
    // would match no table.
    const QString table = QStringLiteral("%1%2")
                              .arg(block.Language, 4, 16, QLatin1Char('0'))
                              .arg(block.CodePage, 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QString path = QStringLiteral("\\StringFileInfo\\") + table + QLatin1Char('\\') + ValueName;
    QString value;
    return VerQueryValue(resource, path, value) ? value : QString();
}

} // namespace ferrolin
