#include "foundation/ZelDataProtection.h"

#include "foundation/ZelException.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gcrypt.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
const QLatin1String Tag("{FDP1}");
// Binds cipher texts to this use, so that they cannot pass for other data under the same key.
constexpr char AssociatedData[] = "Ferrolin data protection 1";

QString KeyError(const QString &File, const QString &What)
{
    return QStringLiteral("Data protection key file %1: %2").arg(File, What);
}

QByteArray ReadKey(const QString &File)
{
    const QByteArray Native = QFile::encodeName(File);
    const int Handle = ::open(Native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Handle < 0)
        throw EZelError(KeyError(File, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat St;
    QByteArray Key(KeySize, '\0');
    const bool Read = ::fstat(Handle, &St) == 0 && ::read(Handle, Key.data(), KeySize) == KeySize;
    ::close(Handle);
    if (!Read || !S_ISREG(St.st_mode) || St.st_size != KeySize)
        throw EZelError(KeyError(File, QStringLiteral("not a key of %1 bytes").arg(KeySize)));
    if (St.st_uid != ::getuid() || (St.st_mode & 077) != 0)
        throw EZelError(KeyError(File, QStringLiteral("must belong to the user and have mode 0600")));
    return Key;
}

// Writes a new key beside the final name and links it into place, so that two processes starting
// together end up with the same key.
void CreateKey(const QString &File)
{
    const QString Folder = QFileInfo(File).absolutePath();
    if (!QDir().mkpath(Folder))
        throw EZelError(KeyError(File, QStringLiteral("cannot create the folder")));
    QByteArray Temp = QFile::encodeName(File) + ".XXXXXX";
    const int Handle = ::mkstemp(Temp.data());
    if (Handle < 0)
        throw EZelError(KeyError(File, QString::fromLocal8Bit(std::strerror(errno))));
    unsigned char Key[KeySize];
    gcry_randomize(Key, KeySize, GCRY_STRONG_RANDOM);
    const bool Written =
        ::fchmod(Handle, 0600) == 0 && ::write(Handle, Key, KeySize) == KeySize && ::fsync(Handle) == 0;
    ::close(Handle);
    const bool Linked =
        Written && (::link(Temp.constData(), QFile::encodeName(File).constData()) == 0 || errno == EEXIST);
    ::unlink(Temp.constData());
    if (!Linked)
        throw EZelError(KeyError(File, QStringLiteral("cannot be written")));
}

QByteArray UserKey()
{
    InitGcrypt();
    static std::mutex Lock;
    static QString CachedFile;
    static QByteArray CachedKey;
    const QString File = DataProtectionKeyFile();
    std::lock_guard Guard(Lock);
    if (File != CachedFile) {
        if (!QFileInfo::exists(File))
            CreateKey(File);
        CachedKey = ReadKey(File);
        CachedFile = File;
    }
    return CachedKey;
}

// Runs AES-256-GCM over Data in place; returns false when decrypting and the tag does not match.
bool RunCipher(const QByteArray &Key, const char *Nonce, QByteArray &Data, char *TagBytes, bool Encrypt)
{
    gcry_cipher_hd_t Cipher;
    if (gcry_cipher_open(&Cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0)
        throw EZelError(QStringLiteral("AES-256-GCM is not available"));
    gcry_cipher_setkey(Cipher, Key.constData(), KeySize);
    gcry_cipher_setiv(Cipher, Nonce, NonceSize);
    gcry_cipher_authenticate(Cipher, AssociatedData, sizeof AssociatedData - 1);
    bool Ok = true;
    if (Encrypt) {
        gcry_cipher_encrypt(Cipher, Data.data(), size_t(Data.size()), nullptr, 0);
        gcry_cipher_gettag(Cipher, TagBytes, TagSize);
    } else {
        gcry_cipher_decrypt(Cipher, Data.data(), size_t(Data.size()), nullptr, 0);
        Ok = gcry_cipher_checktag(Cipher, TagBytes, TagSize) == 0;
    }
    gcry_cipher_close(Cipher);
    return Ok;
}

} // namespace

void InitGcrypt()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        gcry_check_version(GCRYPT_VERSION);
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

QString DataProtectionKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ferrolin/data-protection.key");
}

bool IsProtectedData(const QString &Value)
{
    return Value.startsWith(Tag);
}

QString ProtectData(const QString &Plain)
{
    if (Plain.isEmpty())
        return Plain;
    const QByteArray Key = UserKey();
    char Nonce[NonceSize];
    gcry_create_nonce(Nonce, NonceSize);
    QByteArray Data = Plain.toUtf8();
    char TagBytes[TagSize];
    RunCipher(Key, Nonce, Data, TagBytes, true);
    const QByteArray Packed = QByteArray(Nonce, NonceSize) + Data + QByteArray(TagBytes, TagSize);
    return Tag + QString::fromLatin1(Packed.toBase64());
}

QString UnprotectData(const QString &Value)
{
    if (!IsProtectedData(Value))
        return Value;
    const auto Decoded = QByteArray::fromBase64Encoding(Value.mid(Tag.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QString Unreadable =
        QStringLiteral("A protected value cannot be read: it was changed or protected for another user");
    if (!Decoded || Decoded.decoded.size() < NonceSize + TagSize)
        throw EZelError(Unreadable);
    const QByteArray &Packed = Decoded.decoded;
    QByteArray Data = Packed.mid(NonceSize, Packed.size() - NonceSize - TagSize);
    QByteArray TagBytes = Packed.right(TagSize);
    if (!RunCipher(UserKey(), Packed.constData(), Data, TagBytes.data(), false))
        throw EZelError(Unreadable);
    return QString::fromUtf8(Data);
}

} // namespace ferrolin
