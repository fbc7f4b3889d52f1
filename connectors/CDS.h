#pragma once

// A cursor over one Clarion data file: one field per Clarion field (groups have none) plus the memo
// field of a table with a memo, records in slot order. Deleted records are passed over when moving
// through the table. Values are read and written through the field numbers of FieldDefs.
//
// Reading: TableName, Open, then while !Eof(): FieldHasValue / FieldText for each field, Next;
// Close. Writing: Append or Edit, SetFieldValue, Post; Delete. CreateTable writes a new, empty
// table from FieldDefs.
//
// A 32-bit field is a date when its picture is a date picture; CreateTable gives date fields one.
// Encrypted tables are refused with "ERR_CT_STRANGE_ENCRYPT".

#include "connectors/ClDb2.h"

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace ferrolin {

class TClarionMemoStream;

enum TBlobStreamMode : int
{
    bmRead,
    bmWrite,
    bmReadWrite
};

// One field of the data set as the data-set framework describes it.
struct TClarionFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    qint32 Size = 0;
    qint32 Precision = 0;
    bool Required = false;
    // The field descriptor it stands for, counted from 1; 0 for the memo field.
    qint32 FieldNo = 0;
};

class TClarionDataSet
{
public:
    TClarionDataSet();
    ~TClarionDataSet();

    TClarionDataSet(const TClarionDataSet &) = delete;
    TClarionDataSet &operator=(const TClarionDataSet &) = delete;

    // Full name of the data file.
    QString TableName;
    // Kept; tables that would need it (encrypted ones) are refused.
    QString Password;
    // Texts in the file are in the OEM code page (IBM437) rather than the 8-bit code page.
    bool OemConvert = false;
    // Built at Open; CreateTable writes a table of these.
    std::vector<TClarionFieldDef> FieldDefs;

    bool ReadOnly() const { return FReadOnly; }
    bool Exclusive() const { return FExclusive; }
    bool BlobToCache() const { return FBlobToCache; }
    // These three can change only while the data set is closed.
    void SetReadOnly(bool Value);
    void SetExclusive(bool Value);
    void SetBlobToCache(bool Value);

    // Opens TableName: "ERR_CT_INVALID_VERSION" for a file that is no Clarion table,
    // "ERR_CT_STRANGE_ENCRYPT" for an encrypted one, a message naming the damage for a file whose
    // descriptors or records do not fit it. Moves to the first record.
    void Open();
    void Close();
    bool Active() const { return FFile != nullptr; }

    // Record slots, deleted ones included (the header's NumRecs).
    qint32 RecordCount() const { return FHeader.NumRecs; }
    qint32 DeletedRecordCount() const { return FHeader.NumDels; }
    quint16 CDSFieldCount() const { return FHeader.NumFlds; }
    // The current record's slot number from 1 (1 before the first record of a table with records).
    qint32 RecNo() const;
    // Makes slot Value current (deleted or not); other values are ignored.
    void SetRecNo(qint32 Value);

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }

    // False for a date of day 0 and for groups.
    bool FieldHasValue(int Field);
    // The value as text: numbers with the regional decimal separator, dates as "yyyy-mm-dd", texts
    // without trailing blanks; empty when the field has no value.
    QString FieldText(int Field);
    // Sets a field of the record being edited or appended; a null value clears it. EZelError when
    // the value does not convert or does not fit a numeric field.
    void SetFieldValue(int Field, const QVariant &Value);

    void Append();
    void Edit();
    // Writes the record being edited or appended.
    void Post();
    void Cancel();
    // Marks the current record deleted and moves to the next one.
    void Delete();

    // Writes a new, empty data file TableName from FieldDefs (replacing one that exists); the data
    // set must be closed and Exclusive.
    void CreateTable();

    bool IsRecordNew() const { return RecordStatus() & ClarionRecordNew; }
    bool IsRecordOld() const { return RecordStatus() & ClarionRecordOld; }
    bool IsRecordRevised() const { return RecordStatus() & ClarionRecordRevised; }
    bool IsRecordDeleted() const { return RecordStatus() & ClarionRecordDeleted; }
    bool IsRecordHeld() const { return RecordStatus() & ClarionRecordHeld; }
    bool IsTableLocked() const { return FHeader.SFAtr & ClarionLocked; }
    bool IsTableOwned() const { return FHeader.SFAtr & ClarionOwned; }
    bool IsTableEncrypted() const { return FHeader.SFAtr & ClarionEncrypted; }
    bool IsTableHaveMemo() const { return FHeader.SFAtr & ClarionHasMemo; }
    bool IsTableCompressed() const { return FHeader.SFAtr & ClarionCompressed; }
    bool IsTableReclaim() const { return FHeader.SFAtr & ClarionReclaim; }
    bool IsTableReadonly() const { return FHeader.SFAtr & ClarionReadOnly; }
    bool IsTableCreated() const { return FHeader.SFAtr & ClarionCreated; }

    // The i-th field descriptor, counted from 0.
    const TFieldRecord &GetCDSFieldDefs(int I) const { return FFields.at(size_t(I)); }
    const THeader &Header() const { return FHeader; }

    // The memo of the current record; Field must be the memo field.
    std::unique_ptr<TClarionMemoStream> CreateBlobStream(int Field, TBlobStreamMode Mode);

private:
    friend class TClarionMemoStream;

    enum TState
    {
        csBrowse,
        csEdit,
        csInsert
    };

    void ReadDescriptors(const QByteArray &Bytes);
    void CheckDescriptors();
    void BuildFieldDefs();
    // Loads slot Index into the record buffer.
    void LoadRecord(qint32 Index);
    // The next slot from Index in Step's direction that is not deleted; -1 when there is none.
    qint32 LiveSlot(qint32 Index, int Step);
    void WriteAt(qint64 Position, const QByteArray &Bytes);
    void WriteHeader();
    void CheckModify() const;
    quint8 RecordStatus() const { return FRecord.isEmpty() ? 0 : quint8(FRecord.at(0)); }
    const TFieldRecord &Descriptor(int Field) const;
    bool IsDateField(const TFieldRecord &Descriptor) const;
    QString MemoText();
    void SetMemoText(const QString &Text);
    QByteArray EncodeText(const QString &Text) const;
    QString DecodeText(const QByteArray &Bytes) const;
    QString MemoFileName(const QString &Extension) const;

    bool FReadOnly = false;
    bool FExclusive = false;
    bool FBlobToCache = false;
    std::unique_ptr<QFile> FFile;
    qint64 FFileSize = 0;
    THeader FHeader;
    std::vector<TFieldRecord> FFields;
    std::vector<TKeyRecord> FKeys;
    std::vector<QByteArray> FPictures;
    std::vector<TArrayRecord> FArrays;
    // The slot of the current record: -1 before the first, NumRecs after the last.
    qint32 FIndex = -1;
    QByteArray FRecord;
    TState FState = csBrowse;
    bool FEof = true;
    bool FBof = true;
};

// The memo of one record: the chain of 256-byte blocks in the memo file beside the data file
// (extension ".MEM", else ".mem"), held in memory while the stream lives.
class TClarionMemoStream
{
public:
    // "ERR_INVALID_MEMO_HEADER" when the memo file is not one.
    TClarionMemoStream(TClarionDataSet &DataSet, TBlobStreamMode Mode);
    ~TClarionMemoStream();

    TClarionMemoStream(const TClarionMemoStream &) = delete;
    TClarionMemoStream &operator=(const TClarionMemoStream &) = delete;

    // Up to Count bytes from the position, which moves past them; 0 at the end of the memo.
    qint64 Read(char *Buffer, qint64 Count);
    // The memo becomes Count bytes of Buffer, space-filled to the memo's length (longer texts are
    // cut to it); the memo's blocks are rewritten, new ones taken only at the end of the file, and
    // the record pointer of the record being edited is set. Returns the bytes stored.
    qint64 Write(const char *Buffer, qint64 Count);
    // Origin 0: from the start, 1: from the position, 2: from the memo's end.
    qint64 Seek(qint64 Offset, int Origin);

    static qint64 RPtrToOffset(qint64 RPtr) { return RPtr * ClarionMemoBlockSize - 250; }
    static qint64 OffsetToRPtr(qint64 Offset)
    {
        return (Offset - ClarionMemoHeaderSize) / ClarionMemoBlockSize + 1;
    }
    qint32 GetBlobSize() const;

private:
    TClarionDataSet &FDataSet;
    TBlobStreamMode FMode;
    QFile FMemoFile;
    QByteArray FCache;
    // The blocks of the memo's chain as read, in chain order.
    std::vector<qint64> FBlocks;
    qint64 FPosition = 0;
};

} // namespace ferrolin
