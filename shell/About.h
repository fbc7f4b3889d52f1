#pragma once

// The About box: the program's description and version, with links to the maker's web site and mail
// address where they are set.

#include <QDialog>

class QLabel;

namespace ferrolin {

class TAboutFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutFrm(QWidget *Parent = nullptr);

private:
    QLabel *lDescription = nullptr;
    QLabel *lVersion = nullptr;
    QLabel *lWebSite = nullptr;
    QLabel *lMail = nullptr;
};

} // namespace ferrolin
