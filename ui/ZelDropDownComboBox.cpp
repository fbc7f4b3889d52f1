/*
 * Runs a callback, if one is set, before the list opens.
 */
#include "ui/ZelDropDownComboBox.h"

namespace ferrolin {

void TZelDropDownComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

} // namespace ferrolin
