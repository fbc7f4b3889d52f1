// The editor's "Transformation Log" page.

#include "editor/ImpEdLogPage.h"

#include "engine/ZelPackageRun.h"
#include "foundation/ZelException.h"
#include "foundation/ZelFileReader.h"
#include "foundation/ZelToolsFiles.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelCopyRows.h"
#include "ui/ZelCutTextDelegate.h"
#include "ui/ZelFileNameEdit.h"
#include "ui/ZelImages.h"
#include "ui/ZelPrinting.h"
#include "ui/ZelPrompts.h"
#include "ui/ZelShellOpen.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSaveFile>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ferrolin {

// QSaveFile writes to a temporary file and puts it in place of FileName only at commit, so a
// failed open or write leaves the old content as it was. A failure in any of the three steps
// raises EZelError.
void WriteEmptyText(const QString &FileName)
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xEF\xBB\xBF", 3) != 3 || !file.commit())
        throw EZelError(QStringLiteral("Cannot write file %1: %2").arg(FileName, file.errorString()));
}

TImpEdLogPage::TImpEdLogPage(QWidget *Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("tsLog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tbLog = new QToolBar(this);
    tbLog->setObjectName(QStringLiteral("tbLog"));
    tbLog->setIconSize(QSize(16, 16));
    const auto button = [tbLog](const char *Hint, int Image) {
        QAction *action = tbLog->addAction(ZelImages().Image(Image), QString::fromLatin1(Hint));
        action->setToolTip(QString::fromLatin1(Hint));
        return action;
    };
    // The log file is printed as text, from an editor that is never shown.
    const auto printLog = [this](bool Preview) {
        ShowingErrors([&] {
            const QString name = CleanLogFile();
            TTextEditorFrame smLog;
            smLog.LoadFromFile(name);
            if (Preview)
                ZelPrinting().PreviewSynEdit(smLog.Editor(), name);
            else
                ZelPrinting().PrintSynEdit(smLog.Editor(), name);
        });
    };
    connect(button("Print Log", imgPrint), &QAction::triggered, this, [printLog] { printLog(false); });
    // The action is kept in a variable because the toolbar and the list's context menu share it.
    QAction *preview = button("Print Preview", imgPrintPreview);
    connect(preview, &QAction::triggered, this, [printLog] { printLog(true); });
    QAction *clear = button("Clear Log", imgClear);
    connect(clear, &QAction::triggered, this, &TImpEdLogPage::ClearLog);
    connect(button("Edit Log File", imgEdit), &QAction::triggered, this, &TImpEdLogPage::EditLog);
    feLog = new TZelFileNameEdit(false, this);
    feLog->setObjectName(QStringLiteral("feLog"));
    feLog->setToolTip(QStringLiteral("Import Log"));
    tbLog->addWidget(feLog);
    layout->addWidget(tbLog);

    lvLog = new QTreeWidget(this);
    lvLog->setObjectName(QStringLiteral("lvLog"));
    lvLog->setColumnCount(4);
    lvLog->setHeaderLabels({QStringLiteral("Line No"), QStringLiteral("Type"), QStringLiteral("Time"),
                            QStringLiteral("Description")});
    lvLog->setRootIsDecorated(false);
    lvLog->setUniformRowHeights(true);
    lvLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvLog->header()->resizeSection(0, 60);
    lvLog->header()->resizeSection(1, 80);
    lvLog->header()->resizeSection(2, 115);
    lvLog->header()->resizeSection(3, 700);
    // A description cut at the column's width shows whole in its tooltip and in the copy.
    lvLog->setItemDelegate(new TZelCutTextDelegate(lvLog));
    lvLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvLog->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->addAction(AddCopyRowsAction(lvLog));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Print"));
    menu->addAction(preview);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear"), this, &TImpEdLogPage::ClearLog);
    // An item view reports the menu position in viewport coordinates, so the viewport does the
    // mapping to the screen, not the widget with its header.
    connect(lvLog, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &At) { menu->popup(lvLog->viewport()->mapToGlobal(At)); });
    layout->addWidget(lvLog, 1);
    // A name proposed while the log loads (the default for an empty box) must not load it again.
    connect(feLog, &TZelFileNameEdit::TextChanged, this, [this] {
        if (!FLogFileOpen)
            emit LogFileChanged();
    });
}

// A read may change the box: an empty one is filled with DefaultRunLogFile() first, and outside a
// load the handler connected to TextChanged passes such a change on as LogFileChanged.
QString TImpEdLogPage::LogFile()
{
    if (feLog->Text().isEmpty())
        feLog->SetText(DefaultRunLogFile());
    return feLog->Text();
}

void TImpEdLogPage::SetLogFile(const QString &Value)
{
    feLog->SetText(Value);
}

// It goes through LogFile, so an empty box resolves to the default here too. Loading, printing,
// clearing and editing all take the name from this method.
QString TImpEdLogPage::CleanLogFile()
{
    return CleanFileName(LogFile());
}

void TImpEdLogPage::ShowLog()
{
    // ClearLog and StopLoading set this flag even when no log is loading, and a request left over
    // from then would end this load before its first line.
    FStopReadingLogFile = false;
    // Set before CleanLogFile is called, because that call may fill an empty box and the
    // TextChanged handler stays quiet only while this flag is on.
    FLogFileOpen = true;
    lvLog->clear();
    const QString name = CleanLogFile();
    try {
        if (QFileInfo::exists(name)) {
            TzelFileReader reader(name, 1048576);
            // The encoding and the line terminator are set before StartReading, ahead of the first
            // line.
            reader.Encoding = ftUTF8;
            reader.SetLineTerminator(QStringLiteral("{CR}+{LF}"));
            reader.StartReading();
            QList<QTreeWidgetItem *> pending;
            int n = 0;
            while (!reader.Eof() && !FStopReadingLogFile) {
                ++n;
                QString line = reader.ReadLine();
                QString type;
                QString time;
                // A line is type, tab, time, tab, description. "Error\t12:30\tField A\tbad" gives
                // the type "Error", the time "12:30" and the description "Field A\tbad", later
                // tabs included. With one tab the time stays empty, and with none the whole line
                // is the description.
                qsizetype tab = line.indexOf(QLatin1Char('\t'));
                if (tab >= 0) {
                    type = line.left(tab);
                    line.remove(0, tab + 1);
                    tab = line.indexOf(QLatin1Char('\t'));
                    if (tab >= 0) {
                        time = line.left(tab);
                        line.remove(0, tab + 1);
                    }
                }
                auto *item = new QTreeWidgetItem({QString::number(n), type, time, line});
                item->setIcon(1, ZelImages().LogImage(TZelImages::LogImageIndex(type)));
                pending.append(item);
                // The page stays usable while a large log loads.
                if (n % 20 == 0) {
                    lvLog->addTopLevelItems(pending);
                    pending.clear();
                    // Commands run inside this call, while ShowLog is still on the stack. They can
                    // set the stop flag, which the loop tests before the next line, and ClearLog
                    // sees FLogFileOpen and leaves the list alone.
                    QCoreApplication::processEvents();
                }
            }
            // Adds the rows of the last, incomplete batch, also when the loop ended on a stop
            // request.
            lvLog->addTopLevelItems(pending);
        }
    } catch (const EZelError &) {
        // A log that cannot be read shows what was read of it.
    }
    // Reached after a read error as well, so that ClearLog and the file name box work again.
    FLogFileOpen = false;
}

// While a log loads this only asks the load to stop and tells the user to wait; the list and the
// file stay as they are, and the command has to be given again once loading has ended.
void TImpEdLogPage::ClearLog()
{
    FStopReadingLogFile = true;
    if (FLogFileOpen) {
        Prompts().ShowInformation(QStringLiteral("Please wait until log is loaded"));
        return;
    }
    lvLog->clear();
    ShowingErrors([&] { WriteEmptyText(CleanLogFile()); });
}

void TImpEdLogPage::EditLog()
{
    ShellOpen(CleanLogFile());
}

} // namespace ferrolin
