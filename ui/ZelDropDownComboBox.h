#pragma once

// A combo box that tells when its list is about to drop down, so a list that is fetched from a
// server can be filled the first time the user opens it.

#include <QComboBox>

#include <functional>

namespace ferrolin {

class TZelDropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    // Runs before the list shows.
    std::function<void()> OnDropDown;

    void showPopup() override;
};

} // namespace ferrolin
