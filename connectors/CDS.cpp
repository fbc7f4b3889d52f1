/*
 * Reads, edits and creates Clarion data files through one record buffer and one slot index.
 * Opening parses the header and descriptors, checks them against the file size, derives the field
 * list and lands on the first live record. Moves search for a slot not marked deleted and load it
 * into the buffer; field reads and writes then work on that buffer at descriptor offsets. A change
 * needs Append or Edit first, then SetFieldValue, and reaches the data file with Post. The header
 * in memory holds the record counts and is rewritten whenever they change.
 */
#include "connectors/CDS.h"

#include "connectors/CodecValues.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/file.h>

namespace ferrolin {

namespace {

// The code page of OEM texts.
const char *const OemCodePage = "IBM437";
// The picture CreateTable gives date fields: year, month and day.
const char *const DatePicture = "@D10";

EZelError damaged(const QString &Name, const QString &What)
{
    // The two-argument arg() replaces both markers in one pass, so a "%2" inside a file name is
    // not taken for a marker.
    return EZelError(QStringLiteral("The Clarion table \"%1\" is damaged: %2").arg(Name, What));
}

// Bytes a field of this type code occupies whatever its Length says; 0 for the sized types.
int fixedWidth(quint8 Type)
{
    switch (Type) {
    case cftLong:
        return 4;
    case cftReal:
        return 8;
    case cftByte:
        return 1;
    case cftShort:
        return 2;
    // Strings, pictures and decimals take their width from Length; callers read the 0 as "use
    // Length instead" or, for groups and unknown codes, as no data at all.
    default:
        return 0;
    }
}

// The text's bytes up to a zero byte, without trailing bytes up to the blank.
QByteArray cutText(QByteArray Bytes)
{
    const qsizetype zero = Bytes.indexOf('\0');
    if (zero >= 0)
        Bytes.truncate(zero);
    // The cast to uchar matters: with a signed char, bytes from 0x80 up would compare as negative
    // and accented letters at the end would be cut off as blanks.
    qsizetype end = Bytes.size();
    while (end > 0 && uchar(Bytes.at(end - 1)) <= 0x20)
        --end;
    Bytes.truncate(end);
    return Bytes;
}

// Digits of a decimal text rounded half away from zero to Places digits after the point; false
// when the text is no decimal number.
bool decimalDigits(const QString &Text, int Places, QString &Whole, QString &Fraction, bool &Negative)
{
    // One sign is taken off here; a second one stays in the text and fails the digit test below.
    QString text = Text.trimmed();
    Negative = text.startsWith(QLatin1Char('-'));
    if (Negative || text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    const qsizetype point = text.indexOf(RegionalSettings().DecimalSeparator);
    Whole = point < 0 ? text : text.left(point);
    Fraction = point < 0 ? QString() : text.mid(point + 1);
    const auto allDigits = [](const QString &S) {
        return std::all_of(S.cbegin(), S.cend(), [](QChar C) { return C >= u'0' && C <= u'9'; });
    };
    // One side of the point may be empty, so ".5" and "5." pass, but a lone point or an empty text
    // does not. Thousands separators and exponents are refused too.
    if ((Whole.isEmpty() && Fraction.isEmpty()) || !allDigits(Whole) || !allDigits(Fraction))
        return false;
    // The first dropped digit alone decides. As the sign is kept apart, rounding the magnitude up
    // moves away from zero for negative numbers as well.
    const bool roundUp = Fraction.size() > Places && Fraction.at(Places) >= u'5';
    Fraction = Fraction.left(Places).leftJustified(Places, QLatin1Char('0'));
    // The carry runs through both parts as one digit string. "9.996" with 2 places gives "999",
    // which turns to "000" and gets a leading 1: "1000", split again into "10" and "00".
    if (roundUp) {
        QString digits = Whole + Fraction;
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
        Whole = digits.left(digits.size() - Places);
        Fraction = digits.right(Places);
    }
    // Callers measure Whole to see whether the number fits, so leading zeros must not count. One
    // digit is kept for values below 1.
    while (Whole.size() > 1 && Whole.startsWith(QLatin1Char('0')))
        Whole.remove(0, 1);
    return true;
}

} // namespace

TClarionDataSet::TClarionDataSet() = default;

TClarionDataSet::~TClarionDataSet()
{
    // A record still being edited or appended is dropped here, as closing does not post it.
    Close();
}

void TClarionDataSet::SetReadOnly(bool Value)
{
    // Open picks the file's access mode from this flag, so a later change would not match the mode
    // the file was opened with.
    if (Active())
        throw EZelError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FReadOnly = Value;
}

void TClarionDataSet::SetExclusive(bool Value)
{
    // The lock is taken in Open, so changing the flag on an open table would neither take nor
    // release it.
    if (Active())
        throw EZelError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FExclusive = Value;
}

void TClarionDataSet::SetBlobToCache(bool Value)
{
    if (Active())
        throw EZelError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FBlobToCache = Value;
}

void TClarionDataSet::Open()
{
    if (Active())
        return;
    // The file stays in a local until the descriptors have passed their checks. A throw before
    // that closes it and leaves Active() false, even though FHeader and the descriptor lists may
    // already be filled.
    auto file = std::make_unique<QFile>(TableName);
    // ExistingOnly keeps a read-write open from creating an empty file when the name is wrong.
    if (!file->open((FReadOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::ExistingOnly))
        throw EZelError(QStringLiteral("Cannot open file \"%1\". %2").arg(TableName, file->errorString()));
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock belongs to the open file
    // and ends when that is closed.
    if (FExclusive && ::flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
        throw EZelError(QStringLiteral("Cannot open file \"%1\". The file is in use").arg(TableName));
    const qint64 size = file->size();
    const QByteArray head = file->read(THeader::Size);
    if (head.size() < THeader::Size)
        throw EZelError(QStringLiteral("ERR_CT_INVALID_VERSION"));
    const THeader header = THeader::FromBytes(head.constData());
    if (header.FileSIG != ClarionFileSig)
        throw EZelError(QStringLiteral("ERR_CT_INVALID_VERSION"));
    // The cipher of encrypted tables is not available here.
    if (header.SFAtr & ClarionEncrypted)
        throw EZelError(QStringLiteral("ERR_CT_STRANGE_ENCRYPT"));
    // Set before the next steps because ReadDescriptors takes its counts from FHeader and
    // CheckDescriptors compares with FFileSize.
    FHeader = header;
    FFileSize = size;
    // This also keeps the length of the descriptor read below from going negative.
    if (header.Offset < THeader::Size || header.Offset > size)
        throw damaged(TableName, QStringLiteral("its records start outside the file"));
    // The descriptors stand between the header and the records.
    ReadDescriptors(file->read(header.Offset - THeader::Size));
    CheckDescriptors();
    // From here on Active() is true, which First needs: on a closed data set it returns without
    // loading anything.
    FFile = std::move(file);
    BuildFieldDefs();
    FState = csBrowse;
    First();
}

// Splits the descriptor area into fields, keys, pictures and arrays, in that order. Keys, pictures
// and arrays vary in length, so each entry's place is known only after the one before it has been
// read; bytes left over at the end are ignored.
void TClarionDataSet::ReadDescriptors(const QByteArray &Bytes)
{
    qsizetype at = 0;
    // Hands out the next Count bytes and moves past them. The pointer leads into Bytes, so
    // whatever is kept must be copied before this method returns.
    auto take = [&](qsizetype Count) {
        if (Count > Bytes.size() - at)
            throw damaged(TableName, QStringLiteral("its descriptors run past the start of its records"));
        const char *from = Bytes.constData() + at;
        at += Count;
        return from;
    };
    FFields.clear();
    FKeys.clear();
    FPictures.clear();
    FArrays.clear();
    for (int i = 0; i < FHeader.NumFlds; ++i)
        FFields.push_back(TFieldRecord::FromBytes(take(TFieldRecord::Size)));
    for (int i = 0; i < FHeader.NumKeys; ++i) {
        TKeyRecord key;
        key.Header = QByteArray(take(TKeyRecord::HeaderSize), TKeyRecord::HeaderSize);
        // The first byte of a key's header says how many components follow it; uchar keeps counts
        // above 127 positive.
        const int components = uchar(key.Header.at(0));
        for (int c = 0; c < components; ++c)
            key.Components.emplace_back(take(TKeyRecord::ComponentSize), TKeyRecord::ComponentSize);
        FKeys.push_back(std::move(key));
    }
    for (int i = 0; i < FHeader.NumPics; ++i) {
        // Each picture is preceded by its length as two little-endian bytes.
        const quint16 length = qFromLittleEndian<quint16>(take(2));
        // Only the first bytes of a long picture are held; the rest is passed over.
        const char *text = take(length);
        FPictures.emplace_back(text, std::min<int>(length, ClarionPictureLimit));
    }
    for (int i = 0; i < FHeader.NumArrs; ++i) {
        TArrayRecord array;
        array.Descriptor = QByteArray(take(TArrayRecord::DescriptorSize), TArrayRecord::DescriptorSize);
        // Bytes 2 and 3 of an array descriptor hold the number of dimension entries that follow
        // it.
        const quint16 dimensions = qFromLittleEndian<quint16>(array.Descriptor.constData() + 2);
        for (int d = 0; d < dimensions; ++d)
            array.Dimensions.emplace_back(take(TArrayRecord::DimensionSize), TArrayRecord::DimensionSize);
        FArrays.push_back(std::move(array));
    }
}

// Establishes what the field access relies on: FieldText and SetFieldValue address the record
// buffer by descriptor offset without testing bounds again.
void TClarionDataSet::CheckDescriptors()
{
    const THeader &h = FHeader;
    // Each record needs room for its prefix, whose first byte is the status; otherwise the data
    // width below would be negative.
    if (h.RecLen < ClarionRecordPrefix)
        throw damaged(TableName, QStringLiteral("its records are %1 bytes long").arg(h.RecLen));
    // Computed in 64 bits, as records times length can exceed 32 bits. With Offset 500, 10 records
    // and RecLen 60 the file must hold at least 1100 bytes.
    if (h.NumRecs < 0 || h.Offset < 0 || qint64(h.Offset) + qint64(h.NumRecs) * h.RecLen > FFileSize)
        throw damaged(TableName,
                      QStringLiteral("its %1 records run past the end of the file").arg(h.NumRecs));
    const int data = h.RecLen - ClarionRecordPrefix;
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TFieldRecord &f = FFields[i];
        const int fixed = fixedWidth(f.FldType);
        const bool sized = f.FldType == cftString || f.FldType == cftPicture || f.FldType == cftDecimal;
        // Groups and unknown codes get width 0, so for them just the offset is checked.
        const int width = fixed > 0 ? fixed : sized ? f.Length : 0;
        // A fixed type is read at its full width whatever Length says, so a Length below that is
        // refused; a larger one is accepted.
        if ((fixed > 0 && f.Length < fixed) || f.FOffset + width > data) {
            throw damaged(TableName, QStringLiteral("field %1 does not lie inside the record of %2 bytes")
                                         .arg(i + 1)
                                         .arg(h.RecLen));
        }
    }
}

// Turns descriptors into the public field list. Groups and unknown codes are left out, so
// positions in the two lists can differ and FieldNo links them: a group, a string and a long give
// two fields with FieldNo 2 and 3.
void TClarionDataSet::BuildFieldDefs()
{
    FieldDefs.clear();
    for (size_t i = 0; i < FFields.size(); ++i) {
        const TFieldRecord &f = FFields[i];
        TClarionFieldDef def;
        def.FieldNo = int(i) + 1;
        switch (f.FldType) {
        case cftLong:
            def.DataType = IsDateField(f) ? ftDate : ftInteger;
            break;
        case cftReal:
            def.DataType = ftFloat;
            def.Precision = f.DecDec;
            break;
        case cftString:
        case cftPicture:
            def.DataType = ftString;
            def.Size = f.Length;
            break;
        case cftByte:
        case cftShort:
            def.DataType = ftSmallint;
            break;
        case cftDecimal:
            def.DataType = ftBCD;
            def.Precision = f.DecSig + f.DecDec;
            // DecSig counts the digits before the point and DecDec those after it, so Precision is
            // the total.
            def.Size = f.DecDec;
            break;
        default:
            continue; // groups and unknown codes carry no field of their own
        }
        // The part up to the first colon is dropped: "CUS:NAME" becomes "NAME". If an earlier
        // field already has that name, or nothing is left, the full name is used, so a following
        // "ORD:NAME" keeps its prefix.
        const QString whole = DecodeText(f.FldName).trimmed();
        const qsizetype colon = whole.indexOf(QLatin1Char(':'));
        def.Name = colon < 0 ? whole : whole.mid(colon + 1).trimmed();
        const bool taken = std::any_of(FieldDefs.cbegin(), FieldDefs.cend(),
                                       [&def](const TClarionFieldDef &D) { return D.Name == def.Name; });
        if (def.Name.isEmpty() || taken)
            def.Name = whole;
        FieldDefs.push_back(def);
    }
    // The memo has no field descriptor. It goes last and its FieldNo stays 0, which Descriptor
    // cannot resolve.
    if (FHeader.SFAtr & ClarionHasMemo) {
        TClarionFieldDef memo;
        memo.Name = DecodeText(FHeader.MemName).trimmed();
        if (memo.Name.isEmpty())
            memo.Name = QStringLiteral("MEMO");
        memo.DataType = ftMemo;
        memo.Size = FHeader.MemoLen;
        FieldDefs.push_back(memo);
    }
}

bool TClarionDataSet::IsDateField(const TFieldRecord &Descriptor) const
{
    // PicNum counts from 1, and 0 means no picture. The range test comes first because it guards
    // the index into FPictures.
    return Descriptor.FldType == cftLong && Descriptor.PicNum >= 1 && Descriptor.PicNum <= FPictures.size() &&
           IsClarionDatePicture(FPictures[Descriptor.PicNum - 1]);
}

// Drops the file, the buffer and any unposted change. FieldDefs is emptied too, so definitions
// meant for CreateTable have to be filled in after closing.
void TClarionDataSet::Close()
{
    FFile.reset();
    FFields.clear();
    FKeys.clear();
    FPictures.clear();
    FArrays.clear();
    FieldDefs.clear();
    FRecord.clear();
    FIndex = -1;
    FState = csBrowse;
    FEof = FBof = true;
}

qint32 TClarionDataSet::RecNo() const
{
    if (FIndex < 0)
        return FHeader.NumRecs > 0 ? 1 : 0;
    return FIndex + 1;
}

void TClarionDataSet::SetRecNo(qint32 Value)
{
    if (!Active() || Value < 1 || Value > FHeader.NumRecs)
        return;
    // The slot is loaded even if it is marked deleted. Both end flags are cleared also on the
    // first or last slot; the next Next or Prior finds the end by searching.
    LoadRecord(Value - 1);
    FEof = FBof = false;
}

// Replaces the buffer with the slot's bytes and returns to browse state, so moving to another
// record discards changes not yet posted. FIndex changes only once the whole record has been read.
void TClarionDataSet::LoadRecord(qint32 Index)
{
    FRecord = QByteArray(FHeader.RecLen, '\0');
    const qint64 position = qint64(FHeader.Offset) + qint64(FHeader.RecLen) * Index;
    if (!FFile->seek(position) || FFile->read(FRecord.data(), FHeader.RecLen) != FHeader.RecLen)
        throw EZelError(QStringLiteral("Cannot read record %1 of \"%2\"").arg(Index + 1).arg(TableName));
    FIndex = Index;
    FState = csBrowse;
}

// Reads just the status byte, the first of each record, and leaves the buffer and FIndex alone. A
// start outside the table gives -1 without touching the file, so callers may pass FIndex + 1 or
// NumRecs - 1 unchecked.
qint32 TClarionDataSet::LiveSlot(qint32 Index, int Step)
{
    char status = 0;
    for (qint32 i = Index; i >= 0 && i < FHeader.NumRecs; i += Step) {
        const qint64 position = qint64(FHeader.Offset) + qint64(FHeader.RecLen) * i;
        if (!FFile->seek(position) || FFile->read(&status, 1) != 1)
            throw EZelError(QStringLiteral("Cannot read record %1 of \"%2\"").arg(i + 1).arg(TableName));
        if (!(uchar(status) & ClarionRecordDeleted))
            return i;
    }
    return -1;
}

void TClarionDataSet::First()
{
    if (!Active())
        return;
    const qint32 slot = LiveSlot(0, 1);
    // Set although a record is loaded: Prior then returns at once until Next or SetRecNo clears
    // the flag.
    FBof = true;
    FEof = slot < 0;
    if (slot >= 0) {
        LoadRecord(slot);
    } else {
        // Without a live record the buffer still gets its full length, so field reads find zeros
        // instead of reaching past an empty buffer.
        FRecord = QByteArray(FHeader.RecLen, '\0');
        FIndex = -1;
    }
}

void TClarionDataSet::Last()
{
    if (!Active())
        return;
    const qint32 slot = LiveSlot(FHeader.NumRecs - 1, -1);
    // Eof() is already true while the last live record is current, so a loop on !Eof() started
    // after this does not run.
    FEof = true;
    FBof = slot < 0;
    if (slot >= 0)
        LoadRecord(slot);
}

void TClarionDataSet::Next()
{
    if (!Active() || FEof)
        return;
    const qint32 slot = LiveSlot(FIndex + 1, 1);
    // The end shows only when a further step finds nothing, and the last record stays loaded. A
    // "while !Eof()" loop therefore handles that record before it stops.
    if (slot < 0) {
        FEof = true;
        return;
    }
    LoadRecord(slot);
    FBof = false;
}

void TClarionDataSet::Prior()
{
    if (!Active() || FBof)
        return;
    const qint32 slot = FIndex < 0 ? -1 : LiveSlot(FIndex - 1, -1);
    if (slot < 0) {
        FBof = true;
        return;
    }
    LoadRecord(slot);
    // Clearing the flag lets Next move forward again after the end was reached.
    FEof = false;
}

// Field counts from 0 in FieldDefs and is mapped through FieldNo. Callers must deal with the memo
// field beforehand, since it has no descriptor to return.
const TFieldRecord &TClarionDataSet::Descriptor(int Field) const
{
    if (Field < 0 || size_t(Field) >= FieldDefs.size())
        throw EZelError(QStringLiteral("The Clarion table has no field number %1").arg(Field));
    return FFields.at(size_t(FieldDefs[size_t(Field)].FieldNo - 1));
}

bool TClarionDataSet::FieldHasValue(int Field)
{
    if (Field >= 0 && size_t(Field) < FieldDefs.size() && FieldDefs[size_t(Field)].DataType == ftMemo)
        return !MemoText().isEmpty();
    const TFieldRecord &f = Descriptor(Field);
    if (f.FldType == cftGroup)
        return false;
    // Day 0 stands for an empty date. Other types count as having a value even when they hold zero
    // or blanks.
    if (IsDateField(f))
        return qFromLittleEndian<qint32>(FRecord.constData() + ClarionRecordPrefix + f.FOffset) != 0;
    return true;
}

QString TClarionDataSet::FieldText(int Field)
{
    if (Field >= 0 && size_t(Field) < FieldDefs.size() && FieldDefs[size_t(Field)].DataType == ftMemo)
        return MemoText();
    const TFieldRecord &f = Descriptor(Field);
    const char *at = FRecord.constData() + ClarionRecordPrefix + f.FOffset;
    switch (f.FldType) {
    case cftLong: {
        const qint32 value = qFromLittleEndian<qint32>(at);
        if (!IsDateField(f))
            return QString::number(value);
        return value == 0 ? QString() : ClarionDayToDate(value).toString(QStringLiteral("yyyy-MM-dd"));
    }
    case cftReal: {
        // The bits pass through an integer so that the byte order is put right before they are
        // copied into the double.
        const quint64 bits = qFromLittleEndian<quint64>(at);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return CodecNumberText(value);
    }
    case cftString:
    case cftPicture:
        return DecodeText(cutText(QByteArray(at, f.Length)));
    case cftByte:
        return QString::number(uchar(*at));
    case cftShort:
        return QString::number(qFromLittleEndian<qint16>(at));
    case cftDecimal: {
        // The first half-byte is the sign; every further one is a digit.
        QString digits;
        // Half-byte 0 is skipped as the sign. The bytes 00 12 34 give the digits "01234", and
        // DecDec then tells where the point belongs. Half-bytes above 9 are read as 9.
        for (int i = 1; i < f.Length * 2; ++i) {
            const uchar b = uchar(at[i / 2]);
            digits += QChar(u'0' + std::min((i % 2 == 0 ? b >> 4 : b) & 0x0F, 9));
        }
        return CodecDecimalText(digits, f.DecDec, (uchar(at[0]) >> 4) != 0);
    }
    default:
        return QString();
    }
}

// Converts a value into the buffer in the field's stored form; for fields other than the memo
// nothing reaches the file until Post. Numbers and dates that do not fit are refused, while texts
// are cut to the field's length.
void TClarionDataSet::SetFieldValue(int Field, const QVariant &Value)
{
    if (FState == csBrowse)
        throw EZelError(QStringLiteral("Dataset not in edit or insert mode"));
    if (Field >= 0 && size_t(Field) < FieldDefs.size() && FieldDefs[size_t(Field)].DataType == ftMemo) {
        SetMemoText(Value.isNull() ? QString() : CodecVariantText(Value));
        return;
    }
    const TFieldRecord &f = Descriptor(Field);
    char *at = FRecord.data() + ClarionRecordPrefix + f.FOffset;
    const QString name = FieldDefs[size_t(Field)].Name;
    const auto notFit = [&]() {
        return EZelError(QStringLiteral("The value \"%1\" does not fit the field \"%2\"")
                             .arg(CodecVariantText(Value), name));
    };
    const bool isNull = Value.isNull() || !Value.isValid();
    const int fixed = fixedWidth(f.FldType);
    if (isNull) {
        // Strings are cleared to blanks, other types to zero bytes. For a date that is day 0,
        // which FieldHasValue reports as no value.
        std::fill(at, at + (fixed > 0 ? fixed : f.Length), f.FldType == cftString ? ' ' : '\0');
        return;
    }
    switch (f.FldType) {
    case cftLong:
    case cftByte:
    case cftShort: {
        qint64 number = 0;
        if (IsDateField(f)) {
            // A text may carry a time after the date: of "2024-03-05 10:00" just the first ten
            // characters are parsed.
            QDate date = Value.typeId() == QMetaType::QString
                             ? QDate::fromString(Value.toString().left(10), QStringLiteral("yyyy-MM-dd"))
                             : Value.toDate();
            if (!date.isValid())
                throw notFit();
            number = ClarionDateToDay(date);
        } else {
            double d = 0;
            // Fractions are refused, not rounded. NaN fails the comparison with trunc and infinity
            // the size limit; below 9e15 a double holds whole numbers exactly, so the conversion
            // to qint64 loses nothing.
            if (!CodecVariantNumber(Value, d) || d != std::trunc(d) || std::fabs(d) > 9e15)
                throw notFit();
            number = qint64(d);
        }
        // Bytes are unsigned, 0 to 255, matching how FieldText reads them; 300 is refused instead
        // of wrapping to 44. Dates pass the same test against the 32-bit range.
        const qint64 low = f.FldType == cftByte ? 0 : f.FldType == cftShort ? INT16_MIN : INT32_MIN;
        const qint64 high = f.FldType == cftByte ? 255 : f.FldType == cftShort ? INT16_MAX : INT32_MAX;
        if (number < low || number > high)
            throw notFit();
        if (f.FldType == cftLong)
            qToLittleEndian(qint32(number), at);
        else if (f.FldType == cftShort)
            qToLittleEndian(qint16(number), at);
        else
            *at = char(number);
        break;
    }
    case cftReal: {
        double d = 0;
        if (!CodecVariantNumber(Value, d))
            throw notFit();
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        qToLittleEndian(bits, at);
        break;
    }
    case cftString:
    case cftPicture: {
        QString text = CodecVariantText(Value);
        // Reading stops at the first zero byte, so text behind one could not be read back and is
        // left out.
        const qsizetype zero = text.indexOf(QChar(0));
        if (zero >= 0)
            text.truncate(zero);
        // Encoding comes before cutting because Length counts bytes in the file, not characters.
        const QByteArray bytes = EncodeText(text).left(f.Length);
        std::fill(at, at + f.Length, ' ');
        std::copy(bytes.cbegin(), bytes.cend(), at);
        break;
    }
    case cftDecimal: {
        // Each byte holds two half-bytes and one of them is the sign, so a Length of 3 leaves 5
        // digits.
        const int digitCount = f.Length * 2 - 1;
        const int places = std::min<int>(f.DecDec, digitCount);
        double d = 0;
        QString text = Value.toString();
        // Numbers are written out in plain notation first, since decimalDigits takes no exponent.
        // QString::number uses a point, which has to become the regional separator that
        // decimalDigits looks for. Texts are expected to use that separator already.
        if (Value.typeId() != QMetaType::QString && CodecVariantNumber(Value, d))
            text = QString::number(d, 'f', places)
                       .replace(QLatin1Char('.'), RegionalSettings().DecimalSeparator);
        QString whole;
        QString fraction;
        bool negative = false;
        // With Length 3 and 2 places, three digits remain before the point: 123.45 fits, 1234.5
        // does not.
        if (!decimalDigits(text, places, whole, fraction, negative) || whole.size() + places > digitCount)
            throw notFit();
        const QString digits = (whole + fraction).rightJustified(digitCount, QLatin1Char('0'));
        const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar C) { return C == u'0'; });
        std::vector<uchar> nibbles(size_t(f.Length) * 2);
        // A value such as "-0.001" that rounds to zero is stored without a sign. Continuing with
        // Length 3 and 2 places, "-12.345" rounds to 12.35 and is stored as F0 12 35.
        nibbles[0] = negative && !zero ? 0x0F : 0x00;
        for (int i = 0; i < digitCount; ++i)
            nibbles[size_t(i) + 1] = uchar(digits.at(i).unicode() - u'0');
        for (int i = 0; i < f.Length; ++i)
            at[i] = char((nibbles[size_t(2 * i)] << 4) | nibbles[size_t(2 * i + 1)]);
        break;
    }
    default:
        break;
    }
}

void TClarionDataSet::CheckModify() const
{
    if (!Active())
        throw EZelError(QStringLiteral("Dataset not open"));
    if (FReadOnly)
        throw EZelError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Starts with a zeroed record and leaves FIndex on the current one, which is where Cancel returns
// to. Fields that are not set stay zero.
void TClarionDataSet::Append()
{
    CheckModify();
    FRecord = QByteArray(FHeader.RecLen, '\0');
    FState = csInsert;
}

void TClarionDataSet::Edit()
{
    CheckModify();
    if (FIndex < 0 || FIndex >= FHeader.NumRecs)
        throw EZelError(QStringLiteral("No Records"));
    FState = csEdit;
}

void TClarionDataSet::Cancel()
{
    if (FState == csBrowse)
        return;
    FState = csBrowse;
    // Reading the slot again from the file undoes the changes made in the buffer.
    if (FIndex >= 0 && FIndex < FHeader.NumRecs)
        LoadRecord(FIndex);
}

void TClarionDataSet::WriteAt(qint64 Position, const QByteArray &Bytes)
{
    // The flush hands Qt's buffer to the system, so a write that fails there is reported by this
    // call and not lost at closing.
    if (!FFile->seek(Position) || FFile->write(Bytes) != Bytes.size() || !FFile->flush())
        throw EZelError(QStringLiteral("Cannot write \"%1\". %2").arg(TableName, FFile->errorString()));
}

void TClarionDataSet::WriteHeader()
{
    WriteAt(0, FHeader.ToBytes());
}

void TClarionDataSet::Post()
{
    if (FState == csBrowse)
        throw EZelError(QStringLiteral("Dataset not in edit or insert mode"));
    if (FState == csInsert) {
        // A new record goes behind the last slot; deleted slots are not reused. With 10 records
        // the index is 10, which RecNo() shows as 11.
        const qint32 index = FHeader.NumRecs;
        FRecord[0] = char(ClarionRecordNew);
        // The record is written before the count is raised: if this fails, the header still
        // describes the records that were there before.
        WriteAt(qint64(FHeader.Offset) + qint64(FHeader.RecLen) * index, FRecord);
        ++FHeader.NumRecs;
        FHeader.LogEOF = FHeader.NumRecs;
        FHeader.LogBOF = 1;
        WriteHeader();
        FIndex = index;
        FEof = FBof = false;
    } else {
        // A deleted record that is edited lives again, and the count of deleted ones says so.
        if (uchar(FRecord.at(0)) & ClarionRecordDeleted) {
            FRecord[0] = char(ClarionRecordRevised);
            // Kept at 0 or above in case the header counted fewer deleted records than there are.
            FHeader.NumDels = std::max(FHeader.NumDels - 1, 0);
            WriteHeader();
        }
        WriteAt(qint64(FHeader.Offset) + qint64(FHeader.RecLen) * FIndex, FRecord);
    }
    FState = csBrowse;
}

void TClarionDataSet::Delete()
{
    CheckModify();
    if (FIndex < 0 || FIndex >= FHeader.NumRecs)
        throw EZelError(QStringLiteral("No Records"));
    const quint8 status = RecordStatus();
    FRecord[0] = char(status | ClarionRecordDeleted);
    // Just the status byte goes to the file, so field changes not yet posted are not stored with
    // it.
    WriteAt(qint64(FHeader.Offset) + qint64(FHeader.RecLen) * FIndex, FRecord.left(1));
    // SetRecNo can make a deleted slot current; deleting it again must not count it twice.
    if (!(status & ClarionRecordDeleted)) {
        ++FHeader.NumDels;
        WriteHeader();
    }
    FState = csBrowse;
    const qint32 slot = LiveSlot(FIndex + 1, 1);
    if (slot >= 0)
        LoadRecord(slot);
    else
        FEof = true;
}

// Builds the descriptors from FieldDefs in memory, then the header, whose record length and start
// of records follow from them, and writes both in one go.
void TClarionDataSet::CreateTable()
{
    if (Active())
        throw EZelError(QStringLiteral("ERR_ACTIVE_TABLE"));
    if (!FExclusive)
        throw EZelError(QStringLiteral("ERR_NONEXLUSIVE_ACCESS"));
    THeader header;
    header.FileSIG = ClarionFileSig;
    header.RecName = QByteArray("RECORD      ");
    // The first three characters of the file name in capitals, filled with blanks: "orders.dat"
    // gives "ORD".
    const QByteArray prefix =
        QFileInfo(TableName).fileName().toUpper().toLatin1().left(3).leftJustified(3, ' ');
    header.FilPrefx = prefix;
    header.RecPrefx = prefix;
    header.ChgDate = ClarionDateToDay(QDate::currentDate());

    std::vector<TFieldRecord> fields;
    bool datePicture = false;
    int offset = 0;
    for (const TClarionFieldDef &def : FieldDefs) {
        TFieldRecord f;
        // Sixteen bytes hold the prefix, a colon and the name, so a three-letter prefix leaves 12
        // for the name; longer names are cut.
        f.FldName = (prefix.trimmed() + ':' + def.Name.toUpper().toLatin1()).left(16).leftJustified(16, ' ');
        // Fields follow each other without gaps, counted from behind the record prefix. The cast
        // may wrap for oversized records, but the check after the loop then throws before anything
        // is written.
        f.FOffset = quint16(offset);
        switch (def.DataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            f.FldType = cftString;
            f.Length = quint16(std::clamp(def.Size, 0, 65535));
            break;
        case ftSmallint:
            f.FldType = cftShort;
            f.Length = 2;
            break;
        case ftDate:
        case ftDateTime:
        case ftTimeStamp:
            // Refers to the one picture written after the fields. It is what makes IsDateField
            // recognise the 32-bit field as a date when the table is opened again.
            f.PicNum = 1;
            datePicture = true;
            [[fallthrough]];
        case ftInteger:
            f.FldType = cftLong;
            f.Length = 4;
            break;
        case ftFloat:
            // Floats become decimals of 15 digits, 11 before and 4 after the point, so
            // BuildFieldDefs later reports them as ftBCD.
            f.FldType = cftDecimal;
            f.Length = 8;
            f.DecDec = 4;
            break;
        case ftCurrency:
            f.FldType = cftDecimal;
            f.Length = 8;
            f.DecDec = 2;
            break;
        case ftBCD:
        case ftFMTBcd:
            f.FldType = cftDecimal;
            // Half the precision plus one byte leaves room for the sign: a precision of 10 takes 6
            // bytes, which hold 11 digits. The limit of 8 bytes means at most 15 digits.
            f.Length = quint16(def.Precision > 0 ? std::min(def.Precision / 2 + 1, 8) : 6);
            // At least one digit stays before the point, so the digit counts never go negative.
            f.DecDec = quint8(std::clamp(def.Size, 0, std::min(8, f.Length * 2 - 2)));
            break;
        default:
            break;
        }
        if (f.FldType == cftDecimal)
            f.DecSig = quint8(f.Length * 2 - f.DecDec - 1);
        offset += f.Length;
        fields.push_back(f);
    }
    // RecLen and the field offsets are 16-bit values.
    if (ClarionRecordPrefix + offset > 65535)
        throw EZelError(QStringLiteral("The fields of \"%1\" do not fit one Clarion record").arg(TableName));
    header.NumFlds = quint16(fields.size());
    header.NumPics = datePicture ? 1 : 0;
    header.RecLen = quint16(ClarionRecordPrefix + offset);

    QByteArray bytes;
    for (const TFieldRecord &f : fields)
        bytes += f.ToBytes();
    if (datePicture) {
        uchar length[2];
        qToLittleEndian(quint16(qstrlen(DatePicture)), length);
        bytes += QByteArray(reinterpret_cast<const char *>(length), 2) + DatePicture;
    }
    header.Offset = THeader::Size + qint32(bytes.size());

    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure leaves an
    // existing table as it was.
    QSaveFile file(TableName);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(header.ToBytes() + bytes) >= 0 && file.commit();
    // Empties FieldDefs whether or not the file was written; Open builds the list again from the
    // new file.
    Close();
    if (!written)
        throw EZelError(QStringLiteral("Cannot create \"%1\". %2").arg(TableName, file.errorString()));
}

QByteArray TClarionDataSet::EncodeText(const QString &Text) const
{
    if (!OemConvert)
        return StringToAnsi(Text);
    QStringEncoder encoder(OemCodePage);
    // When this Qt does not know the code page, the 8-bit one is used instead. DecodeText falls
    // back the same way, so that texts written here read back alike.
    return encoder.isValid() ? QByteArray(encoder(Text)) : StringToAnsi(Text);
}

QString TClarionDataSet::DecodeText(const QByteArray &Bytes) const
{
    if (!OemConvert)
        return AnsiToString(Bytes);
    QStringDecoder decoder(OemCodePage);
    return decoder.isValid() ? QString(decoder(Bytes)) : AnsiToString(Bytes);
}

QString TClarionDataSet::MemoFileName(const QString &Extension) const
{
    // Only the last suffix is replaced: "data/orders.dat" with ".MEM" gives "data/orders.MEM".
    const QFileInfo info(TableName);
    const QString base =
        info.suffix().isEmpty() ? TableName : TableName.left(TableName.size() - info.suffix().size() - 1);
    return base + Extension;
}

QString TClarionDataSet::MemoText()
{
    // Each call makes its own stream, so FieldHasValue followed by FieldText fetches the memo
    // twice.
    TClarionMemoStream stream(*this, bmRead);
    QByteArray bytes(stream.GetBlobSize(), '\0');
    // Cut to what was really read, so unread zero bytes do not remain in the text.
    bytes.resize(qsizetype(stream.Read(bytes.data(), bytes.size())));
    return DecodeText(cutText(bytes));
}

void TClarionDataSet::SetMemoText(const QString &Text)
{
    TClarionMemoStream stream(*this, bmWrite);
    const QByteArray bytes = EncodeText(Text);
    stream.Write(bytes.constData(), bytes.size());
}

std::unique_ptr<TClarionMemoStream> TClarionDataSet::CreateBlobStream(int Field, TBlobStreamMode Mode)
{
    if (Field < 0 || size_t(Field) >= FieldDefs.size() || FieldDefs[size_t(Field)].DataType != ftMemo)
        throw EZelError(QStringLiteral("The field number %1 is not the memo field").arg(Field));
    // The stream keeps a reference to this data set and must not outlive it.
    return std::make_unique<TClarionMemoStream>(*this, Mode);
}

} // namespace ferrolin
