/*
 * Converts the fixed records of Clarion tables between bytes and structs, and Clarion day numbers
 * to dates and back. Each FromBytes pulls its members one by one from a TByteCursor, and the
 * matching ToBytes pushes them in the same order into a TByteBuilder. Nothing but that order and
 * the members' widths defines the layout, so the two methods of a struct must change together.
 */
#include "connectors/ClDb2.h"

#include <QtEndian>

namespace ferrolin {

namespace {

// Reads little-endian numbers and fixed byte runs one after the other.
class TByteCursor
{
public:
    // The cursor neither owns the data nor knows its end; the caller must supply as many bytes as
    // will be taken.
    explicit TByteCursor(const char *Data)
        : FData(reinterpret_cast<const uchar *>(Data))
    {}

    template<typename T>
    T Take()
    {
        // Reads byte by byte where needed, so FData may be unaligned: NumRecs, for one, starts at
        // offset 5.
        const T value = qFromLittleEndian<T>(FData);
        FData += sizeof(T);
        return value;
    }

    QByteArray Bytes(int Count)
    {
        // Copies the bytes, so the value outlives the buffer it came from.
        const QByteArray value(reinterpret_cast<const char *>(FData), Count);
        FData += Count;
        return value;
    }

private:
    const uchar *FData;
};

// Appends little-endian numbers and fixed byte runs (cut or space-padded).
class TByteBuilder
{
public:
    // T follows from the argument, so a member's declared type decides how many bytes are written.
    // Widening a member would shift all that comes after it.
    template<typename T>
    TByteBuilder &Put(T Value)
    {
        uchar bytes[sizeof(T)];
        qToLittleEndian(Value, bytes);
        FData.append(reinterpret_cast<const char *>(bytes), sizeof(T));
        return *this;
    }

    TByteBuilder &Bytes(const QByteArray &Value, int Count)
    {
        // Gives exactly Count bytes whatever the length of Value: for 3, "ABCD" becomes "ABC" and
        // "A" gets two blanks.
        FData.append(Value.left(Count).leftJustified(Count, ' '));
        return *this;
    }

    const QByteArray &Data() const { return FData; }

private:
    QByteArray FData;
};

const QDate &dayZero()
{
    static const QDate zero(1800, 12, 28);
    return zero;
}

} // namespace

// The widths taken here add up to Size: 21 bytes up to RecLen, 16 for the four positions, 30 of
// names and prefixes, and 18 from MemoLen on.
THeader THeader::FromBytes(const char *Data)
{
    TByteCursor in(Data);
    THeader h;
    h.FileSIG = in.Take<quint16>();
    h.SFAtr = in.Take<quint16>();
    h.NumKeys = in.Take<quint8>();
    h.NumRecs = in.Take<qint32>();
    h.NumDels = in.Take<qint32>();
    h.NumFlds = in.Take<quint16>();
    h.NumPics = in.Take<quint16>();
    h.NumArrs = in.Take<quint16>();
    h.RecLen = in.Take<quint16>();
    h.Offset = in.Take<qint32>();
    h.LogEOF = in.Take<qint32>();
    h.LogBOF = in.Take<qint32>();
    h.FreeRec = in.Take<qint32>();
    h.RecName = in.Bytes(12);
    h.MemName = in.Bytes(12);
    h.FilPrefx = in.Bytes(3);
    h.RecPrefx = in.Bytes(3);
    h.MemoLen = in.Take<quint16>();
    h.MemoWid = in.Take<quint16>();
    h.LockCont = in.Take<qint32>();
    h.ChgTime = in.Take<qint32>();
    h.ChgDate = in.Take<qint32>();
    h.CheckSum = in.Take<quint16>();
    return h;
}

QByteArray THeader::ToBytes() const
{
    TByteBuilder out;
    out.Put(FileSIG).Put(SFAtr).Put(NumKeys).Put(NumRecs).Put(NumDels).Put(NumFlds).Put(NumPics).Put(NumArrs);
    out.Put(RecLen).Put(Offset).Put(LogEOF).Put(LogBOF).Put(FreeRec);
    out.Bytes(RecName, 12).Bytes(MemName, 12).Bytes(FilPrefx, 3).Bytes(RecPrefx, 3);
    out.Put(MemoLen).Put(MemoWid).Put(LockCont).Put(ChgTime).Put(ChgDate).Put(CheckSum);
    return out.Data();
}

// The name keeps its padding; 1 + 16 + 2 + 2 + 1 + 1 + 2 + 2 bytes make the 27 of Size.
TFieldRecord TFieldRecord::FromBytes(const char *Data)
{
    TByteCursor in(Data);
    TFieldRecord f;
    f.FldType = in.Take<quint8>();
    f.FldName = in.Bytes(16);
    f.FOffset = in.Take<quint16>();
    f.Length = in.Take<quint16>();
    f.DecSig = in.Take<quint8>();
    f.DecDec = in.Take<quint8>();
    f.ArrNum = in.Take<quint16>();
    f.PicNum = in.Take<quint16>();
    return f;
}

QByteArray TFieldRecord::ToBytes() const
{
    TByteBuilder out;
    out.Put(FldType)
        .Bytes(FldName, 16)
        .Put(FOffset)
        .Put(Length)
        .Put(DecSig)
        .Put(DecDec)
        .Put(ArrNum)
        .Put(PicNum);
    return out.Data();
}

TMemoHeader TMemoHeader::FromBytes(const char *Data)
{
    TByteCursor in(Data);
    TMemoHeader m;
    m.MemoSIG = in.Take<quint16>();
    m.FirstDel = in.Take<qint32>();
    return m;
}

QByteArray TMemoHeader::ToBytes() const
{
    TByteBuilder out;
    out.Put(MemoSIG).Put(FirstDel);
    return out.Data();
}

QDate ClarionDayToDate(qint32 Day)
{
    // Day 4, for example, is 1801-01-01.
    return dayZero().addDays(Day);
}

qint32 ClarionDateToDay(const QDate &Date)
{
    // For an invalid date daysTo returns 0, which is the day number for "no date".
    return qint32(dayZero().daysTo(Date));
}

bool IsClarionDatePicture(const QByteArray &Picture)
{
    // The size is tested before the characters, so an empty picture or a lone "@" is simply no
    // date. "@d6" is one, "@N10" is not.
    return Picture.size() >= 2 && Picture.at(0) == '@' && (Picture.at(1) == 'D' || Picture.at(1) == 'd');
}

} // namespace ferrolin
