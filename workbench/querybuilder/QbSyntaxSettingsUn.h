#pragma once

// The syntax controls of the query builder's bar: the list of syntaxes and, for a syntax with
// server versions, the version panel with that syntax's control in front (a list of versions, or
// MySQL's version text). Changing any of them reports Changed, but not while the controls show a
// provider.

#include "workbench/querybuilder/QbSyntaxProviderUn.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace ferrolin {

class TQbSyntaxSettings : public QWidget
{
    Q_OBJECT

public:
    explicit TQbSyntaxSettings(QWidget *Parent = nullptr);

    // The provider's entry in the list and its version in its control.
    void Show(const TQbSyntaxProvider &Provider);
    // Current as the controls choose: of the kind chosen (a new provider when the kind changed),
    // with the version of the kind's control.
    TQbSyntaxProvider Chosen(const TQbSyntaxProvider &Current) const;

signals:
    void Changed();

private:
    QComboBox *cbSyntaxProvider = nullptr;
    QWidget *pnVersion = nullptr;
    QComboBox *cbMSVersion = nullptr;
    QComboBox *cbAccessVersion = nullptr;
    QComboBox *cbOracleVersion = nullptr;
    QLineEdit *edMyVersion = nullptr;
    QComboBox *cbFirebirdVersion = nullptr;
    QComboBox *cbInformixVersion = nullptr;
    QComboBox *cbSybaseVersion = nullptr;

    // The version control of a kind; null for kinds without versions.
    QWidget *VersionControl(TQbSyntaxKind Kind) const;

    QStackedWidget *FVersions = nullptr;
    bool fLoadingUI = false;
};

} // namespace ferrolin
