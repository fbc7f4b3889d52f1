/*
 * Checks the reading of version resources, from a file by its name and from the bytes of a
 * resource. ProgramVersionResource supplies a well-formed resource, which the tests read as it is
 * and then in shortened or altered copies. ReadVerInfoHeader and AlignVerPointer move a
 * TVerReader, which points at the data and carries a position and a bound, while ReadVersionBlock
 * and VerQueryValue take the whole resource. What can't be read comes back as an empty string,
 * zero or false.
 */
#include "foundation/VersionInfo.h"

#include "ZelVersion.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>

using namespace ferrolin;

TEST(VersionInfo, ProgramsOwnExecutableCarriesTheGeneratedValues)
{
    // On Linux this link leads to the running program, so the test program itself must carry the
    // resource.
    const QString exe = QStringLiteral("/proc/self/exe");
    EXPECT_EQ(GetFileVersionValue(exe, QStringLiteral("FileVersion")), QStringLiteral("%1.%2.%3.0")
                                                                           .arg(FERROLIN_VERSION_MAJOR)
                                                                           .arg(FERROLIN_VERSION_MINOR)
                                                                           .arg(FERROLIN_VERSION_PATCH));
    EXPECT_EQ(GetFileVersionValue(exe, QStringLiteral("CompanyName")), QStringLiteral(FERROLIN_COMPANY_NAME));
    EXPECT_EQ(GetFileVersionValue(exe, QStringLiteral("FileDescription")),
              QStringLiteral(FERROLIN_FILE_DESCRIPTION));
    EXPECT_EQ(GetFileVersionValue(exe, QStringLiteral("LegalTrademarks")), QString());

    const QString other = test::makeTempDir() + QStringLiteral("/plain.bin");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no resource");
    f.close();
    EXPECT_EQ(GetFileVersionValue(other, QStringLiteral("FileVersion")), QString());
    EXPECT_EQ(GetFileVersionValue(QStringLiteral("/no/such/file"), QStringLiteral("FileVersion")), QString());
}

TEST(VersionInfo, ReadVersionBlockFindsTheFirstStringTable)
{
    const QByteArray resource = ProgramVersionResource();
    const TVersionBlock block = ReadVersionBlock(resource);
    // These two numbers, written as hex digits one after the other, form the table name 040904b0
    // used in the query below.
    EXPECT_EQ(block.Language, 0x0409);
    EXPECT_EQ(block.CodePage, 0x04B0);
    // Asserted, because the next check reads the first four of these bytes. They hold the
    // signature of the fixed file information, low byte first.
    ASSERT_EQ(block.FixedFileInfo.size(), 52);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.FixedFileInfo.constData()), 0xFEEF04BDu);

    QString value;
    EXPECT_TRUE(VerQueryValue(resource, QStringLiteral("\\StringFileInfo\\040904b0\\ProductName"), value));
    EXPECT_EQ(value, QStringLiteral(FERROLIN_PRODUCT_NAME));
    // The path is well formed, but the resource has no table for this language and code page.
    EXPECT_FALSE(VerQueryValue(resource, QStringLiteral("\\StringFileInfo\\04070000\\ProductName"), value));
}

TEST(VersionInfo, HeaderReaderStopsAtEveryBound)
{
    const QByteArray resource = ProgramVersionResource();
    TVerReader reader{&resource, 0, resource.size()};
    TVerInfoHeader header;
    ASSERT_TRUE(ReadVerInfoHeader(reader, header));
    EXPECT_EQ(header.Key, QStringLiteral("VS_VERSION_INFO"));
    // The outermost header's length spans the whole resource, which is why any cut makes it run
    // past the end.
    EXPECT_EQ(header.Len, resource.size());
    EXPECT_EQ(reader.Pos % 4, 0);

    // A length of 0, or one past the end, ends the read.
    QByteArray zero = resource;
    // The first two bytes hold the length. Writing to the copy detaches it, so resource keeps its
    // own.
    zero[0] = zero[1] = 0;
    TVerReader zeroReader{&zero, 0, zero.size()};
    EXPECT_FALSE(ReadVerInfoHeader(zeroReader, header));
    // A failed read leaves the position where it was.
    EXPECT_EQ(zeroReader.Pos, 0);
    EXPECT_EQ(ReadVersionBlock(zero).Language, 0);

    TVerReader alignReader{&resource, 5, resource.size()};
    AlignVerPointer(alignReader);
    // The position is rounded up to the next multiple of 4, here from 5 to 8.
    EXPECT_EQ(alignReader.Pos, 8);
}

TEST(VersionInfo, DamagedResourcesGiveEmptyResults)
{
    const QByteArray resource = ProgramVersionResource();
    // Every truncation: nothing is read past the bytes that remain.
    for (qsizetype n = 0; n < resource.size(); ++n) {
        const QByteArray cut = resource.left(n);
        const TVersionBlock block = ReadVersionBlock(cut);
        // Even a resource short of its last byte gives no language, since the outer length no
        // longer fits.
        EXPECT_EQ(block.Language, 0) << n;
        QString value;
        EXPECT_FALSE(VerQueryValue(cut, QStringLiteral("\\StringFileInfo\\040904B0\\FileVersion"), value))
            << n;
    }
    // Random damage must not crash the walk.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = resource;
        for (int k = 0; k < 4; ++k)
            damaged[qsizetype(random() % damaged.size())] = char(random());
        QString value;
        // The results are not checked, since a changed byte may leave the resource readable.
        ReadVersionBlock(damaged);
        VerQueryValue(damaged, QStringLiteral("\\StringFileInfo\\040904B0\\FileVersion"), value);
    }
}
