#pragma once

// The tool bar and the status bar of the print previews, which each preview drives.

#include "ui/DefPreviewFrmUn.h"

class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ferrolin {

struct TDefPreviewFrm::TUi
{
    // Where a descendant puts its preview, between tool bar and status bar.
    QVBoxLayout *Body = nullptr;

    // The tool bar and the status bar, which each preview drives.
    QWidget *adp = nullptr;
    QToolBar *tb = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbSavePdf = nullptr;
    QToolButton *tbPrinterSetupDialog = nullptr;
    QToolButton *tbScale = nullptr;
    QToolButton *tbPrevPage = nullptr;
    QToolButton *tbNextPage = nullptr;
    QToolButton *tbStop = nullptr;
    QToolButton *tbClose = nullptr;
    QMenu *pmnScale = nullptr;
    QActionGroup *ScaleItems = nullptr;
    QStatusBar *sp = nullptr;
    QLabel *spPage = nullptr;
    QLabel *spSecond = nullptr;
};

} // namespace ferrolin
