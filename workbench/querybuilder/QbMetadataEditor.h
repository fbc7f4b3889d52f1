#pragma once

// The query builder's metadata container editor: the objects it knows (schema, name and kind) and
// the fields of the chosen one, each to be added, renamed or removed, for work without the
// database; Load and Save keep the whole in an XML file. OK checks that every object has a name
// that no other object of its schema has, and every field a name of its own.

#include "ui/DgUn.h"
#include "workbench/querybuilder/QbMetadataContainer.h"

#include <functional>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace ferrolin {

class TQbMetadataEditor : public TDlgFrm
{
    Q_OBJECT

public:
    // ReadFields gives the fields of an object not read yet (through the connection; may be empty).
    TQbMetadataEditor(const TQbMetadataContainer &Metadata,
                      std::function<QStringList(const TQbObject &)> ReadFields, QWidget *Parent = nullptr);

    // The metadata as edited (after OK).
    TQbMetadataContainer Metadata();

    // Adds an object of the kind's caption ("Table", "View", "Procedure", "Synonym") and makes it current.
    void AddObject(const QString &Schema, const QString &Name, const QString &Kind);
    // Adds a field to the current object.
    void AddField(const QString &Name);
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

protected:
    void OKBtnClick() override;

private:
    QTableWidget *gObjects = nullptr;
    QListWidget *lbFields = nullptr;
    QPushButton *btAddObject = nullptr;
    QPushButton *btDeleteObject = nullptr;
    QPushButton *btAddField = nullptr;
    QPushButton *btDeleteField = nullptr;
    QPushButton *btLoad = nullptr;
    QPushButton *btSave = nullptr;

    struct TEntry
    {
        bool Known = false;
        QStringList Fields;
    };
    void Fill(const TQbMetadataContainer &Metadata);
    void AppendRow(const TQbObject &Object, const TEntry &Entry);
    void ShowFields(int Row);
    // The fields list goes back to the row it shows.
    void KeepFields();
    TQbObject ObjectAt(int Row) const;
    QString Check();

    std::function<QStringList(const TQbObject &)> FReadFields;
    std::vector<TEntry> FEntries;
    int FShown = -1;
    bool FFilling = false;
};

} // namespace ferrolin
