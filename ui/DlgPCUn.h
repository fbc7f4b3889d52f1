#pragma once

// A base dialog whose client area is a page control with one page.

#include "ui/DgUn.h"

class QTabWidget;

namespace ferrolin {

class TDlgPCFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TDlgPCFrm(QWidget *Parent = nullptr);

protected:
    // The pages, for descendants to fill.
    QTabWidget *PageControl1 = nullptr;
    QWidget *TS1 = nullptr;
};

} // namespace ferrolin
