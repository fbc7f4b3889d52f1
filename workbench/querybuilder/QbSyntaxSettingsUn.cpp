/*
 * Shows a syntax provider in a list and a version control, and reads the user's choice back as a
 * new provider. Show sets the controls with fLoadingUI raised, so filling them does not report a
 * change. After Changed, the owner calls Chosen with its current provider and gets the one the
 * controls describe. The version controls share a stacked widget, and VersionControl decides which
 * one belongs to a kind for both directions.
 */
#include "workbench/querybuilder/QbSyntaxSettingsUn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace ferrolin {

TQbSyntaxSettings::TQbSyntaxSettings(QWidget *Parent)
    : QWidget(Parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("SQL Syntax Provider:"), this));
    cbSyntaxProvider = new QComboBox(this);
    cbSyntaxProvider->setObjectName(QStringLiteral("cbSyntaxProvider"));
    cbSyntaxProvider->addItems(SyntaxProviderCaptions());
    layout->addWidget(cbSyntaxProvider);

    pnVersion = new QWidget(this);
    pnVersion->setObjectName(QStringLiteral("pnVersion"));
    auto *panel = new QHBoxLayout(pnVersion);
    panel->setContentsMargins(6, 0, 0, 0);
    panel->addWidget(new QLabel(QStringLiteral("Server Version:"), pnVersion));
    FVersions = new QStackedWidget(pnVersion);
    panel->addWidget(FVersions);
    layout->addWidget(pnVersion);
    // The items come from ServerVersionCaptions, so a list's current index is directly the
    // provider's Version.
    const auto versionList = [this](const char *Name, TQbSyntaxKind Kind) {
        auto *combo = new QComboBox(FVersions);
        combo->setObjectName(QLatin1String(Name));
        combo->addItems(ServerVersionCaptions(Kind));
        FVersions->addWidget(combo);
        // Connected after the items are added, because filling an empty combo box already changes
        // its current index.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!fLoadingUI)
                emit Changed();
        });
        return combo;
    };
    cbMSVersion = versionList("cbMSVersion", skSqlServer);
    cbAccessVersion = versionList("cbAccessVersion", skAccess);
    cbOracleVersion = versionList("cbOracleVersion", skOracle);
    edMyVersion = new QLineEdit(QStringLiteral("4.1.0"), FVersions);
    edMyVersion->setObjectName(QStringLiteral("edMyVersion"));
    // As wide as the version lists, not the bar.
    edMyVersion->setMaximumWidth(cbMSVersion->sizeHint().width());
    FVersions->addWidget(edMyVersion);
    // Reports when editing ends rather than at each key, so a half-typed version such as "5." is
    // not taken up on the way.
    connect(edMyVersion, &QLineEdit::editingFinished, this, [this] {
        if (!fLoadingUI)
            emit Changed();
    });
    cbFirebirdVersion = versionList("cbFirebirdVersion", skFirebird);
    cbInformixVersion = versionList("cbInformixVersion", skInformix);
    cbSybaseVersion = versionList("cbSybaseVersion", skSybase);
    FVersions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cbSyntaxProvider, &QComboBox::currentIndexChanged, this, [this] {
        if (!fLoadingUI)
            emit Changed();
    });
    // Must come after all the controls exist, as it sets them. The default provider is Universal,
    // so the version panel starts hidden.
    Show(TQbSyntaxProvider());
}

QWidget *TQbSyntaxSettings::VersionControl(TQbSyntaxKind Kind) const
{
    switch (Kind) {
    case skSqlServer:
        return cbMSVersion;
    case skAccess:
        return cbAccessVersion;
    case skOracle:
        return cbOracleVersion;
    case skMySql:
        return edMyVersion;
    case skFirebird:
        return cbFirebirdVersion;
    case skInformix:
        return cbInformixVersion;
    case skSybase:
        return cbSybaseVersion;
    default:
        return nullptr;
    }
}

void TQbSyntaxSettings::Show(const TQbSyntaxProvider &Provider)
{
    // Setting an index below emits currentIndexChanged at once; the flag keeps those signals from
    // going out as Changed.
    fLoadingUI = true;
    cbSyntaxProvider->setCurrentIndex(Provider.Kind);
    QWidget *control = VersionControl(Provider.Kind);
    pnVersion->setVisible(control != nullptr);
    if (control) {
        FVersions->setCurrentWidget(control);
        // Every version control but MySQL's text field is a combo box, so a failed cast means the
        // text field.
        if (auto *combo = qobject_cast<QComboBox *>(control))
            combo->setCurrentIndex(Provider.Version);
        else
            edMyVersion->setText(Provider.MySqlVersion);
    }
    fLoadingUI = false;
}

TQbSyntaxProvider TQbSyntaxSettings::Chosen(const TQbSyntaxProvider &Current) const
{
    const int index = cbSyntaxProvider->currentIndex();
    const auto kind = TQbSyntaxKind(index >= 0 && index < SyntaxKindCount ? index : skUniversal);
    TQbSyntaxProvider p = Current;
    // With the kind unchanged, Current is kept along with what the controls do not show. A version
    // of one kind means nothing in another, so a changed kind starts from a fresh provider and
    // takes over only the detected dialect.
    if (p.Kind != kind) {
        p = TQbSyntaxProvider();
        p.Kind = kind;
        p.Detected = Current.Detected;
    }
    QWidget *control = VersionControl(kind);
    // Universal read from the controls has detection on, even where Current was Universal without
    // it.
    if (kind == skUniversal)
        p.ServerDetection = true;
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        p.SetVersion(combo->currentIndex());
    else if (control == edMyVersion)
        p.SetMySqlVersion(edMyVersion->text());
    return p;
}

} // namespace ferrolin
