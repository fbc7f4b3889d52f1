/*
 * Lets the user edit a metadata container as a table of objects beside a list of the current
 * object's fields. The table cells hold each object's schema, name and kind, while the fields live
 * in FEntries, one entry per table row at the same index. The list widget is a working copy of the
 * entry numbered FShown: KeepFields writes it back and ShowFields loads another, so edits in the
 * list reach the entry only when KeepFields runs. Metadata gathers both halves into a new
 * container, which Check examines before OK or a save goes ahead.
 */
#include "workbench/querybuilder/QbMetadataEditor.h"

#include "foundation/ZelException.h"
#include "ui/ZelPrompts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The table's columns from left to right, in the order of the header labels set in the
// constructor.
enum TObjectColumn
{
    ocSchema,
    ocName,
    ocKind
};

const QString MetadataFilter = QStringLiteral("Metadata (*.xml)|*.xml|All Files (*.*)|*.*");

} // namespace

TQbMetadataEditor::TQbMetadataEditor(const TQbMetadataContainer &Metadata,
                                     std::function<QStringList(const TQbObject &)> ReadFields,
                                     QWidget *Parent)
    : TDlgFrm(Parent)
    , FReadFields(std::move(ReadFields))
{
    setObjectName(QStringLiteral("QbMetadataEditor"));
    setWindowTitle(QStringLiteral("Metadata Container"));
    setSizeGripEnabled(true);
    auto *layout = new QHBoxLayout(Panel2);
    auto *objectsSide = new QVBoxLayout;
    objectsSide->addWidget(new QLabel(QStringLiteral("Objects:"), Panel2));
    gObjects = new QTableWidget(0, 3, Panel2);
    gObjects->setObjectName(QStringLiteral("gObjects"));
    gObjects->setHorizontalHeaderLabels(
        {QStringLiteral("Schema"), QStringLiteral("Name"), QStringLiteral("Kind")});
    gObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    gObjects->setSelectionMode(QAbstractItemView::SingleSelection);
    gObjects->verticalHeader()->setDefaultSectionSize(24);
    gObjects->setColumnWidth(ocSchema, 110);
    gObjects->setColumnWidth(ocName, 180);
    gObjects->horizontalHeader()->setStretchLastSection(true);
    objectsSide->addWidget(gObjects, 1);
    auto *objectButtons = new QHBoxLayout;
    btAddObject = new QPushButton(QStringLiteral("Add Object"), Panel2);
    btAddObject->setObjectName(QStringLiteral("btAddObject"));
    btDeleteObject = new QPushButton(QStringLiteral("Delete Object"), Panel2);
    btDeleteObject->setObjectName(QStringLiteral("btDeleteObject"));
    btLoad = new QPushButton(QStringLiteral("Load..."), Panel2);
    btLoad->setObjectName(QStringLiteral("btLoad"));
    btSave = new QPushButton(QStringLiteral("Save..."), Panel2);
    btSave->setObjectName(QStringLiteral("btSave"));
    for (QPushButton *b : {btAddObject, btDeleteObject, btLoad, btSave})
        objectButtons->addWidget(b);
    objectButtons->addStretch(1);
    objectsSide->addLayout(objectButtons);
    layout->addLayout(objectsSide, 3);

    auto *fieldsSide = new QVBoxLayout;
    fieldsSide->addWidget(new QLabel(QStringLiteral("Fields:"), Panel2));
    lbFields = new QListWidget(Panel2);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    // These triggers work only on items flagged editable, which a list item is not by default;
    // AddField and ShowFields set the flag on the items they make.
    lbFields->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    fieldsSide->addWidget(lbFields, 1);
    auto *fieldButtons = new QHBoxLayout;
    btAddField = new QPushButton(QStringLiteral("Add Field"), Panel2);
    btAddField->setObjectName(QStringLiteral("btAddField"));
    btDeleteField = new QPushButton(QStringLiteral("Delete Field"), Panel2);
    btDeleteField->setObjectName(QStringLiteral("btDeleteField"));
    fieldButtons->addWidget(btAddField);
    fieldButtons->addWidget(btDeleteField);
    fieldButtons->addStretch(1);
    fieldsSide->addLayout(fieldButtons);
    layout->addLayout(fieldsSide, 2);
    resize(720, 480);

    // Runs before the signals are connected, so the first object's fields appear through Fill's
    // own call of ShowFields.
    Fill(Metadata);
    connect(gObjects, &QTableWidget::currentCellChanged, this, [this](int Row) {
        if (!FFilling)
            ShowFields(Row);
    });
    connect(btAddObject, &QPushButton::clicked, this, [this] {
        // The suggested name takes the row count plus one, so with two objects present it is
        // "NewObject3". AddObject makes the new row current, which is why its name cell can be
        // opened for editing straight away.
        AddObject(QString(), QStringLiteral("NewObject%1").arg(gObjects->rowCount() + 1),
                  QbObjectKindCaptions()[0]);
        gObjects->editItem(gObjects->item(gObjects->currentRow(), ocName));
    });
    connect(btDeleteObject, &QPushButton::clicked, this, [this] {
        const int row = gObjects->currentRow();
        if (row < 0)
            return;
        FShown = -1;
        FEntries.erase(FEntries.begin() + row);
        gObjects->removeRow(row);
        ShowFields(gObjects->currentRow());
    });
    connect(btAddField, &QPushButton::clicked, this, [this] {
        if (FShown < 0)
            return;
        AddField(QStringLiteral("Field%1").arg(lbFields->count() + 1));
        lbFields->editItem(lbFields->item(lbFields->count() - 1));
    });
    // Deleting a list item also takes it out of the list, and with no current item this deletes
    // null, which does nothing. The entry itself changes at the next KeepFields.
    connect(btDeleteField, &QPushButton::clicked, this, [this] { delete lbFields->currentItem(); });
    connect(btLoad, &QPushButton::clicked, this, [this] {
        const QString file = Prompts().OpenFileName(MetadataFilter, QString());
        if (!file.isEmpty())
            LoadFromFile(file);
    });
    connect(btSave, &QPushButton::clicked, this, [this] {
        const QString file = Prompts().SaveFileName(MetadataFilter, QStringLiteral("xml"));
        if (!file.isEmpty())
            SaveToFile(file);
    });
}

// Replaces the whole content. FFilling silences the row-change handler while rows and entries are
// rebuilt, and FShown at -1 keeps the old fields list from being written into a new entry.
void TQbMetadataEditor::Fill(const TQbMetadataContainer &Metadata)
{
    FFilling = true;
    FShown = -1;
    FEntries.clear();
    gObjects->setRowCount(0);
    for (const TQbObject &o : Metadata.Objects) {
        TEntry entry;
        const auto fields = Metadata.Fields.constFind(qMakePair(o.Schema, o.Name));
        entry.Known = fields != Metadata.Fields.constEnd();
        if (entry.Known)
            entry.Fields = *fields;
        AppendRow(o, entry);
    }
    FFilling = false;
    gObjects->setCurrentCell(gObjects->rowCount() > 0 ? 0 : -1, ocName);
    // An empty table may bring no change of the current cell, so the call is made here in any
    // case; with row -1 it just empties the list.
    ShowFields(gObjects->currentRow());
}

// Adds the row and its entry together at the end, which keeps FEntries[r] belonging to row r.
// ObjectAt counts on the two items and the combo box set here being present in every row.
void TQbMetadataEditor::AppendRow(const TQbObject &Object, const TEntry &Entry)
{
    const int row = gObjects->rowCount();
    gObjects->insertRow(row);
    gObjects->setItem(row, ocSchema, new QTableWidgetItem(Object.Schema));
    gObjects->setItem(row, ocName, new QTableWidgetItem(Object.Name));
    auto *kind = new QComboBox(gObjects);
    kind->setFrame(false);
    kind->addItems(QbObjectKindCaptions());
    kind->setCurrentIndex(QbObjectKind(Object));
    gObjects->setCellWidget(row, ocKind, kind);
    FEntries.push_back(Entry);
}

void TQbMetadataEditor::AddObject(const QString &Schema, const QString &Name, const QString &Kind)
{
    TQbObject o;
    o.Schema = Schema;
    o.Name = Name;
    FERROLIN_ASSERT(QbObjectKindCaptions().contains(Kind), "the callers pass a kind's caption");
    SetQbObjectKind(o, int(QbObjectKindCaptions().indexOf(Kind)));
    TEntry entry;
    // A new object's fields are the user's: nothing to read.
    entry.Known = true;
    KeepFields();
    AppendRow(o, entry);
    // Making the row current leads to ShowFields through the signal, so the entry has to be in
    // FEntries by now.
    gObjects->setCurrentCell(gObjects->rowCount() - 1, ocName);
}

// Only the list widget gets the new item; the entry follows when KeepFields next runs. Without a
// shown object nothing is added.
void TQbMetadataEditor::AddField(const QString &Name)
{
    if (FShown < 0)
        return;
    auto *item = new QListWidgetItem(Name, lbFields);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    lbFields->setCurrentItem(item);
}

// Builds the object from what the cells hold now, with schema and name trimmed. The combo box
// index serves directly as the kind number, since the box was filled from the captions in their
// order.
TQbObject TQbMetadataEditor::ObjectAt(int Row) const
{
    TQbObject o;
    o.Schema = gObjects->item(Row, ocSchema)->text().trimmed();
    o.Name = gObjects->item(Row, ocName)->text().trimmed();
    const int kind = qobject_cast<QComboBox *>(gObjects->cellWidget(Row, ocKind))->currentIndex();
    SetQbObjectKind(o, kind);
    return o;
}

void TQbMetadataEditor::KeepFields()
{
    if (FShown < 0 || FShown >= int(FEntries.size()))
        return;
    QStringList fields;
    for (int i = 0; i < lbFields->count(); ++i)
        fields << lbFields->item(i)->text().trimmed();
    TEntry &entry = FEntries[size_t(FShown)];
    // An empty list for an object not read yet proves nothing, so that entry stays unknown and can
    // still be read later. Once the user adds a field it becomes known, and a known entry may be
    // emptied.
    if (entry.Known || !fields.isEmpty()) {
        entry.Fields = fields;
        entry.Known = true;
    }
}

// Switches the list to another row, reading the fields on first display if they are unknown. A row
// outside the entries, such as -1, leaves the list empty.
void TQbMetadataEditor::ShowFields(int Row)
{
    // Must come before the list is cleared and FShown changes, or the edits to the previous object
    // would be lost.
    KeepFields();
    lbFields->clear();
    FShown = Row;
    if (Row < 0 || Row >= int(FEntries.size()))
        return;
    TEntry &entry = FEntries[size_t(Row)];
    if (!entry.Known && FReadFields) {
        entry.Fields = FReadFields(ObjectAt(Row));
        // An empty answer is not taken as final: the entry stays unknown and is asked for again
        // the next time the row is shown.
        entry.Known = !entry.Fields.isEmpty();
    }
    for (const QString &f : entry.Fields) {
        auto *item = new QListWidgetItem(f, lbFields);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// Not const, because edits still in the list are written back first. Objects never read get no
// entry in Fields, so they remain unread in the result.
TQbMetadataContainer TQbMetadataEditor::Metadata()
{
    KeepFields();
    TQbMetadataContainer metadata;
    for (int r = 0; r < gObjects->rowCount(); ++r) {
        const TQbObject o = ObjectAt(r);
        metadata.Objects.push_back(o);
        const TEntry &entry = FEntries[size_t(r)];
        if (entry.Known)
            metadata.Fields.insert(qMakePair(o.Schema, o.Name), entry.Fields);
    }
    return metadata;
}

// Returns the first problem found as a message, or an empty string when there is none. Names
// arrive trimmed, so one made of blanks counts as missing.
QString TQbMetadataEditor::Check()
{
    const TQbMetadataContainer metadata = Metadata();
    QSet<QPair<QString, QString>> names;
    for (size_t i = 0; i < metadata.Objects.size(); ++i) {
        const TQbObject &o = metadata.Objects[i];
        if (o.Name.isEmpty())
            return QStringLiteral("Object %1 has no name.").arg(i + 1);
        // Names are compared without regard to case: "dbo"."Orders" and "DBO"."orders" clash,
        // while the same name under two schemas is accepted.
        const QPair<QString, QString> key(o.Schema.toLower(), o.Name.toLower());
        if (names.contains(key))
            return QStringLiteral("There are two objects named \"%1\".").arg(o.Name);
        names.insert(key);
        QSet<QString> fields;
        // For an object whose fields are unknown, value gives an empty list and there is nothing
        // to check.
        for (const QString &f : metadata.Fields.value(qMakePair(o.Schema, o.Name))) {
            if (f.isEmpty())
                return QStringLiteral("A field of \"%1\" has no name.").arg(o.Name);
            if (fields.contains(f.toLower()))
                return QStringLiteral("\"%1\" has two fields named \"%2\".").arg(o.Name, f);
            fields.insert(f.toLower());
        }
    }
    return QString();
}

// On a problem the base class's handling of OK is not reached, so the user can correct the entry
// and try again.
void TQbMetadataEditor::OKBtnClick()
{
    const QString problem = Check();
    if (!problem.isEmpty()) {
        Prompts().ShowError(problem);
        return;
    }
    TDlgFrm::OKBtnClick();
}

void TQbMetadataEditor::LoadFromFile(const QString &FileName)
{
    // The file is read completely before Fill starts, so one that cannot be loaded leaves the
    // edited metadata untouched.
    ShowingErrors([&] { Fill(LoadMetadataXml(FileName)); });
}

void TQbMetadataEditor::SaveToFile(const QString &FileName)
{
    const QString problem = Check();
    if (!problem.isEmpty()) {
        Prompts().ShowError(problem);
        return;
    }
    ShowingErrors([&] { SaveMetadataXml(Metadata(), FileName); });
}

} // namespace ferrolin
