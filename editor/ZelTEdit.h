#pragma once

// The package editor as a host window places it: a panel holding the editor frame, with the small
// surface that the main window and a host use.

#include "foundation/ZelTypes.h"

#include <QStringList>
#include <QWidget>

namespace ferrolin {

class TImpEdFrm;
struct TRunOutcome;

class TZelTEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TZelTEdit(QWidget *Parent = nullptr);
    ~TZelTEdit() override;

    TImpEdFrm &Editor() { return *FImpEditor; }

    bool ParseConnection() const;
    void SetParseConnection(bool Value);
    bool ShowSaveToDB() const;
    void SetShowSaveToDB(bool Value);
    const TSaveToDbEvent &onSaveToDb() const;
    void SetOnSaveToDb(const TSaveToDbEvent &Value);
    bool UpdateTablesList() const;
    void SetUpdateTablesList(bool Value);
    TReaderConnection RConnection() const;
    void SetRConnection(const TReaderConnection &Value);
    // Stores the target kind alone, without what setting a whole writer configuration updates.
    TDataTargetType DataTargetType() const;
    void SetDataTargetType(TDataTargetType Value);
    QString LogFile() const;
    void SetLogFile(const QString &Value);
    // The package text of the editor's current state.
    QStringList Script() const;
    int Theme() const { return FTheme; }
    void SetTheme(int Value) { FTheme = Value; }

    void SetScript(const QString &Value);
    TRunOutcome ExecuteScript();
    void SaveToDb();
    void RefreshData();

private:
    TImpEdFrm *FImpEditor = nullptr;
    int FTheme = 0;
};

} // namespace ferrolin
