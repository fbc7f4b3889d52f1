/*
 * Computes a checksum or digest over bytes or a file and returns it as hexadecimal or Base64 text.
 * makeEngine picks an engine for the algorithm, the caller feeds it through Update in pieces of
 * any size and takes Result once, and resultText settles the byte order and encodes. Each request
 * gets an engine of its own, so requests share no running state. An engine is spent after Result:
 * the ed2k engine closes its last chunk there.
 */
#include "script/ZelToolsCRC.h"

#include "foundation/ZelDataProtection.h"
#include "foundation/ZelException.h"

#include <QFile>

#include <gcrypt.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace ferrolin {

namespace {

// Does not affect the result, because engines carry their state from one Update to the next.
// Blocks may straddle ed2k chunks: 158 full blocks make 9,707,520 bytes, so the 159th gives 20,480
// bytes to the first chunk and 40,960 to the second.
constexpr qsizetype FileBlockSize = 61440;
constexpr qint64 Ed2kChunkSize = 9728000;

// One running computation: bytes in, result bytes out (a number most significant byte first).
class TChecksumEngine
{
public:
    virtual ~TChecksumEngine() = default;
    virtual void Update(const char *Data, qsizetype Size) = 0;
    virtual QByteArray Result() = 0;
};

// The number's bytes, most significant first.
QByteArray bigEndian(quint64 Value, int Bytes)
{
    QByteArray out(Bytes, '\0');
    // Fills from the end, taking the lowest byte each time: 0x1234 in 2 bytes puts 34 at index 1,
    // then 12 at index 0.
    for (int i = Bytes - 1; i >= 0; --i, Value >>= 8)
        out[i] = static_cast<char>(Value & 0xFF);
    return out;
}

// Owns one libgcrypt handle from construction to destruction. Holders keep the object in place or
// behind a unique_ptr and never copy it, as two objects must not close the same handle.
class TGcryptChecksum : public TChecksumEngine
{
public:
    explicit TGcryptChecksum(int Algorithm)
    {
        // libgcrypt has to be initialised before a digest is opened.
        InitGcrypt();
        if (gcry_md_open(&FHandle, Algorithm, 0) != 0)
            throw EZelError(
                QStringLiteral("The digest algorithm %1 is not available in this build of libgcrypt")
                    .arg(QLatin1String(gcry_md_algo_name(Algorithm))));
    }
    ~TGcryptChecksum() override { gcry_md_close(FHandle); }
    void Update(const char *Data, qsizetype Size) override
    {
        gcry_md_write(FHandle, Data, static_cast<size_t>(Size));
    }
    QByteArray Result() override
    {
        // The handle knows its algorithm, so no field repeats it. Reading finishes the digest;
        // more data may follow only after Reset.
        const int algorithm = gcry_md_get_algo(FHandle);
        return QByteArray(reinterpret_cast<const char *>(gcry_md_read(FHandle, algorithm)),
                          static_cast<qsizetype>(gcry_md_get_algo_dlen(algorithm)));
    }
    void Reset() { gcry_md_reset(FHandle); }

private:
    gcry_md_hd_t FHandle = nullptr;
};

class TAdler32Checksum : public TChecksumEngine
{
public:
    void Update(const char *Data, qsizetype Size) override
    {
        FValue = adler32_z(FValue, reinterpret_cast<const Bytef *>(Data), static_cast<z_size_t>(Size));
    }
    QByteArray Result() override { return bigEndian(FValue, 4); }

private:
    // zlib's start value is 1, not 0, so empty input gives 00000001 in hexadecimal.
    uLong FValue = adler32(0, Z_NULL, 0);
};

// A CRC that is not reflected, computed a byte at a time from a table.
template<typename T, T Polynomial, T Initial, T FinalXor>
class TTableCrc : public TChecksumEngine
{
public:
    void Update(const char *Data, qsizetype Size) override
    {
        // The register's top byte, XORed with the input byte, selects the table entry, and the
        // cast drops the bits shifted out. For CRC-16, the single byte 01 on a register of 0
        // selects Table[1] and gives 0x1021.
        for (qsizetype i = 0; i < Size; ++i)
            FValue = static_cast<T>((FValue << 8) ^
                                    Table[((FValue >> Shift) ^ static_cast<uchar>(Data[i])) & 0xFF]);
    }
    QByteArray Result() override { return bigEndian(static_cast<quint64>(FValue ^ FinalXor), sizeof(T)); }

private:
    static constexpr int Shift = 8 * sizeof(T) - 8;
    static constexpr std::array<T, 256> MakeTable()
    {
        std::array<T, 256> table{};
        for (unsigned n = 0; n < 256; ++n) {
            T value = static_cast<T>(static_cast<T>(n) << Shift);
            // Divides by the polynomial one bit at a time. For CRC-16 and n = 1, the value 0x0100
            // reaches 0x8000 after seven shifts; the eighth shifts out a 1 and leaves 0x1021.
            for (int bit = 0; bit < 8; ++bit)
                value = static_cast<T>((value & (T(1) << (8 * sizeof(T) - 1))) ? (value << 1) ^ Polynomial
                                                                               : value << 1);
            table[n] = value;
        }
        return table;
    }
    static constexpr std::array<T, 256> Table = MakeTable();
    T FValue = Initial;
};

using TCrc16Checksum = TTableCrc<quint16, 0x1021, 0, 0>;
using TCrc64Checksum = TTableCrc<quint64, 0x42F0E1EBA9EA3693ULL, ~0ULL, ~0ULL>;

// The MD4 digest of each 9,728,000-byte chunk, then the MD4 digest of those digests when there is
// more than one. The eMule form counts an empty chunk after data that fills its last chunk.
class TEd2kChecksum : public TChecksumEngine
{
public:
    explicit TEd2kChecksum(bool EMule)
        : FEMule(EMule)
    {}
    void Update(const char *Data, qsizetype Size) override
    {
        while (Size > 0) {
            // Never takes more than the current chunk still lacks, so one Update can finish a
            // chunk and go on with the next.
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(Size, Ed2kChunkSize - FInChunk));
            FChunk.Update(Data, take);
            FInChunk += take;
            Data += take;
            Size -= take;
            if (FInChunk == Ed2kChunkSize)
                EndChunk();
        }
    }
    QByteArray Result() override
    {
        // Closes a part-filled chunk, and gives empty input its one empty chunk. After exactly
        // 9,728,000 bytes the eDonkey form has one digest and returns it as it is, while the eMule
        // form adds the digest of an empty chunk and hashes the two. A second call in the eMule
        // form would add yet another chunk.
        if (FInChunk > 0 || FChunks == 0 || FEMule)
            EndChunk();
        if (FChunks == 1)
            return FDigests;
        TGcryptChecksum list(GCRY_MD_MD4);
        list.Update(FDigests.constData(), FDigests.size());
        return list.Result();
    }

private:
    void EndChunk()
    {
        // The digest must be saved before Reset discards it.
        FDigests += FChunk.Result();
        FChunk.Reset();
        FInChunk = 0;
        ++FChunks;
    }

    bool FEMule;
    TGcryptChecksum FChunk{GCRY_MD_MD4};
    qint64 FInChunk = 0;
    int FChunks = 0;
    QByteArray FDigests;
};

// The switch serves the algorithms computed by the classes above; the others are looked up in the
// libgcrypt table. A value found in neither place throws, so a new algorithm needs an entry in one
// of them.
std::unique_ptr<TChecksumEngine> makeEngine(TZelChecksum Algorithm)
{
    switch (Algorithm) {
    case zcCRC16:
        return std::make_unique<TCrc16Checksum>();
    case zcAdler32:
        return std::make_unique<TAdler32Checksum>();
    case zcCRC64:
        return std::make_unique<TCrc64Checksum>();
    case zcEDonkey:
    case zcEMule:
        return std::make_unique<TEd2kChecksum>(Algorithm == zcEMule);
    default:
        break;
    }
    static constexpr std::pair<TZelChecksum, int> gcryptAlgorithms[] = {{zcCRC24, GCRY_MD_CRC24_RFC2440},
                                                                        {zcCRC32, GCRY_MD_CRC32},
                                                                        {zcMD4, GCRY_MD_MD4},
                                                                        {zcMD5, GCRY_MD_MD5},
                                                                        {zcRIPEMD160, GCRY_MD_RMD160},
                                                                        {zcSHA1, GCRY_MD_SHA1},
                                                                        {zcSHA224, GCRY_MD_SHA224},
                                                                        {zcSHA256, GCRY_MD_SHA256},
                                                                        {zcSHA384, GCRY_MD_SHA384},
                                                                        {zcSHA512, GCRY_MD_SHA512},
                                                                        {zcWhirlpool, GCRY_MD_WHIRLPOOL}};
    for (const auto &[algorithm, gcrypt] : gcryptAlgorithms)
        if (algorithm == Algorithm)
            return std::make_unique<TGcryptChecksum>(gcrypt);
    throw EZelError(QStringLiteral("Unknown checksum algorithm %1").arg(int(Algorithm)));
}

QString resultText(TZelChecksum Algorithm, QByteArray Bytes, qint64 Format)
{
    // CRC-64 shows the number as it is stored in memory in both forms; the Base64 form of CRC-16,
    // CRC-32 and Adler-32 does so too, while their hexadecimal form reads as the number is written.
    const bool memoryOrder =
        Algorithm == zcCRC64 ||
        (Format != 0 && (Algorithm == zcCRC16 || Algorithm == zcCRC32 || Algorithm == zcAdler32));
    // Engines deliver the most significant byte first, so reversing gives memory order. A CRC-16
    // of 0x1021 reads "1021" in hexadecimal, but its Base64 form encodes the bytes 21 10 as
    // "IRA=".
    if (memoryOrder)
        std::reverse(Bytes.begin(), Bytes.end());
    return QString::fromLatin1(Format == 0 ? Bytes.toHex() : Bytes.toBase64());
}

} // namespace

const char *ZelChecksumName(TZelChecksum Algorithm)
{
    // Indexed by the enum value, so the order must match TZelChecksum. A missing name would still
    // compile and leave a null pointer at the end.
    static const char *const names[ZelChecksumCount] = {
        "CRC16", "CRC24",     "CRC32", "Adler32", "CRC64",  "eDonkey", "eMule",  "MD4",
        "MD5",   "RIPEMD160", "SHA1",  "SHA224",  "SHA256", "SHA384",  "SHA512", "Whirlpool"};
    return names[Algorithm];
}

QString ZelChecksumOfBytes(TZelChecksum Algorithm, const QByteArray &Data, qint64 Format)
{
    const std::unique_ptr<TChecksumEngine> engine = makeEngine(Algorithm);
    engine->Update(Data.constData(), Data.size());
    return resultText(Algorithm, engine->Result(), Format);
}

QString ZelChecksumOfFile(TZelChecksum Algorithm, const QString &FileName, qint64 Format)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const std::unique_ptr<TChecksumEngine> engine = makeEngine(Algorithm);
    QByteArray block(FileBlockSize, '\0');
    for (;;) {
        // A read may return fewer bytes than asked for, so the count goes to the engine, not the
        // block size. 0 is the end of the file, a negative count an error.
        const qint64 read = file.read(block.data(), FileBlockSize);
        if (read < 0)
            return QString();
        if (read == 0)
            break;
        engine->Update(block.constData(), static_cast<qsizetype>(read));
    }
    return resultText(Algorithm, engine->Result(), Format);
}

} // namespace ferrolin
