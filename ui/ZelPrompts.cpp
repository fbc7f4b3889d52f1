#include "ui/ZelPrompts.h"

#include "foundation/ZelException.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStringList>
#include <QTreeView>

namespace ferrolin {

namespace {

TDialogPrompts &DialogPrompts()
{
    static TDialogPrompts prompts;
    return prompts;
}

TPrompts *GPrompts = nullptr;

QWidget *Owner()
{
    return QApplication::activeWindow();
}

// A file dialog of the program's own opens large enough to show its list's columns (name, size,
// type and date), within the screen; once a folder is read, the size, type and date columns
// take the width their values need and the names the rest.
void SizeFileDialog(QFileDialog &Dialog)
{
    Dialog.setViewMode(QFileDialog::Detail);
    QSize size = Dialog.sizeHint().expandedTo(QSize(860, 520));
    if (const QScreen *screen = (Owner() ? Owner()->screen() : QGuiApplication::primaryScreen()))
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    Dialog.resize(size);
    auto *list = Dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *files = list ? qobject_cast<QFileSystemModel *>(list->model()) : nullptr;
    if (!files)
        return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list] {
        QHeaderView *header = list->header();
        int others = 0;
        for (int column = 1; column < header->count(); ++column) {
            list->resizeColumnToContents(column);
            others += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        }
        header->resizeSection(0, std::max(list->viewport()->width() - others, 150));
    });
}

} // namespace

TPrompts &Prompts()
{
    return GPrompts ? *GPrompts : DialogPrompts();
}

void SetPrompts(TPrompts *Value)
{
    GPrompts = Value;
}

QString DialogFilter(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString text = parts.at(i).trimmed();
        // A caption that already names its patterns keeps them once.
        const qsizetype bracket = text.indexOf(QLatin1Char('['));
        if (bracket > 0)
            text = text.left(bracket).trimmed();
        const qsizetype paren = text.indexOf(QLatin1Char('('));
        if (paren > 0)
            text = text.left(paren).trimmed();
        filters.append(text + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The patterns of each filter of a "Text|*.ext|Other|*.*" filter.
QList<QStringList> FilterPatterns(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QList<QStringList> patterns;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        patterns.append(parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts));
    return patterns;
}

} // namespace

int FilterIndexOf(const QString &Filter, const QString &FileName)
{
    const QList<QStringList> filters = FilterPatterns(Filter);
    const QString name = QFileInfo(FileName).fileName();
    int any = -1;
    for (int i = 0; i < filters.size(); ++i)
        for (const QString &pattern : filters.at(i)) {
            if (pattern.trimmed() == QLatin1String("*.*")) {
                if (any < 0)
                    any = i;
            } else if (QDir::match(pattern.trimmed(), name)) {
                return i;
            }
        }
    return any;
}

QString FilterSuffix(const QString &Filter, int Index)
{
    const QList<QStringList> filters = FilterPatterns(Filter);
    if (Index < 0 || Index >= filters.size() || filters.at(Index).isEmpty())
        return QString();
    const QString pattern = filters.at(Index).constFirst().trimmed();
    if (!pattern.startsWith(QLatin1String("*.")) || pattern == QLatin1String("*.*"))
        return QString();
    return pattern.mid(2);
}

bool ShowingErrors(const std::function<void()> &Action)
{
    try {
        Action();
        return true;
    } catch (const EZelError &e) {
        Prompts().ShowError(e.message());
        return false;
    }
}

void TDialogPrompts::ShowError(const QString &Message)
{
    QMessageBox::critical(Owner(), QApplication::applicationDisplayName(), Message);
}

void TDialogPrompts::ShowInformation(const QString &Message)
{
    QMessageBox::information(Owner(), QApplication::applicationDisplayName(), Message);
}

TSaveAnswer TDialogPrompts::AskSaveChanges(const QString &Message)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), Message,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Owner());
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return saSave;
    case QMessageBox::Discard:
        return saDiscard;
    default:
        return saCancel;
    }
}

bool TDialogPrompts::InputText(const QString &Caption, const QString &Prompt, QString &Value)
{
    QInputDialog dialog(Owner());
    dialog.setWindowTitle(Caption);
    dialog.setLabelText(Prompt);
    dialog.setTextValue(Value);
    // The caption says what is asked (the prompt is often empty): the box is wide enough for the
    // window manager to show it whole, with the program's name it adds, beside its buttons. The
    // dialog's layout sets its least size from its fields, so the answer box carries the width.
    const QString title = Caption + QStringLiteral(" - ") + QGuiApplication::applicationDisplayName();
    if (auto *answer = dialog.findChild<QLineEdit *>())
        answer->setMinimumWidth(QFontMetrics(dialog.font()).horizontalAdvance(title) * 5 / 4 + 120);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Value = dialog.textValue();
    return true;
}

namespace {

QString ChosenFile(QFileDialog &Dialog)
{
    SizeFileDialog(Dialog);
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return QString();
    return Dialog.selectedFiles().constFirst();
}

} // namespace

QString TDialogPrompts::OpenFileName(const QString &Filter, const QString &Folder)
{
    QFileDialog dialog(Owner(), QString(), Folder, DialogFilter(Filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return ChosenFile(dialog);
}

QString TDialogPrompts::SaveFileName(const QString &Filter, const QString &DefaultSuffix)
{
    QFileDialog dialog(Owner(), QString(), QString(), DialogFilter(Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultSuffix);
    return ChosenFile(dialog);
}

QString TDialogPrompts::DirectoryName(const QString &Folder)
{
    QFileDialog dialog(Owner(), QString(), Folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return ChosenFile(dialog);
}

bool TDialogPrompts::Confirm(const QString &Message, bool OkCancel)
{
    const QMessageBox::StandardButtons buttons =
        OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Yes | QMessageBox::No;
    const QMessageBox::StandardButton yes = OkCancel ? QMessageBox::Ok : QMessageBox::Yes;
    return QMessageBox::question(Owner(), QApplication::applicationDisplayName(), Message, buttons, yes) ==
           yes;
}

bool TDialogPrompts::ChooseSaveFile(TSaveFileChoice &Choice)
{
    QFileDialog dialog(Owner(), QString(), Choice.FileName, DialogFilter(Choice.Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A remark under the file types needs the dialog's own widgets, not the desktop's. It goes on a
    // line of its own across the dialog: as the caption of the file types it took the width of
    // the folder list and the name box.
    if (!Choice.Note.isEmpty()) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *note = new QLabel(Choice.Note, &dialog);
            note->setObjectName(QStringLiteral("SaveNote"));
            note->setWordWrap(true);
            grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    const QStringList filters = dialog.nameFilters();
    if (Choice.FilterIndex >= 0 && Choice.FilterIndex < filters.size())
        dialog.selectNameFilter(filters.at(Choice.FilterIndex));
    const QString suffix = FilterSuffix(Choice.Filter, Choice.FilterIndex);
    dialog.setDefaultSuffix(suffix.isEmpty() ? Choice.DefaultSuffix : suffix);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &Selected) {
        const QString chosen = FilterSuffix(Choice.Filter, int(filters.indexOf(Selected)));
        dialog.setDefaultSuffix(chosen.isEmpty() ? Choice.DefaultSuffix : chosen);
    });
    SizeFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Choice.FileName = dialog.selectedFiles().constFirst();
    // A name typed with the extension of another file type asks for that type: "orders.xlsx"
    // typed while "Comma delimited" is chosen is a workbook, not a text named like one.
    const int typed = FilterIndexOf(Choice.Filter, Choice.FileName);
    Choice.FilterIndex = typed >= 0 && !FilterSuffix(Choice.Filter, typed).isEmpty()
                             ? typed
                             : int(filters.indexOf(dialog.selectedNameFilter()));
    return true;
}

bool TDialogPrompts::ChoosePrinter(QPrinter &Printer)
{
    QPrintDialog dialog(&Printer, Owner());
    return dialog.exec() == QDialog::Accepted;
}

bool TDialogPrompts::SetupPrinter(QPrinter &Printer)
{
    QPageSetupDialog dialog(&Printer, Owner());
    return dialog.exec() == QDialog::Accepted;
}

bool TDialogPrompts::OpenUrl(const QUrl &Url)
{
    return QDesktopServices::openUrl(Url);
}

void TDialogPrompts::Beep()
{
    QApplication::beep();
}

} // namespace ferrolin
