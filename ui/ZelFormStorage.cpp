/*
 * Keeps window places and property values in two INI files, one per hive, under keys written like
 * registry paths. TZelFormStorage works out its path, then Restore() reads the geometry, the
 * maximized state and the listed values, and Save() writes them back. A listed value is an
 * "Object.Property" entry: the object is found by name, and a pair of functions translates the
 * property for the Qt class at hand. Both calls do nothing unless Active is set and Storage points
 * to a store.
 */
#include "ui/ZelFormStorage.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QWidget>

namespace ferrolin {

namespace {

const QString Root = QStringLiteral("SOFTWARE\\Tamsor");

QVariant BoolText(bool Value)
{
    return Value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Case and outer blanks do not count: " yes " is true, while "1" or an empty text is none of the
// words and gives Default.
bool TextToBool(const QString &Text, bool Default)
{
    const QString t = Text.trimmed().toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N"))
        return false;
    return Default;
}

// findChild() looks only below the owner, at any depth, so the owner's own name is tested first.
// Null when nothing matches.
QObject *FindStoredObject(QWidget *Owner, const QString &Name)
{
    if (Owner->objectName() == Name)
        return Owner;
    return Owner->findChild<QObject *>(Name);
}

} // namespace

TAppRegistryStorage::TAppRegistryStorage(TStorageHive Hive)
    : FSettings(std::make_unique<QSettings>(FileName(Hive), QSettings::IniFormat))
{}

// std::unique_ptr can destroy a QSettings only where that type is complete, as it is here.
TAppRegistryStorage::~TAppRegistryStorage() = default;

// Both files lie in the user's own configuration folder, the one for shLocalMachine too.
QString TAppRegistryStorage::FileName(TStorageHive Hive)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(Hive == shCurrentUser ? QStringLiteral("Tamsor/CurrentUser.ini")
                                                       : QStringLiteral("Tamsor/LocalMachine.ini"));
}

// QSettings parts its groups with "/", so the backslashes of the path are turned round. Path
// "Forms\Main" and Name "Left" end up as "Forms/Main/Left" below the root, with or without a
// backslash at the end of Path.
QString TAppRegistryStorage::Key(const QString &Path, const QString &Name) const
{
    QString path = Root + QLatin1Char('\\') + Path;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path + Name;
}

QVariant TAppRegistryStorage::Read(const QString &Path, const QString &Name) const
{
    // A missing key gives an invalid QVariant, which callers test to tell it from an empty value.
    return FSettings->value(Key(Path, Name));
}

void TAppRegistryStorage::Write(const QString &Path, const QString &Name, const QVariant &Value)
{
    FSettings->setValue(Key(Path, Name), Value);
}

bool TAppRegistryStorage::ReadBool(const QString &Path, const QString &Name, bool Default) const
{
    const QVariant value = Read(Path, Name);
    return value.isValid() ? TextToBool(value.toString(), Default) : Default;
}

void TAppRegistryStorage::WriteBool(const QString &Path, const QString &Name, bool Value)
{
    Write(Path, Name, BoolText(Value));
}

QString TAppRegistryStorage::ReadString(const QString &Path, const QString &Name,
                                        const QString &Default) const
{
    const QVariant value = Read(Path, Name);
    return value.isValid() ? value.toString() : Default;
}

void TAppRegistryStorage::Sync()
{
    FSettings->sync();
}

TAppRegistryStorage &CurrentUserStorage()
{
    static TAppRegistryStorage storage(shCurrentUser);
    return storage;
}

TAppRegistryStorage &LocalMachineStorage()
{
    static TAppRegistryStorage storage(shLocalMachine);
    return storage;
}

// Names such as "Caption" or "ItemIndex" are not Qt's, so they are matched by widget class first.
// Whatever is not matched is read as the Qt property of that name, invalid if the object has none.
QVariant StoredPropertyValue(QObject *Object, const QString &Property)
{
    if (auto *combo = qobject_cast<QComboBox *>(Object)) {
        if (Property == QLatin1String("Items")) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            return items;
        }
        if (Property == QLatin1String("ItemIndex"))
            return combo->currentIndex();
        if (Property == QLatin1String("Text"))
            return combo->currentText();
    }
    if (Property == QLatin1String("Checked")) {
        if (auto *button = qobject_cast<QAbstractButton *>(Object))
            return BoolText(button->isChecked());
        if (auto *action = qobject_cast<QAction *>(Object))
            return BoolText(action->isChecked());
    }
    if (Property == QLatin1String("Caption"))
        if (auto *action = qobject_cast<QAction *>(Object))
            return action->text();
    if (Property == QLatin1String("Text"))
        if (auto *edit = qobject_cast<QLineEdit *>(Object))
            return edit->text();
    if (Property == QLatin1String("Value"))
        if (auto *spin = qobject_cast<QSpinBox *>(Object))
            return spin->value();
    return Object->property(Property.toLatin1().constData());
}

// Has to match the same names as StoredPropertyValue(), or a saved value would not return to where
// it was read.
void SetStoredPropertyValue(QObject *Object, const QString &Property, const QVariant &Value)
{
    if (auto *combo = qobject_cast<QComboBox *>(Object)) {
        if (Property == QLatin1String("Items")) {
            // clear() also empties the line of an editable box, so its text is kept and put back
            // after the new items.
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(Value.toStringList());
            combo->setEditText(text);
            return;
        }
        if (Property == QLatin1String("ItemIndex")) {
            // In StoredValues this entry belongs after the "Items" entry of the same box, since
            // refilling the box resets the current index.
            combo->setCurrentIndex(Value.toInt());
            return;
        }
        if (Property == QLatin1String("Text")) {
            combo->setEditText(Value.toString());
            return;
        }
    }
    if (Property == QLatin1String("Checked")) {
        if (auto *button = qobject_cast<QAbstractButton *>(Object)) {
            // The present state is the default, so a text that is no known word changes nothing.
            button->setChecked(TextToBool(Value.toString(), button->isChecked()));
            return;
        }
        if (auto *action = qobject_cast<QAction *>(Object)) {
            action->setChecked(TextToBool(Value.toString(), action->isChecked()));
            return;
        }
    }
    if (Property == QLatin1String("Caption"))
        if (auto *action = qobject_cast<QAction *>(Object)) {
            action->setText(Value.toString());
            return;
        }
    if (Property == QLatin1String("Text"))
        if (auto *edit = qobject_cast<QLineEdit *>(Object)) {
            edit->setText(Value.toString());
            return;
        }
    if (Property == QLatin1String("Value"))
        if (auto *spin = qobject_cast<QSpinBox *>(Object)) {
            spin->setValue(Value.toInt());
            return;
        }
    Object->setProperty(Property.toLatin1().constData(), Value);
}

TZelFormStorage::TZelFormStorage(QWidget *Owner, const QString &Path)
    : FOwner(Owner)
    , FPath(Path)
{}

QString TZelFormStorage::StoragePath() const
{
    QString path = FPath;
    if (path.contains(QLatin1String("%FORM_NAME%"))) {
        QStringList names;
        // Goes from the owner outwards, putting each name in front and passing over unnamed
        // objects: "Options" inside "Main" turns "Forms\%FORM_NAME%" into "Forms\Main.Options\".
        // Names or parents that change between Restore() and Save() therefore change the path.
        for (const QObject *o = FOwner; o; o = o->parent())
            if (!o->objectName().isEmpty())
                names.prepend(o->objectName());
        path.replace(QLatin1String("%FORM_NAME%"), names.join(QLatin1Char('.')));
    }
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

void TZelFormStorage::Restore()
{
    if (!Active || !Storage)
        return;
    const QString path = StoragePath();
    if (KeepPosition || KeepSize) {
        const QVariant left = Storage->Read(path, QStringLiteral("Left"));
        const QVariant top = Storage->Read(path, QStringLiteral("Top"));
        const QVariant width = Storage->Read(path, QStringLiteral("Width"));
        const QVariant height = Storage->Read(path, QStringLiteral("Height"));
        // The size needs both numbers, each above 0. It is set before the place, because
        // setGeometry() below takes over the size the owner has by then.
        if (KeepSize && width.isValid() && height.isValid() && width.toInt() > 0 && height.toInt() > 0)
            FOwner->resize(width.toInt(), height.toInt());
        // The place is the client area's, as it was saved: a window's frame is not known before it is
        // on screen, so a frame's position given then would put the client area there instead.
        if (KeepPosition && left.isValid() && top.isValid())
            FOwner->setGeometry(QRect(QPoint(left.toInt(), top.toInt()), FOwner->size()));
    }
    // Added to the other window states, and after the geometry, which stays the one to return to.
    // A stored FALSE leaves the state alone.
    if (KeepState && Storage->ReadBool(path, QStringLiteral("Maximized"), false))
        FOwner->setWindowState(FOwner->windowState() | Qt::WindowMaximized);
    for (const QString &entry : StoredValues) {
        // The first dot parts the names: "edName.Text" gives "edName" and "Text". The whole entry
        // is the key.
        const qsizetype dot = entry.indexOf(QLatin1Char('.'));
        QObject *object = FindStoredObject(FOwner, entry.left(dot));
        const QVariant value = Storage->Read(path, entry);
        if (object && value.isValid())
            SetStoredPropertyValue(object, entry.mid(dot + 1), value);
    }
}

void TZelFormStorage::Save()
{
    if (!Active || !Storage)
        return;
    const QString path = StoragePath();
    // A maximized window's geometry() is the enlarged one; normalGeometry() is what it goes back
    // to, so that is stored.
    const QRect normal = FOwner->isMaximized() ? FOwner->normalGeometry() : FOwner->geometry();
    if (KeepPosition) {
        Storage->Write(path, QStringLiteral("Left"), normal.x());
        Storage->Write(path, QStringLiteral("Top"), normal.y());
    }
    if (KeepSize) {
        Storage->Write(path, QStringLiteral("Width"), normal.width());
        Storage->Write(path, QStringLiteral("Height"), normal.height());
    }
    // Written when false too, or an earlier TRUE would maximize the window at the next Restore().
    if (KeepState)
        Storage->WriteBool(path, QStringLiteral("Maximized"), FOwner->isMaximized());
    for (const QString &entry : StoredValues) {
        const qsizetype dot = entry.indexOf(QLatin1Char('.'));
        // An entry whose object is not found keeps its earlier stored value.
        if (QObject *object = FindStoredObject(FOwner, entry.left(dot)))
            Storage->Write(path, entry, StoredPropertyValue(object, entry.mid(dot + 1)));
    }
    // Writes the file now rather than whenever QSettings would next do so by itself.
    Storage->Sync();
}

} // namespace ferrolin
