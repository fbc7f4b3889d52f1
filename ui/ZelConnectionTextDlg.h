#pragma once

// A connection text of "Key=Value" attributes (the OLE DB connection strings that our ADO stand-in
// reads) edited as a grid of names and values. The known attributes are offered as rows; the
// password is shown masked.

#include "ui/DgUn.h"

#include <QList>
#include <QPair>
#include <QString>

class QTableWidget;

namespace ferrolin {

using TConnectionTextAttributes = QList<QPair<QString, QString>>;

// The attributes of a connection text, names as written.
TConnectionTextAttributes SplitConnectionText(const QString &Text);
// The text of Attributes: attributes without a value are left out; a value holding ";" or a quote, or
// with blanks at either end, is written in double quotes with its double quotes doubled.
QString JoinConnectionText(const TConnectionTextAttributes &Attributes);

class TZelConnectionTextDlg : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TZelConnectionTextDlg(QWidget *Parent = nullptr);

    void SetText(const QString &Value);
    QString Text() const;

    QTableWidget *gAttributes = nullptr;
};

// Shows the grid over Text; true (Text replaced) when the user confirmed it.
bool EditConnectionText(QWidget *Parent, QString &Text);

} // namespace ferrolin
