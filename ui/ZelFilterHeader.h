#pragma once

// Column titles with a filter row under them: one box per column, each keeping the rows whose cell
// in that column holds its text (case ignored); the rows that do not pass are hidden in the grid,
// which keeps its rows and their numbers. The boxes follow the columns as they are sized, moved
// and scrolled.

#include <QHeaderView>

#include <vector>

class QLineEdit;
class QTableView;

namespace ferrolin {

class TZelFilterHeader : public QHeaderView
{
    Q_OBJECT

public:
    // Becomes the grid's column titles.
    explicit TZelFilterHeader(QTableView &Grid);

    QLineEdit *FilterBox(int Column) const;
    // Hides the rows that do not pass the filters, shows the others.
    void ApplyFilters();

    QSize sizeHint() const override;

signals:
    void FiltersChanged();

protected:
    void updateGeometries() override;

private:
    void MakeBoxes();
    void PlaceBoxes();

    QTableView &FGrid;
    std::vector<QLineEdit *> FBoxes;
};

} // namespace ferrolin
