#pragma once

// Where windows keep their placement and chosen options: an INI file per hive (the current user's and
// the machine-wide one, both in the user's configuration folder), under the root "SOFTWARE\Tamsor" and
// a path per window, as the windows of this program always stored them in the registry. Booleans are
// written "TRUE" and "FALSE"; "TRUE", "YES", "Y" and "FALSE", "NO", "N" are read.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QObject;
class QSettings;
class QWidget;

namespace ferrolin {

enum TStorageHive
{
    shCurrentUser,
    shLocalMachine
};

class TAppRegistryStorage
{
public:
    explicit TAppRegistryStorage(TStorageHive Hive);
    ~TAppRegistryStorage();

    // The file behind a hive.
    static QString FileName(TStorageHive Hive);

    // Values under Path (below the root; "\" separated, a trailing "\" optional).
    QVariant Read(const QString &Path, const QString &Name) const;
    void Write(const QString &Path, const QString &Name, const QVariant &Value);
    bool ReadBool(const QString &Path, const QString &Name, bool Default) const;
    void WriteBool(const QString &Path, const QString &Name, bool Value);
    QString ReadString(const QString &Path, const QString &Name, const QString &Default = QString()) const;
    void Sync();

private:
    QString Key(const QString &Path, const QString &Name) const;
    std::unique_ptr<QSettings> FSettings;
};

// The storages of the two hives, for the whole process.
TAppRegistryStorage &CurrentUserStorage();
TAppRegistryStorage &LocalMachineStorage();

// The form storage of one window or frame: its placement (the place and size of its client area, and
// whether it is maximized, as chosen) and the listed values, each a child's object name and property
// joined by a full stop ("cbClosed.Checked", "f1.Caption", "cbSearchText.Items"). Without a registry
// storage it keeps nothing.
class TZelFormStorage
{
public:
    TZelFormStorage(QWidget *Owner, const QString &Path);

    TAppRegistryStorage *Storage = nullptr;
    bool Active = true;
    bool KeepPosition = false;
    bool KeepSize = false;
    bool KeepState = false;
    QStringList StoredValues;

    // The path with "%FORM_NAME%" replaced (the owner's name, or for a frame its owners' names from
    // the outermost inwards and its own, joined by ".") and ending in "\".
    QString StoragePath() const;

    void Restore();
    void Save();

private:
    QWidget *FOwner;
    QString FPath;
};

// Reads and writes the property a stored entry names on an object.
QVariant StoredPropertyValue(QObject *Object, const QString &Property);
void SetStoredPropertyValue(QObject *Object, const QString &Property, const QVariant &Value);

} // namespace ferrolin
