/*
 * Encrypts texts for storage and decrypts them again with a key kept in a file of the user.
 * ProtectData and UnprotectData get the key from UserKey, which initialises libgcrypt, creates the
 * key file when there is none, and caches the key together with its path under a mutex. RunCipher
 * does the work in both directions, on bytes packed as nonce, cipher text and tag.
 */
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
    const QByteArray native = QFile::encodeName(File);
    // O_NOFOLLOW makes the open fail when the file name itself is a symbolic link.
    const int handle = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        throw EZelError(KeyError(File, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    QByteArray key(KeySize, '\0');
    const bool read = ::fstat(handle, &st) == 0 && ::read(handle, key.data(), KeySize) == KeySize;
    ::close(handle);
    // st is filled only when fstat succeeded, so read has to be tested first.
    if (!read || !S_ISREG(st.st_mode) || st.st_size != KeySize)
        throw EZelError(KeyError(File, QStringLiteral("not a key of %1 bytes").arg(KeySize)));
    // The mask picks the group and other bits: mode 0640 leaves 040 and is refused.
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw EZelError(KeyError(File, QStringLiteral("must belong to the user and have mode 0600")));
    return key;
}

// Writes a new key beside the final name and links it into place, so that two processes starting
// together end up with the same key.
void CreateKey(const QString &File)
{
    const QString folder = QFileInfo(File).absolutePath();
    if (!QDir().mkpath(folder))
        throw EZelError(KeyError(File, QStringLiteral("cannot create the folder")));
    // mkstemp replaces the X's in place. The file lies in the key's own folder because a hard link
    // cannot cross file systems.
    QByteArray temp = QFile::encodeName(File) + ".XXXXXX";
    const int handle = ::mkstemp(temp.data());
    if (handle < 0)
        throw EZelError(KeyError(File, QString::fromLocal8Bit(std::strerror(errno))));
    unsigned char key[KeySize];
    gcry_randomize(key, KeySize, GCRY_STRONG_RANDOM);
    // The key is complete and synced before it gets its final name, so no reader finds a partial
    // key there.
    const bool written =
        ::fchmod(handle, 0600) == 0 && ::write(handle, key, KeySize) == KeySize && ::fsync(handle) == 0;
    ::close(handle);
    // link does not replace an existing file. EEXIST means another process came first; that counts
    // as success, and UserKey then reads the other process's key.
    const bool linked =
        written && (::link(temp.constData(), QFile::encodeName(File).constData()) == 0 || errno == EEXIST);
    ::unlink(temp.constData());
    if (!linked)
        throw EZelError(KeyError(File, QStringLiteral("cannot be written")));
}

QByteArray UserKey()
{
    InitGcrypt();
    static std::mutex lock;
    static QString cachedFile;
    static QByteArray cachedKey;
    const QString file = DataProtectionKeyFile();
    std::lock_guard guard(lock);
    // The path is compared on each call, so a changed configuration folder leads to its own key.
    // cachedFile is set last, so after an exception the next call tries again.
    if (file != cachedFile) {
        if (!QFileInfo::exists(file))
            CreateKey(file);
        cachedKey = ReadKey(file);
        cachedFile = file;
    }
    return cachedKey;
}

// Runs AES-256-GCM over Data in place; returns false when decrypting and the tag does not match.
bool RunCipher(const QByteArray &Key, const char *Nonce, QByteArray &Data, char *TagBytes, bool Encrypt)
{
    gcry_cipher_hd_t cipher;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0)
        throw EZelError(QStringLiteral("AES-256-GCM is not available"));
    gcry_cipher_setkey(cipher, Key.constData(), KeySize);
    gcry_cipher_setiv(cipher, Nonce, NonceSize);
    // The text is authenticated without its closing NUL. Changing it would make every value stored
    // so far unreadable.
    gcry_cipher_authenticate(cipher, AssociatedData, sizeof AssociatedData - 1);
    bool ok = true;
    if (Encrypt) {
        gcry_cipher_encrypt(cipher, Data.data(), size_t(Data.size()), nullptr, 0);
        gcry_cipher_gettag(cipher, TagBytes, TagSize);
    } else {
        // Data is overwritten before the tag is checked, so after a false result its content must
        // be discarded.
        gcry_cipher_decrypt(cipher, Data.data(), size_t(Data.size()), nullptr, 0);
        ok = gcry_cipher_checktag(cipher, TagBytes, TagSize) == 0;
    }
    gcry_cipher_close(cipher);
    return ok;
}

} // namespace

void InitGcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // libgcrypt requires the version check before other calls. When the process has already
        // finished the initialisation, its settings are left alone.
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
    const QByteArray key = UserKey();
    char nonce[NonceSize];
    // GCM must not reuse a nonce under the same key, so each call draws a new one; the same text
    // protected twice gives different values.
    gcry_create_nonce(nonce, NonceSize);
    QByteArray data = Plain.toUtf8();
    char tagBytes[TagSize];
    RunCipher(key, nonce, data, tagBytes, true);
    // For "abc" this packs 12 + 3 + 16 = 31 bytes, which become 44 base64 characters behind the
    // tag.
    const QByteArray packed = QByteArray(nonce, NonceSize) + data + QByteArray(tagBytes, TagSize);
    return Tag + QString::fromLatin1(packed.toBase64());
}

QString UnprotectData(const QString &Value)
{
    if (!IsProtectedData(Value))
        return Value;
    const auto decoded = QByteArray::fromBase64Encoding(Value.mid(Tag.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QString unreadable =
        QStringLiteral("A protected value cannot be read: it was changed or protected for another user");
    // Anything shorter than 28 bytes cannot hold nonce and tag, and would make the length of the
    // cipher text below negative.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        throw EZelError(unreadable);
    const QByteArray &packed = decoded.decoded;
    QByteArray data = packed.mid(NonceSize, packed.size() - NonceSize - TagSize);
    QByteArray tagBytes = packed.right(TagSize);
    if (!RunCipher(UserKey(), packed.constData(), data, tagBytes.data(), false))
        throw EZelError(unreadable);
    return QString::fromUtf8(data);
}

} // namespace ferrolin
