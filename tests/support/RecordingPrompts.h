#pragma once

// Prompts that record what the program would have shown and give prepared answers, so window tests
// never block on a dialog.

#include "ui/ZelPrompts.h"

#include <QPrinter>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <vector>

namespace ferrolin::test {

class RecordingPrompts : public TPrompts
{
public:
    RecordingPrompts() { SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(nullptr); }

    void ShowError(const QString &Message) override { Errors.append(Message); }
    void ShowInformation(const QString &Message) override { Informations.append(Message); }
    TSaveAnswer AskSaveChanges(const QString &Message) override
    {
        Questions.append(Message);
        if (SaveAnswers.empty())
            return saCancel;
        const TSaveAnswer answer = SaveAnswers.front();
        SaveAnswers.pop_front();
        return answer;
    }
    bool InputText(const QString &Caption, const QString &, QString &Value) override
    {
        Inputs.append(Caption);
        if (Answers.empty())
            return false;
        Value = Answers.front();
        Answers.pop_front();
        return true;
    }
    QString OpenFileName(const QString &, const QString &) override { return Take(); }
    QString SaveFileName(const QString &, const QString &) override { return Take(); }
    QString DirectoryName(const QString &) override { return Take(); }
    bool Confirm(const QString &Message, bool) override
    {
        Confirmations.append(Message);
        if (ConfirmAnswers.empty())
            return false;
        const bool answer = ConfirmAnswers.front();
        ConfirmAnswers.pop_front();
        return answer;
    }
    // The answer is the file name; the filter is the one whose patterns take it, as a user who
    // types a name with its extension would choose.
    bool ChooseSaveFile(TSaveFileChoice &Choice) override
    {
        SaveChoices.push_back(Choice);
        const QString answer = Take();
        if (answer.isEmpty())
            return false;
        Choice.FileName = answer;
        const int index = FilterIndexOf(Choice.Filter, answer);
        if (index >= 0)
            Choice.FilterIndex = index;
        return true;
    }
    // The answer is a PDF file the pages go to, as the print dialog's "Print to File" does.
    bool ChoosePrinter(QPrinter &Printer) override
    {
        ++PrintDialogs;
        const QString answer = Take();
        if (answer.isEmpty())
            return false;
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(answer);
        return true;
    }
    // Confirmed unless SetupCancels.
    bool SetupPrinter(QPrinter &) override
    {
        ++SetupDialogs;
        return !SetupCancels;
    }
    bool OpenUrl(const QUrl &Url) override
    {
        Opened.append(Url);
        return true;
    }
    void Beep() override { ++Beeps; }

    // Answers of the input boxes and file dialogs, in order; none left means Cancel.
    std::deque<QString> Answers;
    // Answers of the save questions, in order; none left means Cancel.
    std::deque<TSaveAnswer> SaveAnswers;
    QStringList Questions;
    QStringList Errors;
    QStringList Informations;
    QStringList Inputs;
    QList<QUrl> Opened;
    int Beeps = 0;
    // Answers of the confirmation boxes, in order; none left means No (or Cancel).
    std::deque<bool> ConfirmAnswers;
    QStringList Confirmations;
    std::vector<TSaveFileChoice> SaveChoices;
    int PrintDialogs = 0;
    int SetupDialogs = 0;
    bool SetupCancels = false;

private:
    QString Take()
    {
        if (Answers.empty())
            return QString();
        QString answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

} // namespace ferrolin::test
