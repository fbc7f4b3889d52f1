/*
 * Lets the user make an ODBC connection string by picking an installed driver and filling in its
 * keywords. The driver list is read when the dialog is first shown, and a double click opens a
 * keyword grid for that driver. The grid's check callback connects with the text and leaves the
 * resulting string in a local variable, which goes into the memo once the grid is accepted.
 * ShowOdbcConnectionBuilder wraps it all in one modal call.
 */
#include "workbench/import/ODBCDlgUn.h"

#include "foundation/ZelException.h"
#include "odbc/ODBCUnBinding.h"
#include "odbc/ODBCUnStatements.h"
#include "ui/ZelPartNames.h"
#include "ui/ZelPrompts.h"
#include "workbench/import/ConnectionTextDlgUn.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ferrolin {

namespace {

// Keys of a driver's section that configure the driver manager, not a connection.
bool isDriverManagerKey(const QString &Key)
{
    static const QStringList keys{
        QStringLiteral("Driver"),    QStringLiteral("Driver64"),         QStringLiteral("Setup"),
        QStringLiteral("Setup64"),   QStringLiteral("Description"),      QStringLiteral("UsageCount"),
        QStringLiteral("FileUsage"), QStringLiteral("CPTimeout"),        QStringLiteral("CPTimeToLive"),
        QStringLiteral("CPReuse"),   QStringLiteral("DontDLClose"),      QStringLiteral("Threading"),
        QStringLiteral("APILevel"),  QStringLiteral("ConnectFunctions"), QStringLiteral("DriverODBCVer"),
        QStringLiteral("SQLLevel"),  QStringLiteral("FileExtns")};
    // Spaces and case are ignored, so " driver64 " counts as well.
    return keys.contains(Key.trimmed(), Qt::CaseInsensitive);
}

QString driverOf(const QString &ConnectionString)
{
    // The first DRIVER attribute wins. Without one the result is empty, which cannot match in
    // BuildForDriver, since that returns early on an empty name.
    for (const auto &[key, value] : OdbcConnectionAttributes(ConnectionString))
        if (key.compare(QLatin1String("DRIVER"), Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

} // namespace

TODBCDlgFrm::TODBCDlgFrm(QWidget *Parent)
    : TDlgFrm(Parent)
{
    setWindowTitle(QStringLiteral("ODBC Connection Builder"));
    auto *layout = new QVBoxLayout(Panel2);
    auto *driversLabel = new QLabel(QStringLiteral("Instaled ODBC Drivers:"), Panel2);
    lbDrivers = new QListWidget(Panel2);
    lbDrivers->setToolTip(QStringLiteral("Double click to create a connection string"));
    driversLabel->setBuddy(lbDrivers);
    auto *stringLabel = new QLabel(QStringLiteral("Connection String:"), Panel2);
    mConnectionString = new QPlainTextEdit(Panel2);
    mConnectionString->setFixedHeight(80);
    // Tab moves on to the OK button instead of typing a tab character into the string.
    mConnectionString->setTabChangesFocus(true);
    stringLabel->setBuddy(mConnectionString);
    layout->addWidget(driversLabel);
    layout->addWidget(lbDrivers, 1);
    layout->addWidget(stringLabel);
    layout->addWidget(mConnectionString);
    setTabOrder(lbDrivers, mConnectionString);
    setTabOrder(mConnectionString, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    resize(420, 400);
    connect(lbDrivers, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *Item) { BuildForDriver(Item->text()); });
    NameParts({{lbDrivers, "lbDrivers"}, {mConnectionString, "mConnectionString"}});
}

QString TODBCDlgFrm::ConnectionString() const
{
    return mConnectionString->toPlainText();
}

void TODBCDlgFrm::SetConnectionString(const QString &Value)
{
    mConnectionString->setPlainText(Value);
}

void TODBCDlgFrm::showEvent(QShowEvent *Event)
{
    TDlgFrm::showEvent(Event);
    if (!FFilled) {
        // Set before the fill, because the fill may open an error message, and another show event
        // must not start it again.
        FFilled = true;
        FillDrivers();
    }
}

void TODBCDlgFrm::FillDrivers()
{
    lbDrivers->clear();
    ShowingErrors([&] {
        QStringList drivers;
        QString error;
        const bool listed = OdbcListDrivers(drivers, error);
        lbDrivers->addItems(drivers);
        if (!listed)
            Prompts().ShowError(error);
    });
}

// The grid gets its fixed part, then any earlier text, then the keywords and the check, all before
// exec. A closing brace in the driver's name is doubled, so the name a}b gives DRIVER={a}}b}.
void TODBCDlgFrm::BuildForDriver(const QString &Driver)
{
    if (Driver.isEmpty())
        return;
    TConnectionTextDlgFrm grid(TConnectionTextDlgFrm::csOdbc, this);
    grid.setWindowTitle(Driver + QStringLiteral(" connection"));
    // The driver always in braces, as the driver manager shows driver names.
    grid.SetFixedPart(QStringLiteral("DRIVER={") + QString(Driver).replace(u'}', QStringLiteral("}}")) +
                      u'}');
    // A string already made for this driver is edited further; a new one starts from the usual
    // keywords and those the driver's own section names.
    const QString current = mConnectionString->toPlainText().trimmed();
    // A string for another driver is not carried over, and an accepted grid replaces it in the
    // memo.
    if (driverOf(current).compare(Driver, Qt::CaseInsensitive) == 0)
        grid.SetConnectionText(current);
    QStringList keys{QStringLiteral("DATABASE"), QStringLiteral("SERVER"), QStringLiteral("PORT"),
                     QStringLiteral("UID"), QStringLiteral("PWD")};
    // The error text of a failed listing is not shown, since the five keywords above are enough
    // for the grid to work with.
    ShowingErrors([&] {
        std::vector<TOdbcDriver> drivers;
        QString error;
        OdbcListDriversWithAttributes(drivers, error);
        for (const TOdbcDriver &d : drivers)
            if (d.Name == Driver)
                for (const auto &attribute : d.Attributes)
                    if (!isDriverManagerKey(attribute.first))
                        keys.append(attribute.first);
    });
    grid.AddKeywords(keys);
    // Captured by reference: the callback writes it while the grid runs, and it is read after exec
    // has returned.
    QString accepted;
    grid.OnCheck = [&accepted, &Driver](const QString &Text) {
        QString error;
        QString completed;
        bool connected = false;
        const bool ran =
            ShowingErrors([&] { connected = OdbcCompleteConnectionString(Text, completed, error); });
        // When ran is false, ShowingErrors has already dealt with a thrown error; what remains is
        // a refusal reported through error. That text may repeat the connection string, so
        // passwords are masked before it is shown.
        if (ran && !connected)
            Prompts().ShowError(MaskConnectionPasswords(error));
        // Some drivers complete a string that no longer names them ("DSN=;Database=..."): such a
        // string would not connect again, so the one that did is kept.
        accepted = driverOf(completed).compare(Driver, Qt::CaseInsensitive) == 0 ? completed : Text;
        // A failed check sets accepted too, which does no harm because it is used only once the
        // grid has been accepted.
        return connected;
    };
    if (grid.exec() == QDialog::Accepted)
        mConnectionString->setPlainText(accepted);
}

QString ShowOdbcConnectionBuilder(const QString &Text, QWidget *Parent)
{
    TODBCDlgFrm dialog(Parent);
    dialog.SetConnectionString(Text);
    if (dialog.exec() != QDialog::Accepted)
        return Text;
    // The test connection belongs to BuildForDriver, so text typed into the memo by hand comes
    // back as it stands.
    return dialog.ConnectionString();
}

} // namespace ferrolin
