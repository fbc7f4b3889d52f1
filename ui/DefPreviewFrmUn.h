#pragma once

// The common frame of the print previews: a tool bar with print, set-up, scale, page, stop and close
// buttons, the scale menu, and a status bar whose first panel shows the page. Without an installed
// printer Print is disabled and "Save as PDF" takes its place.

#include <QDialog>

#include <memory>

class QPrinter;
class QToolButton;

namespace ferrolin {

class TDefPreviewFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TDefPreviewFrm(QWidget *Parent = nullptr);
    ~TDefPreviewFrm() override;

    bool UseLargeIcons() const { return FUseLargeIcons; }
    void SetUseLargeIcons(bool Value);

    // The scale item with the tag Tag; null when there is none.
    QAction *ScaleItem(int Tag) const;

protected:
    // The tool bar, the status bar and the body of the preview (DefPreviewFrmUi.h), which each
    // preview drives.
    struct TUi;
    std::unique_ptr<TUi> Ui;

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
