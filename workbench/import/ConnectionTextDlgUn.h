#pragma once

// Connection texts edited as a grid of keywords and values: the ODBC driver-completion step of the
// connection builder, the OLE DB connection-string editor and the attributes of an ODBC data source.
// The grid writes the text itself, quoting each value for its kind, so a value holding ";", "}" or
// a quote stays one value. Passwords are shown as bullets.

#include "foundation/ZelToolsConnectionStrings.h"
#include "ui/DgUn.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ferrolin {

class TConnectionAttributesGrid : public QWidget
{
    Q_OBJECT

public:
    explicit TConnectionAttributesGrid(QWidget *Parent = nullptr);

    // The rows, in order; rows whose keyword is blank are left out.
    TConnectionAttributes Attributes() const;
    void SetAttributes(const TConnectionAttributes &Value);
    // Adds Key with an empty value unless a row of that keyword (case ignored) exists.
    void AddKeyword(const QString &Key);
    // The value of the row of Key (case ignored); empty when there is none.
    QString Value(const QString &Key) const;
    void SetValue(const QString &Key, const QString &Value);
    // A cell still being edited counts as typed.
    void FinishEditing();
    // Tab walks from Previous through the grid and its buttons on to Next.
    void PlaceInTabOrder(QWidget *Previous, QWidget *Next);

private:
    QTableWidget *Grid = nullptr;
    QPushButton *AddBtn = nullptr;
    QPushButton *RemoveBtn = nullptr;
};

// Whether Key names a password, whose value is never shown.
bool IsPasswordKeyword(const QString &Key);

class TConnectionTextDlgFrm : public TDlgFrm
{
    Q_OBJECT

public:
    enum TStyle
    {
        csOdbc,
        csOleDb
    };
    TConnectionTextDlgFrm(TStyle Style, QWidget *Parent = nullptr);

    // A fixed first part of the text, shown above the grid and not edited ("DRIVER={SQLite3}").
    void SetFixedPart(const QString &Value);
    // The grid from a connection text; the fixed part's keyword, when the text has it, is left out.
    void SetConnectionText(const QString &Value);
    // The fixed part and the grid's rows with a value as one connection text.
    QString ConnectionText() const;
    // Run on OK with the connection text; false keeps the dialog open (the check shows its message).
    std::function<bool(const QString &)> OnCheck;
    // Rows for Keys with empty values, each unless a row of its keyword is there already.
    void AddKeywords(const QStringList &Keys);

protected:
    void OKBtnClick() override;

private:
    QLabel *FixedLabel = nullptr;
    TConnectionAttributesGrid *Attributes = nullptr;

    TStyle FStyle;
    QString FFixedPart;
};

// The OLE DB connection-string editor: Text in a grid; the edited text on OK, Text on Cancel.
QString ShowOleDbConnectionEditor(const QString &Text, QWidget *Parent = nullptr);

} // namespace ferrolin
