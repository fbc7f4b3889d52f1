#pragma once

// dBASE and FoxPro table files as their programs write them, byte by byte, for the tests of the DBF
// source and the fuzzing of its reader; overrides falsify the header's counts and the place of the
// descriptors' end mark.

#include <QByteArray>

#include <vector>

namespace ferrolin::test {

struct TDbfTestField
{
    const char *Name;
    char Type;
    int Length;
    int Decimals = 0;
    // Visual FoxPro: 0x01 system field, 0x02 may be NULL.
    unsigned char Flags = 0;
};

struct TDbfTestRecord
{
    QByteArray Values; // the fields' bytes one after the other
    bool Deleted = false;
};

inline void PutUInt32(QByteArray &Bytes, qsizetype At, quint32 Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char(Value >> (8 * i) & 0xFF);
}

inline void PutUInt16(QByteArray &Bytes, qsizetype At, quint16 Value)
{
    Bytes[At] = char(Value & 0xFF);
    Bytes[At + 1] = char(Value >> 8);
}

struct TDbfTestTable
{
    unsigned char Version = 0x03;
    std::vector<TDbfTestField> Fields;
    std::vector<TDbfTestRecord> Records;
    int ClaimedRecords = -1;
    int ClaimedRecordLength = -1;
    int ClaimedHeaderLength = -1;
    // The descriptors' end mark after this many descriptors, the others after it.
    int EndMarkAfter = -1;
    qsizetype CutTo = -1;

    bool VisualFoxPro() const { return Version == 0x30 || Version == 0x31 || Version == 0x32; }

    QByteArray Bytes() const
    {
        int recordLength = 1;
        for (const TDbfTestField &f : Fields)
            recordLength += f.Length;
        // Visual FoxPro keeps 263 bytes for the path of the table's database after the end mark.
        const int headerLength = 32 + 32 * int(Fields.size()) + 1 + (VisualFoxPro() ? 263 : 0);
        QByteArray b(32, '\0');
        b[0] = char(Version);
        b[1] = char(124);
        b[2] = 5;
        b[3] = 17;
        PutUInt32(b, 4, quint32(ClaimedRecords >= 0 ? ClaimedRecords : int(Records.size())));
        PutUInt16(b, 8, quint16(ClaimedHeaderLength >= 0 ? ClaimedHeaderLength : headerLength));
        PutUInt16(b, 10, quint16(ClaimedRecordLength >= 0 ? ClaimedRecordLength : recordLength));
        int offset = 1;
        for (const TDbfTestField &f : Fields) {
            if (int(b.size()) == 32 + 32 * EndMarkAfter)
                b += char(0x0D);
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(f.Name)), f.Name);
            d[11] = f.Type;
            if (VisualFoxPro())
                PutUInt32(d, 12, quint32(offset));
            d[16] = char(f.Length);
            d[17] = char(f.Decimals);
            d[18] = char(f.Flags);
            b += d;
            offset += f.Length;
        }
        if (EndMarkAfter < 0)
            b += char(0x0D);
        if (VisualFoxPro())
            b += QByteArray(263, '\0');
        for (const TDbfTestRecord &r : Records) {
            b += r.Deleted ? '*' : ' ';
            b += r.Values;
        }
        b += char(0x1A);
        return CutTo >= 0 ? b.left(CutTo) : b;
    }
};

} // namespace ferrolin::test
