#pragma once

// Checksums and digests over bytes and over files, as texts: sixteen published algorithms, each
// written in hexadecimal (Format 0: two lower-case digits a byte) or in Base64 (any other Format:
// the standard alphabet, padded with "=").
//
// Byte order of the result: CRC-16, CRC-32 and Adler-32 show their number most significant byte
// first in hexadecimal and least significant byte first in Base64; CRC-64 is least significant
// byte first in both; CRC-24 and the digests keep their natural order.

#include <QByteArray>
#include <QString>

namespace ferrolin {

enum TZelChecksum : int
{
    zcCRC16,     // CRC-16/XMODEM
    zcCRC24,     // CRC-24/OPENPGP
    zcCRC32,     // CRC-32/ISO-HDLC, as in zip and PNG
    zcAdler32,   // Adler-32 (RFC 1950)
    zcCRC64,     // CRC-64/WE (ECMA-182 polynomial, not reflected, all ones in and out)
    zcEDonkey,   // ed2k hash, eDonkey form
    zcEMule,     // ed2k hash, eMule form
    zcMD4,       // RFC 1320
    zcMD5,       // RFC 1321
    zcRIPEMD160, // RIPEMD-160
    zcSHA1,      // FIPS 180-4
    zcSHA224,
    zcSHA256,
    zcSHA384,
    zcSHA512,
    zcWhirlpool // ISO/IEC 10118-3
};

constexpr int ZelChecksumCount = zcWhirlpool + 1;

// The name scripts call the algorithm by over a text ("CRC16"); over a file it is "File" + name.
const char *ZelChecksumName(TZelChecksum Algorithm);

// The result text of Algorithm over Data.
QString ZelChecksumOfBytes(TZelChecksum Algorithm, const QByteArray &Data, qint64 Format);

// The result text of Algorithm over the bytes of a file, read in blocks of 61,440 bytes. An empty
// text when the file cannot be opened or a read fails part way, never the checksum of the bytes
// read up to then.
QString ZelChecksumOfFile(TZelChecksum Algorithm, const QString &FileName, qint64 Format);

} // namespace ferrolin
