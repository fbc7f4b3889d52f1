#pragma once

// Cell editors of the mapping table: a pick list (chosen only from its items, or also typed), or a
// text box that takes at most a given number of characters, optionally with a button for a dialog.

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

namespace ferrolin {

class TZelPickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Items gives the pick list when an editor opens; MaxLength 0 means a pick list, otherwise a text
    // box of at most MaxLength characters.
    TZelPickListDelegate(std::function<QStringList()> Items, bool Editable, int MaxLength, QObject *Parent);

    // Gives the text box a button at its end that hands the cell's text to Ellipsis (a dialog); when
    // that returns true, the text it leaves becomes the cell's.
    void SetEllipsis(std::function<bool(QString &Text)> Value) { FEllipsis = std::move(Value); }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;

private:
    std::function<QStringList()> FItems;
    bool FEditable;
    int FMaxLength;
    std::function<bool(QString &Text)> FEllipsis;
};

} // namespace ferrolin
