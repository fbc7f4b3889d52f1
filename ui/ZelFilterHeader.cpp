#include "ui/ZelFilterHeader.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace ferrolin {

TZelFilterHeader::TZelFilterHeader(QTableView &Grid)
    : QHeaderView(Qt::Horizontal, &Grid)
    , FGrid(Grid)
{
    setSectionsClickable(true);
    setHighlightSections(true);
    setAutoFillBackground(true);
    // The boxes first, so that the grid lays its titles out with the filter row's height.
    MakeBoxes();
    Grid.setHorizontalHeader(this);
    connect(this, &QHeaderView::sectionResized, this, &TZelFilterHeader::PlaceBoxes);
    connect(this, &QHeaderView::sectionMoved, this, &TZelFilterHeader::PlaceBoxes);
    connect(Grid.horizontalScrollBar(), &QScrollBar::valueChanged, this, &TZelFilterHeader::PlaceBoxes);
    if (QAbstractItemModel *model = Grid.model()) {
        // New, changed and re-sorted rows are filtered as they come.
        connect(model, &QAbstractItemModel::rowsInserted, this, &TZelFilterHeader::ApplyFilters);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TZelFilterHeader::ApplyFilters);
        connect(model, &QAbstractItemModel::dataChanged, this, &TZelFilterHeader::ApplyFilters);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TZelFilterHeader::ApplyFilters);
        connect(model, &QAbstractItemModel::modelReset, this, &TZelFilterHeader::ApplyFilters);
    }
}

QLineEdit *TZelFilterHeader::FilterBox(int Column) const
{
    return Column >= 0 && Column < int(FBoxes.size()) ? FBoxes[size_t(Column)] : nullptr;
}

void TZelFilterHeader::MakeBoxes()
{
    const int columns = FGrid.model() ? FGrid.model()->columnCount() : 0;
    for (int c = int(FBoxes.size()); c < columns; ++c) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("filter%1").arg(c));
        box->setPlaceholderText(QStringLiteral("Filter"));
        box->setClearButtonEnabled(true);
        box->setFrame(false);
        // A frameless box paints no background of its own.
        box->setAutoFillBackground(true);
        connect(box, &QLineEdit::textChanged, this, [this] {
            ApplyFilters();
            emit FiltersChanged();
        });
        // Part of the grid's titles, as in a data grid: reached by the mouse, not by Tab.
        box->setFocusPolicy(Qt::ClickFocus);
        FBoxes.push_back(box);
    }
}

QSize TZelFilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (!FBoxes.empty())
        size.setHeight(size.height() + FBoxes.front()->sizeHint().height());
    return size;
}

void TZelFilterHeader::updateGeometries()
{
    // The titles keep their own height; the filter row takes the strip under them.
    const int row = FBoxes.empty() ? 0 : FBoxes.front()->sizeHint().height();
    setViewportMargins(0, 0, 0, row);
    QHeaderView::updateGeometries();
    PlaceBoxes();
}

void TZelFilterHeader::PlaceBoxes()
{
    MakeBoxes();
    const int row = FBoxes.empty() ? 0 : FBoxes.front()->sizeHint().height();
    for (size_t c = 0; c < FBoxes.size(); ++c) {
        QLineEdit *box = FBoxes[c];
        if (isSectionHidden(int(c))) {
            box->hide();
            continue;
        }
        box->setGeometry(sectionViewportPosition(int(c)), height() - row, sectionSize(int(c)) - 1, row);
        box->show();
    }
}

void TZelFilterHeader::ApplyFilters()
{
    QAbstractItemModel *model = FGrid.model();
    if (!model)
        return;
    for (int r = 0; r < model->rowCount(); ++r) {
        bool passes = true;
        for (size_t c = 0; passes && c < FBoxes.size(); ++c) {
            const QString filter = FBoxes[c]->text();
            passes = filter.isEmpty() ||
                     model->index(r, int(c)).data().toString().contains(filter, Qt::CaseInsensitive);
        }
        FGrid.setRowHidden(r, !passes);
    }
}

} // namespace ferrolin
