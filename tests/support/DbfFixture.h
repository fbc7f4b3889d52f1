#pragma once

// dBASE table files as a dBASE program writes them, byte by byte, for the tests of the DBF source
// and the fuzzing of its reader; overrides falsify the header's counts.

#include <QByteArray>

#include <vector>

namespace ferrolin::test {

struct TDbfTestField
{
    const char *Name;
    char Type;
    int Length;
    int Decimals = 0;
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
    qsizetype CutTo = -1;

    QByteArray Bytes() const
    {
        int recordLength = 1;
        for (const TDbfTestField &f : Fields)
            recordLength += f.Length;
        const int headerLength = 32 + 32 * int(Fields.size()) + 1;
        QByteArray b(32, '\0');
        b[0] = char(Version);
        b[1] = char(124);
        b[2] = 5;
        b[3] = 17;
        PutUInt32(b, 4, quint32(ClaimedRecords >= 0 ? ClaimedRecords : int(Records.size())));
        PutUInt16(b, 8, quint16(headerLength));
        PutUInt16(b, 10, quint16(ClaimedRecordLength >= 0 ? ClaimedRecordLength : recordLength));
        for (const TDbfTestField &f : Fields) {
            QByteArray d(32, '\0');
            d.replace(0, int(qstrlen(f.Name)), f.Name);
            d[11] = f.Type;
            d[16] = char(f.Length);
            d[17] = char(f.Decimals);
            b += d;
        }
        b += char(0x0D);
        for (const TDbfTestRecord &r : Records) {
            b += r.Deleted ? '*' : ' ';
            b += r.Values;
        }
        b += char(0x1A);
        return CutTo >= 0 ? b.left(CutTo) : b;
    }
};

} // namespace ferrolin::test
