#pragma once

// The on-disk records of Clarion tables, byte for byte (little-endian, no padding): the data file's
// header and field descriptors, and the memo file's header. Key, picture and array descriptors are
// kept as read; only pictures take part in reading (a date picture marks a 32-bit field as a date).
//
// Data file: header (85 bytes), NumFlds field descriptors (27 bytes each), NumKeys keys, NumPics
// pictures, NumArrs arrays, then record slots of RecLen bytes from Offset. A slot is a status byte,
// a 32-bit record pointer (for a table with a memo its low 16 bits number the memo's first block)
// and the fields. Memo file: a 6-byte header, then 256-byte blocks numbered from 1, each the
// number of the memo's next block (0 for the last) and 252 bytes of text.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace ferrolin {

inline constexpr quint16 ClarionFileSig = 0x3343;
inline constexpr quint16 ClarionMemoSig = 0x334D;

// File attribute bits (SFAtr).
inline constexpr quint16 ClarionLocked = 0x01;
inline constexpr quint16 ClarionOwned = 0x02;
inline constexpr quint16 ClarionEncrypted = 0x04;
inline constexpr quint16 ClarionHasMemo = 0x08;
inline constexpr quint16 ClarionCompressed = 0x10;
inline constexpr quint16 ClarionReclaim = 0x20;
inline constexpr quint16 ClarionReadOnly = 0x40;
inline constexpr quint16 ClarionCreated = 0x80;

// Record status bits.
inline constexpr quint8 ClarionRecordNew = 0x01;
inline constexpr quint8 ClarionRecordOld = 0x02;
inline constexpr quint8 ClarionRecordRevised = 0x04;
inline constexpr quint8 ClarionRecordDeleted = 0x10;
inline constexpr quint8 ClarionRecordHeld = 0x40;

// Field type codes.
enum TClarionFieldType : quint8
{
    cftLong = 1,
    cftReal = 2,
    cftString = 3,
    cftPicture = 4,
    cftByte = 5,
    cftShort = 6,
    cftGroup = 7,
    cftDecimal = 8
};

inline constexpr int ClarionRecordPrefix = 5;
inline constexpr int ClarionMemoHeaderSize = 6;
inline constexpr int ClarionMemoBlockSize = 256;
inline constexpr int ClarionMemoBlockText = 252;

struct THeader
{
    static constexpr int Size = 85;

    quint16 FileSIG = 0;
    quint16 SFAtr = 0;
    quint8 NumKeys = 0;
    qint32 NumRecs = 0;
    qint32 NumDels = 0;
    quint16 NumFlds = 0;
    quint16 NumPics = 0;
    quint16 NumArrs = 0;
    quint16 RecLen = 0;
    qint32 Offset = 0;
    qint32 LogEOF = 0;
    qint32 LogBOF = 0;
    qint32 FreeRec = 0;
    QByteArray RecName = QByteArray(12, ' ');
    QByteArray MemName = QByteArray(12, ' ');
    QByteArray FilPrefx = QByteArray(3, ' ');
    QByteArray RecPrefx = QByteArray(3, ' ');
    quint16 MemoLen = 0;
    quint16 MemoWid = 0;
    qint32 LockCont = 0;
    qint32 ChgTime = 0;
    qint32 ChgDate = 0;
    quint16 CheckSum = 0;

    // Size bytes at Data.
    static THeader FromBytes(const char *Data);
    QByteArray ToBytes() const;
};

struct TFieldRecord
{
    static constexpr int Size = 27;

    quint8 FldType = 0;
    QByteArray FldName = QByteArray(16, ' ');
    quint16 FOffset = 0;
    quint16 Length = 0;
    quint8 DecSig = 0;
    quint8 DecDec = 0;
    quint16 ArrNum = 0;
    quint16 PicNum = 0;

    static TFieldRecord FromBytes(const char *Data);
    QByteArray ToBytes() const;
};

struct TMemoHeader
{
    static constexpr int Size = 6;

    quint16 MemoSIG = 0;
    qint32 FirstDel = 0;

    static TMemoHeader FromBytes(const char *Data);
    QByteArray ToBytes() const;
};

// A key descriptor: a 19-byte header whose first byte counts the 6-byte components.
struct TKeyRecord
{
    static constexpr int HeaderSize = 19;
    static constexpr int ComponentSize = 6;

    QByteArray Header;
    std::vector<QByteArray> Components;
};

// An array descriptor: 6 bytes whose 16-bit value at offset 2 counts the 4-byte dimensions.
struct TArrayRecord
{
    static constexpr int DescriptorSize = 6;
    static constexpr int DimensionSize = 4;

    QByteArray Descriptor;
    std::vector<QByteArray> Dimensions;
};

// Pictures hold at most this many bytes of their text.
inline constexpr int ClarionPictureLimit = 256;

// Day numbers count days from 1800-12-28 (day 0, which also means "no date").
QDate ClarionDayToDate(qint32 Day);
qint32 ClarionDateToDay(const QDate &Date);

// A picture that formats a 32-bit field as a date ("@D..." in either letter case).
bool IsClarionDatePicture(const QByteArray &Picture);

} // namespace ferrolin
