/*
 * Creates the in-place editors of table cells, fills them and writes their result back to the
 * model. The view calls createEditor, then setEditorData, and setModelData on commit; a positive
 * FMaxLength gives a line edit, anything else a combo box, and the later steps tell the two apart
 * by casting. The ellipsis button ends that path early: it commits and closes the editor, then
 * changes the cell through the model.
 */
#include "ui/ZelPickListDelegate.h"

#include "ui/ZelImages.h"
#include "ui/ZelOfferedCompletion.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

namespace ferrolin {

TZelPickListDelegate::TZelPickListDelegate(std::function<QStringList()> Items, bool Editable, int MaxLength,
                                           QObject *Parent)
    : QStyledItemDelegate(Parent)
    , FItems(std::move(Items))
    , FEditable(Editable)
    , FMaxLength(MaxLength)
{}

QWidget *TZelPickListDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &,
                                            const QModelIndex &Index) const
{
    if (FMaxLength > 0) {
        auto *edit = new QLineEdit(Parent);
        edit->setMaxLength(FMaxLength);
        if (FEllipsis) {
            QAction *more = edit->addAction(ZelImages().Image(imgCalculation), QLineEdit::TrailingPosition);
            more->setToolTip(QStringLiteral("..."));
            auto *self = const_cast<TZelPickListDelegate *>(this);
            // The click comes after this call has returned, when a plain index could be stale; the
            // persistent one follows its row and turns invalid when the row is removed.
            const QPersistentModelIndex cell(Index);
            QPointer<QAbstractItemModel> model(const_cast<QAbstractItemModel *>(Index.model()));
            connect(more, &QAction::triggered, self, [self, edit, cell, model] {
                // The box hands its text over and closes first; the dialog then works on the cell.
                emit self->commitData(edit);
                emit self->closeEditor(edit);
                // The zero timer fires from the event loop, after this click handler has returned;
                // with self as its context it is dropped if the delegate is destroyed.
                QTimer::singleShot(0, self, [self, cell, model] {
                    if (!model || !cell.isValid())
                        return;
                    // Read again from the model, so the dialog starts from the text just
                    // committed.
                    QString text = cell.data(Qt::EditRole).toString();
                    if (self->FEllipsis(text))
                        model->setData(cell, text.left(self->FMaxLength), Qt::EditRole);
                });
            });
        }
        return edit;
    }
    auto *combo = new QComboBox(Parent);
    combo->setEditable(FEditable);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (FItems)
        combo->addItems(FItems());
    if (FEditable)
        OfferCompletions(*combo);
    return combo;
}

void TZelPickListDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    const QString text = Index.data(Qt::EditRole).toString();
    if (auto *edit = qobject_cast<QLineEdit *>(Editor)) {
        edit->setText(text);
        return;
    }
    auto *combo = static_cast<QComboBox *>(Editor);
    // A box the user types into shows the text as it is stored; one that only picks shows the entry
    // the text names.
    if (FEditable) {
        combo->setEditText(text);
        return;
    }
    // MatchFixedString ignores letter case: a stored "date" selects the entry "DATE", and a commit
    // then writes the entry's spelling.
    const int found = combo->findText(text, Qt::MatchFixedString);
    if (found >= 0)
        combo->setCurrentIndex(found);
}

void TZelPickListDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model,
                                        const QModelIndex &Index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(Editor))
        Model->setData(Index, edit->text(), Qt::EditRole);
    else
        Model->setData(Index, static_cast<QComboBox *>(Editor)->currentText(), Qt::EditRole);
}

} // namespace ferrolin
