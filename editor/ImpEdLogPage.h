#pragma once

// The editor's "Transformation Log" page: the run log's file name with its default, the log's lines
// in a list, and the print, clear and edit commands.

#include <QWidget>

class QTreeWidget;

namespace ferrolin {

class TZelFileNameEdit;

// An empty UTF-8 text, the byte-order mark alone: a cleared run log or rejected-records file.
void WriteEmptyText(const QString &FileName);

class TImpEdLogPage : public QWidget
{
    Q_OBJECT

public:
    explicit TImpEdLogPage(QWidget *Parent);

    // Reading proposes the default when the box is empty.
    QString LogFile();
    void SetLogFile(const QString &Value);
    QString CleanLogFile();

    // Loads the log into the list; the page stays usable while a large log loads.
    void ShowLog();
    void ClearLog();
    void EditLog();
    // The request that a loading log stop, and the sign that one loads.
    void StopLoading() { FStopReadingLogFile = true; }
    bool Loading() const { return FLogFileOpen; }

signals:
    // The user named another log file.
    void LogFileChanged();

private:
    QTreeWidget *lvLog = nullptr;
    TZelFileNameEdit *feLog = nullptr;
    bool FStopReadingLogFile = false;
    bool FLogFileOpen = false;
};

} // namespace ferrolin
