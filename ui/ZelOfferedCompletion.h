#pragma once

// An editable combo box whose list offers the entries that begin with what is typed, in a list under
// the box: what the user typed stays as typed, letter case included, unless an entry is chosen.
// (Qt's own completion fills the box with the first such entry, which leaving the box then keeps.)

class QComboBox;

namespace ferrolin {

void OfferCompletions(QComboBox &Box);

} // namespace ferrolin
