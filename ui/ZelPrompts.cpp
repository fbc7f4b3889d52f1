#include "ui/ZelPrompts.h"

#include "foundation/ZelException.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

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

void ShowNotAvailable(const QString &What)
{
    Prompts().ShowInformation(What + QStringLiteral(" is not part of this version of the program yet."));
}

void TDialogPrompts::ShowError(const QString &Message)
{
    QMessageBox::critical(Owner(), QApplication::applicationDisplayName(), Message);
}

void TDialogPrompts::ShowInformation(const QString &Message)
{
    QMessageBox::information(Owner(), QApplication::applicationDisplayName(), Message);
}

bool TDialogPrompts::InputText(const QString &Caption, const QString &Prompt, QString &Value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(Owner(), Caption, Prompt, QLineEdit::Normal, Value, &ok);
    if (ok)
        Value = answer;
    return ok;
}

QString TDialogPrompts::OpenFileName(const QString &Filter, const QString &Folder)
{
    return QFileDialog::getOpenFileName(Owner(), QString(), Folder, DialogFilter(Filter));
}

QString TDialogPrompts::SaveFileName(const QString &Filter, const QString &DefaultSuffix)
{
    QFileDialog dialog(Owner(), QString(), QString(), DialogFilter(Filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(DefaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString TDialogPrompts::DirectoryName(const QString &Folder)
{
    return QFileDialog::getExistingDirectory(Owner(), QString(), Folder);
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
