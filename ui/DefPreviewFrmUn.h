#pragma once

// The common frame of the print previews: a tool bar with print, set-up, scale, page, stop and close
// buttons, the scale menu, and a status bar whose first panel shows the page. Without an installed
// printer Print is disabled and "Save as PDF" takes its place.

#include <QDialog>

class QActionGroup;
class QLabel;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace ferrolin {

class TDefPreviewFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TDefPreviewFrm(QWidget *Parent = nullptr);

    bool UseLargeIcons() const { return FUseLargeIcons; }
    void SetUseLargeIcons(bool Value);

    // The scale item with the tag Tag; null when there is none.
    QAction *ScaleItem(int Tag) const;

protected:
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

private:
    QToolButton *AddButton(const QString &Caption, const QString &Hint, int Image, int Width);

    bool FUseLargeIcons = false;
};

// A printer is installed on this computer.
bool PrinterInstalled();
// Where a print goes: the print dialog, or a PDF file when no printer is installed. False when
// cancelled.
bool ChoosePrintTarget(QPrinter &Printer);
// Asks for a PDF file and directs Printer to it; false when cancelled.
bool ChoosePdfFile(QPrinter &Printer);

} // namespace ferrolin
