#pragma once

// The ODBC data-source dialog: the user's data sources, those of every user and the installed
// drivers, as the unixODBC driver manager keeps them in its files. Data sources are added, changed
// and removed here; OK writes the files that changed, Cancel leaves them as they were.

#include "odbc/ODBCUnDataSourceFiles.h"
#include "ui/DgUn.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace ferrolin {

class TConnectionAttributesGrid;

// One data source: its name, driver, description and further keywords.
class TOdbcDsnDlgFrm : public TDlgFrm
{
    Q_OBJECT

public:
    // Taken lists the names of the other data sources of the same file.
    TOdbcDsnDlgFrm(const QStringList &Drivers, const QStringList &Taken, QWidget *Parent = nullptr);

    void SetSection(const TOdbcIniSection &Value);
    TOdbcIniSection Section() const;

protected:
    void OKBtnClick() override;

private:
    QLineEdit *eName = nullptr;
    QComboBox *cbDriver = nullptr;
    QLineEdit *eDescription = nullptr;
    TConnectionAttributesGrid *Attributes = nullptr;

    QStringList FTaken;
};

class TOdbcAdminFrm : public TDlgFrm
{
    Q_OBJECT

public:
    explicit TOdbcAdminFrm(QWidget *Parent = nullptr);
    ~TOdbcAdminFrm() override;

protected:
    void OKBtnClick() override;

private:
    // One page of data sources over one file.
    struct TDsnPage;

    QWidget *BuildDsnPage(TDsnPage &Page, const QString &Hint);
    void FillDsnList(TDsnPage &Page);
    void FillDrivers();
    QString CurrentName(const TDsnPage &Page) const;
    void AddDataSource(TDsnPage &Page);
    void ConfigureDataSource(TDsnPage &Page);
    void RemoveDataSource(TDsnPage &Page);

    const std::unique_ptr<TDsnPage> UserPage;
    const std::unique_ptr<TDsnPage> SystemPage;
    QTreeWidget *lvDrivers = nullptr;
    QTabWidget *pc = nullptr;
    QStringList FDrivers;
};

// Shows the data-source dialog modally.
void ShowOdbcAdministrator(QWidget *Parent = nullptr);

} // namespace ferrolin
