#pragma once

// Prompts that record what the program would have shown and give prepared answers, so window tests
// never block on a dialog.

#include "ui/ZelPrompts.h"

#include <QStringList>
#include <QUrl>

#include <deque>

namespace ferrolin::test {

class RecordingPrompts : public TPrompts
{
public:
    RecordingPrompts() { SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(nullptr); }

    void ShowError(const QString &Message) override { Errors.append(Message); }
    void ShowInformation(const QString &Message) override { Informations.append(Message); }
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
    bool OpenUrl(const QUrl &Url) override
    {
        Opened.append(Url);
        return true;
    }
    void Beep() override { ++Beeps; }

    // Answers of the input boxes and file dialogs, in order; none left means Cancel.
    std::deque<QString> Answers;
    QStringList Errors;
    QStringList Informations;
    QStringList Inputs;
    QList<QUrl> Opened;
    int Beeps = 0;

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
