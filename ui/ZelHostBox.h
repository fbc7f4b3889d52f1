#pragma once

// The server box of a connection whose kind either lists names to choose from or has a host name
// typed: the editable combo box the dialog reads and writes, and in its place, where there is no
// list, a plain line box (a combo box with nothing to drop still shows its arrow). Both hold the
// same text, whichever of them is typed in or set.

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace ferrolin {

class TZelHostBox : public QWidget
{
    Q_OBJECT

public:
    // Takes Box into the row, as Combo.
    explicit TZelHostBox(QComboBox *Box, QWidget *Parent = nullptr);

    // The plain line box shows instead of the combo box.
    void SetPlain(bool Value);
    bool IsPlain() const;

private:
    // Named by the dialog that hands it in.
    QComboBox *Combo = nullptr;
    QLineEdit *Plain = nullptr;
};

} // namespace ferrolin
