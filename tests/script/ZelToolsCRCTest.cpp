// Checksums and digests: known answers of every algorithm in both forms, the 8-bit form of texts,
// the ed2k chunking at its edges, and files read block by block.

#include "ZelFunctionCases.h"

#include "script/ZelToolsCRC.h"
#include "support/TestEnv.h"

#include <QFile>

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

TEST_F(ZelFunctionTest, ChecksumKnownAnswers)
{
    ExpectResults({
        // The worked example: the nine digits, hexadecimal then Base64.
        {"CRC16('123456789', 0)", "31c3"},
        {"CRC16('123456789', 1)", "wzE="},
        {"CRC24('123456789', 0)", "21cf02"},
        {"CRC24('123456789', 1)", "Ic8C"},
        {"CRC32('123456789', 0)", "cbf43926"},
        {"CRC32('123456789', 1)", "Jjn0yw=="},
        {"Adler32('123456789', 0)", "091e01de"},
        {"Adler32('123456789', 1)", "3gEeCQ=="},
        {"CRC64(123456789, 0)", "0af0a4f1e359ec62"},
        {"CRC64('123456789', 1)", "CvCk8eNZ7GI="},
        {"CRC16('', 0)", "0000"},
        {"CRC24('', 0)", "b704ce"},
        {"CRC32('', 0)", "00000000"},
        {"Adler32('', 0)", "00000001"},
        {"CRC64('', 0)", "0000000000000000"},
        {"MD4('', 0)", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"MD4('abc', 0)", "a448017aaf21d8525fc10ae87aa6729d"},
        {"MD5('', 0)", "d41d8cd98f00b204e9800998ecf8427e"},
        {"MD5('', 1)", "1B2M2Y8AsgTpgAmY7PhCfg=="},
        {"MD5('', 2)", "1B2M2Y8AsgTpgAmY7PhCfg=="},
        {"MD5('abc', 0)", "900150983cd24fb0d6963f7d28e17f72"},
        {"RIPEMD160('', 0)", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {"RIPEMD160('abc', 0)", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {"SHA1('abc', 0)", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1('abc', 1)", "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="},
        {"SHA224('abc', 0)", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {"SHA256('abc', 0)", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA384('abc', 0)",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"SHA512('abc', 0)", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                             "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"Whirlpool('', 0)", "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
                             "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3"},
        {"Whirlpool('abc', 0)", "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
                                "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
        // Short data is one chunk: both ed2k forms are its MD4 digest.
        {"eDonkey('abc', 0)", "a448017aaf21d8525fc10ae87aa6729d"},
        {"eMule('abc', 0)", "a448017aaf21d8525fc10ae87aa6729d"},
        {"eDonkey('', 0)", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        // Texts are hashed in the 8-bit code page: "é" is one byte, "Ω" becomes "?".
        {"CRC32('é', 0) = CRC32(Chr(233), 0)", "True"},
        {"MD5('Ω', 0) = MD5('?', 0)", "True"},
    });
    ExpectErrors({
        {"MD5('abc', 'hex')", "MD5: Could not convert variant of type (String) into type (Int64)"},
        {"SHA256(Null, 0)", "SHA256: Could not convert variant of type (Null) into type (String)"},
        {"CRC32('abc')", "Wrong number of arguments for 'CRC32': 2 expected, 1 given"},
    });
}

TEST_F(ZelFunctionTest, ChecksumsCoverEveryByte)
{
    // A text longer than 65,535 characters is hashed whole.
    EXPECT_EQ(Text("MD5(MakeString('a', 70000), 0)"), ZelChecksumOfBytes(zcMD5, QByteArray(70000, 'a'), 0));
    EXPECT_NE(Text("MD5(MakeString('a', 70000), 0)"), Text("MD5(MakeString('a', 65535), 0)"));
}

TEST_F(ZelFunctionTest, Ed2kChunksAtTheirEdges)
{
    constexpr qsizetype chunk = 9728000;
    const auto md4 = [](const QByteArray &Data) {
        return QByteArray::fromHex(ZelChecksumOfBytes(zcMD4, Data, 0).toLatin1());
    };
    const QByteArray chunkDigest = md4(QByteArray(chunk, '\0'));
    // Known answers for one whole chunk of zero bytes.
    EXPECT_EQ(ZelChecksumOfBytes(zcEDonkey, QByteArray(chunk, '\0'), 0), "d7def262a127cd79096a108e7a9fc138");
    EXPECT_EQ(ZelChecksumOfBytes(zcEMule, QByteArray(chunk, '\0'), 0), "fc21d9af828f92a8df64beac3357425d");
    // One byte short: plain MD4 in both forms; one byte more: the digest of both chunk digests.
    const QByteArray shorter(chunk - 1, '\0'), longer(chunk + 1, '\0');
    for (TZelChecksum form : {zcEDonkey, zcEMule}) {
        EXPECT_EQ(ZelChecksumOfBytes(form, shorter, 0), ZelChecksumOfBytes(zcMD4, shorter, 0));
        EXPECT_EQ(ZelChecksumOfBytes(form, longer, 0),
                  ZelChecksumOfBytes(zcMD4, chunkDigest + md4(QByteArray(1, '\0')), 0));
    }
    // A file is read in blocks that do not divide the chunk: the chunk edge still falls right.
    const QString file = test::makeTempDir() + "/zeros.bin";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(chunk, '\0'));
    out.close();
    EXPECT_EQ(ZelChecksumOfFile(zcEMule, file, 0), "fc21d9af828f92a8df64beac3357425d");
    EXPECT_EQ(ZelChecksumOfFile(zcEDonkey, file, 0), "d7def262a127cd79096a108e7a9fc138");
}

TEST_F(ZelFunctionTest, FileChecksums)
{
    const QString dir = test::makeTempDir();
    QByteArray data;
    for (int i = 0; i < 61441; ++i)
        data += char(i * 7);
    for (const qsizetype size : {0, 61440, 61441}) {
        SCOPED_TRACE(size);
        QFile out(dir + "/data.bin");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data.left(size));
        out.close();
        for (int i = 0; i < ZelChecksumCount; ++i) {
            const TZelChecksum algorithm = TZelChecksum(i);
            SCOPED_TRACE(ZelChecksumName(algorithm));
            for (int format : {0, 1})
                EXPECT_EQ(Text(QStringLiteral("File%1('%2', %3)")
                                   .arg(ZelChecksumName(algorithm), out.fileName())
                                   .arg(format)),
                          ZelChecksumOfBytes(algorithm, data.left(size), format));
        }
    }
    // A file that cannot be read gives an empty text, not the checksum of no bytes.
    ExpectResults({
        {"FileMD5('/nonexistent/file', 0)", ""},
        {"FileCRC32('/', 0)", ""},
    });
}

} // namespace
