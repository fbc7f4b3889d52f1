/*
 * Runs one import and shows it as it goes. Showing the window starts a one-shot timer, whose slot
 * calls ExecuteRun and continues only when the run is over. Meanwhile the engine calls back with
 * status figures and log messages, which go straight into the widgets, and has pending events
 * processed. Cancelling does not interrupt anything itself: it sets GStopFlag, which the progress
 * callback hands to the engine. FRunning and FFinished keep a later show from starting the run
 * again.
 */
#include "editor/zelProgrUn.h"

#include "engine/ZELImporter.h"
#include "ui/ZelCopyRows.h"
#include "ui/ZelCutTextDelegate.h"
#include "ui/ZelFormStorage.h"
#include "ui/ZelImages.h"
#include "ui/ZelPartNames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// The stop request of the run in progress; one run at a time uses it.
bool GStopFlag = false;

// The status lines' labels, with their uneven runs of blanks.
const char *const StatusLabels[TProgresFrm::StatusLines] = {
    "",
    "    Source:   ",
    "    Target:   ",
    "    ",
    "    Started:  ",
    "    Time:     ",
    "    Time Left:",
    "    Rec/Sec:  ",
    "    Records:  ",
    "    Inserted:  ",
    "    Deleted:  ",
    "    Updated:  ",
    "    Rejected:  ",
    "    Filtered:  ",
    "    Errors:   ",
};

} // namespace

TProgresFrm::TProgresFrm(QWidget *Parent)
    : QDialog(Parent)
    , FZELImp(std::make_unique<tZELImporter>())
{
    setObjectName(QStringLiteral("ProgresFrm"));
    setWindowTitle(QStringLiteral("Processing Data"));
    // These hints leave a title bar without a close button, so Cancel and Esc are the usual ways
    // out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The flag outlives each window: a request left by an earlier run would stop this one at its
    // first report. For the same reason no second window may be built during a run.
    GStopFlag = false;
    FZELImp->onProgress = [this](TStatusInfo &Value, bool &StopLoad) { ZELImpProgress(Value, StopLoad); };
    // The run holds up the event loop, so without this a click on Cancel would wait until the end.
    FZELImp->OnProcessMessages = [] { QCoreApplication::processEvents(); };

    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    LB = new QListWidget(this);
    LB->setSelectionMode(QAbstractItemView::NoSelection);
    LB->setFocusPolicy(Qt::NoFocus);
    QPalette cream = LB->palette();
    cream.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    LB->setPalette(cream);
    LB->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    LB->setFixedWidth(300);
    lists->addWidget(LB);
    PList = new QTreeWidget(this);
    PList->setColumnCount(3);
    PList->setHeaderLabels(
        {QStringLiteral("Line No"), QStringLiteral("Type"), QStringLiteral("Description")});
    PList->setRootIsDecorated(false);
    PList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PList->header()->resizeSection(0, 60);
    PList->header()->resizeSection(1, 60);
    PList->header()->resizeSection(2, 505);
    // A message cut at the column's width shows whole in its tooltip and in the copy.
    PList->setItemDelegate(new TZelCutTextDelegate(PList));
    PList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PList->setContextMenuPolicy(Qt::ActionsContextMenu);
    AddCopyRowsAction(PList);
    lists->addWidget(PList, 1);
    layout->addLayout(lists, 1);
    pb = new QProgressBar(this);
    pb->setTextVisible(false);
    layout->addWidget(pb);

    auto *bottom = new QHBoxLayout;
    cbClosed = new QCheckBox(QStringLiteral("Close once finished"), this);
    cbClosed->setObjectName(QStringLiteral("cbClosed"));
    cbClear = new QCheckBox(QStringLiteral("Clear log first"), this);
    cbClear->setObjectName(QStringLiteral("cbClear"));
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Otherwise Enter in the dialog could press Cancel.
    BtnCancel->setAutoDefault(false);
    bottom->addWidget(cbClosed);
    bottom->addWidget(cbClear);
    bottom->addStretch(1);
    bottom->addWidget(BtnCancel);
    layout->addLayout(bottom);
    connect(BtnCancel, &QPushButton::clicked, this, &TProgresFrm::BtnCancelClick);

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // Leaves a second for the window to be painted before the run occupies the event loop.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TProgresFrm::Timer1Timer);

    RegAuto = std::make_unique<TZelFormStorage>(this, QStringLiteral("Transformation Progress\\"));
    RegAuto->StoredValues = {QStringLiteral("cbClosed.Checked"), QStringLiteral("cbClear.Checked")};
    resize(1100, 380);
    // The blank rows must exist beforehand: SetStatusLine only changes rows, and ShowStatus knows
    // the first report by an empty row 1.
    SetStatusLines(QStringList(StatusLines, QString()));
    NameParts({{LB, "LB"}, {PList, "PList"}, {pb, "pb"}, {BtnCancel, "BtnCancel"}});
}

TProgresFrm::~TProgresFrm() = default;

bool TProgresFrm::ClearsLogFirst() const
{
    return cbClear->isChecked();
}

// The answer stays true after the run, until the next window is built.
bool TProgresFrm::Cancelled() const
{
    return GStopFlag;
}

void TProgresFrm::SetStatusLines(const QStringList &Lines)
{
    LB->clear();
    LB->addItems(Lines);
}

void TProgresFrm::SetStatusLine(int Line, const QString &Text)
{
    // The list may hold a single line, such as an error text; a row that does not exist is
    // skipped.
    if (QListWidgetItem *item = LB->item(Line))
        item->setText(Text);
}

void TProgresFrm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!FRunning && !FFinished)
        Timer1->start();
}

void TProgresFrm::Timer1Timer()
{
    // A direct call may come while the timer is pending; stopping it prevents a second run.
    Timer1->stop();
    FLogLineNo = 0;
    SetStatusLines(QStringList(StatusLines, QString()));
    PList->clear();
    FZELImp->onWriteToLog = [this](const TLogMessage &LogMessage) { WriteToLog(LogMessage); };
    FRunning = true;
    FResult = ExecuteRun(*FZELImp, FErrorText);
    FRunning = false;
    FFinished = true;
    RegAuto->Save();
    if (FResult != recSucceeded) {
        SetStatusLines({FErrorText});
        BtnCancel->setText(QStringLiteral("Close"));
        if (CloseWhenDone)
            accept();
        return;
    }
    // Whatever sets the flag also closes the window, so there are no closing figures to show.
    if (GStopFlag)
        return;
    ShowStatus(FZELImp->FinalStatus());
    const QString after = FZELImp->SqlAfter().join(QStringLiteral("\r\n")).trimmed();
    if (!after.isEmpty()) {
        SetStatusLines({after});
        QCoreApplication::processEvents();
    }
    BtnCancel->setText(QStringLiteral("Close"));
    if (cbClosed->isChecked() || CloseWhenDone)
        accept();
}

void TProgresFrm::ZELImpProgress(TStatusInfo &Value, bool &StopLoad)
{
    ShowStatus(Value);
    // The engine's ProgressTick passes this to the pipeline and makes the reader abort.
    StopLoad = GStopFlag;
}

void TProgresFrm::ShowStatus(const TStatusInfo &Value)
{
    LB->setUpdatesEnabled(false);
    const QString values[StatusLines] = {QString(),      Value.Source,   Value.Target,  Value.OperationType,
                                         Value.Started,  Value.Time,     Value.TimeL,   Value.RecSec,
                                         Value.Records,  Value.Inserted, Value.Deleted, Value.Updated,
                                         Value.Rejected, Value.Filtered, Value.Errors};
    // Source, target, operation and start are written once per run, at its first report.
    const bool first = LB->item(1) && LB->item(1)->text().isEmpty();
    // The first report fills rows 1 to 14, later ones 5 to 14, from the time on. Row 1 then holds
    // at least its label, so it no longer counts as empty. Labels and values are paired by index
    // and must keep the same order.
    for (int line = first ? 1 : 5; line < StatusLines; ++line)
        SetStatusLine(line, QString::fromLatin1(StatusLabels[line]) + values[line]);
    LB->setUpdatesEnabled(true);
    // QProgressBar takes int: a Max of 3000000000 is held at 2147483647 instead of overflowing. A
    // Max of 0 gives the range 0 to 0, which Qt shows as a busy bar.
    pb->setMaximum(int(std::clamp<qint64>(Value.Max, 0, INT_MAX)));
    pb->setValue(int(std::clamp<qint64>(Value.Position, 0, INT_MAX)));
}

void TProgresFrm::WriteToLog(const TLogMessage &LogMessage)
{
    // Numbering starts at 0, so with a limit of 101 the last row listed is number 100.
    if (FLogLineNo >= MaxListedMessages)
        return;
    auto *item = new QTreeWidgetItem(PList);
    item->setText(0, QString::number(FLogLineNo));
    item->setText(1, LogMessage.Status);
    item->setIcon(1, ZelImages().LogImage(TZelImages::LogImageIndex(LogMessage.Status)));
    item->setText(2, LogMessage.MessageText);
    PList->scrollToItem(item);
    ++FLogLineNo;
    QCoreApplication::processEvents();
}

// After the run this button reads "Close"; FRunning is false by then, so it only closes.
void TProgresFrm::BtnCancelClick()
{
    if (FRunning)
        GStopFlag = true;
    reject();
}

// The window is hidden while ExecuteRun may still be working, and Timer1Timer uses the members
// afterwards: the owner must keep the object until that has returned.
void TProgresFrm::reject()
{
    // Esc is Cancel too; a window whose run has not ended stops it at the next progress report.
    if (FRunning)
        GStopFlag = true;
    RegAuto->Save();
    QDialog::reject();
}

void TProgresFrm::closeEvent(QCloseEvent *Event)
{
    // QDialog::closeEvent calls reject only for a visible dialog, so the request is also made
    // here.
    if (FRunning)
        GStopFlag = true;
    QDialog::closeEvent(Event);
}

} // namespace ferrolin
