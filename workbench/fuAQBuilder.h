#pragma once

// The query builder dialog: composes a SELECT statement for a connection and returns its text. On
// the "Query" page the connection's tables and views (with their columns) stand in a tree; the
// chosen tables are drawn with their joins (from the foreign keys where the catalogue has them, or
// drawn by the user), the column grid says what is shown, renamed, aggregated, filtered and sorted,
// and the SQL editor holds the statement, in step both ways: a statement the builder cannot take
// apart is kept as written ("sleep mode") until the user builds a new one. The "Data" page shows
// the statement's rows, read only. Names are quoted as the connection's dialect needs.

#include "ui/DgUn.h"
#include "workbench/QbSyntaxProviderUn.h"
#include "workbench/QueryMetadataUn.h"
#include "workbench/QueryModelUn.h"

#include <QMap>
#include <QPair>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ferrolin {

class TQbDiagram;
class TQbQueryTree;
class TQbSyntaxSettings;
class TQbUnionBar;
class TSqlJobRunner;
class TSqlResultModel;
class TTextEditorFrame;
class TZelGroupedGrid;

class TfmAQBuilder : public TDlgFrm
{
    Q_OBJECT

public:
    // ADialect: the dialect number of the syntax (SyntaxOfDialectNumber). Provider (not owned, may
    // be null) is connected here when it is not; the dialog works offline without a connection.
    TfmAQBuilder(int ADialect, TQueryMetadataProvider *Provider, QWidget *Parent = nullptr);
    // A dialect is no dialect number.
    TfmAQBuilder(TQuerySyntax, TQueryMetadataProvider *, QWidget * = nullptr) = delete;
    ~TfmAQBuilder() override;

    // The statement in the SQL editor, handed to the builder.
    void SetSql(const QString &Sql);
    QString Sql() const;
    // The editor's text goes to the builder (what leaving the editor does).
    void ApplySqlText();
    bool SleepMode() const { return FSleeping; }
    // The active union subquery.
    const TQbQuery &Query() const { return FQuery; }
    // Every union subquery, the active one as Query() has it.
    TQbUnionQuery Union() const;
    TQuerySyntax Dialect() const { return FSyntax.Dialect(); }
    const TQbSyntaxProvider &SyntaxProvider() const { return FSyntax; }
    // Every identifier in quotes (Excel), also in the options.
    void SetQuoteAll(bool Value);

    // The syntax of a dialect number, shown in the controls.
    void SelectSyntaxProvider(int ADialect);
    // The controls show the syntax provider in use.
    void ShowSyntaxProviderSettings();
    // The syntax provider follows the controls.
    void ApplySyntaxProviderSettings();

    // A new empty union subquery after the active one, made active.
    bool AddUnionSubquery();
    // A copy of the active union subquery, with its diagram's layout, made active.
    bool CopyUnionSubquery();
    void SetActiveSubquery(int Index);
    void RemoveSubquery(int Index);
    // The properties of the active union subquery.
    void ShowQueryProperties();
    void SetQueryTreeVisible(bool Value);

    // Adds a catalogue object as a table of the query, joined on the foreign keys it shares with the
    // tables there; false when the user keeps a statement the builder cannot show.
    bool AddObject(const QString &Schema, const QString &Name);
    // Adds "(SELECT * FROM object) SubQueryN" for the object selected in the tree.
    bool AddDerivedTable(const QString &Schema, const QString &Name);
    void RemoveTable(int Table);
    bool AddJoin(const TQbJoin &Join);
    // Adds a column to the output (or takes it out when it is there).
    void ToggleField(int Table, const QString &Column);
    // Replaces a grid row, as editing the grid does.
    void SetField(int Row, const TQbField &Field);

    // Online: the catalogue is read through the connection and the query runs; offline: only
    // the metadata read already.
    bool WorkOnline();
    void WorkOffline();
    bool Online() const;
    // Runs the statement onto the "Data" page unless it ran there unchanged already (Force: again).
    void RunQuery(bool Force = false);
    int RunCount() const { return FRunCount; }

    QTabWidget *pc = nullptr;
    TQbSyntaxSettings *SyntaxSettings = nullptr;
    QComboBox *cbSyntaxProvider = nullptr;
    QAction *tbQueryTree = nullptr;
    QAction *tbQueryProperties = nullptr;
    QAction *tbAddUnion = nullptr;
    QAction *tbCopyUnion = nullptr;
    TQbQueryTree *QueryTree = nullptr;
    TQbUnionBar *UnionBar = nullptr;
    QCheckBox *cbDistinct = nullptr;
    QAction *tbConnect = nullptr;
    QAction *tbAddObject = nullptr;
    QAction *tbAddDerived = nullptr;
    QAction *tbProperties = nullptr;
    QTreeWidget *tvMetadata = nullptr;
    TQbDiagram *Diagram = nullptr;
    QTableWidget *gJoins = nullptr;
    QTableWidget *gFields = nullptr;
    QLabel *lSleep = nullptr;
    TTextEditorFrame *editSQL = nullptr;
    QTableView *DBGridEh1 = nullptr;
    // The result grid grouped by the columns dragged onto its grouping panel.
    TZelGroupedGrid *DBGridEh1Groups = nullptr;
    TSqlResultModel *Result = nullptr;
    QLabel *lResult = nullptr;
    QAction *tbRefresh = nullptr;
    QAction *tbWidth = nullptr;
    QAction *tbVertical = nullptr;
    QTableView *VG = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void BuildQueryPage(QWidget *Page);
    void BuildDataPage(QWidget *Page);
    void FillTree();
    void ExpandObject(QTreeWidgetItem *Item);
    QStringList ColumnsOf(const QString &Schema, const QString &Name);
    // The user changes the graphical query: in sleep mode only when the statement may be replaced.
    bool MayChangeQuery();
    // The query changed: diagram, grids and (with Text) the statement follow.
    void QueryChanged(bool Grids = true, bool Text = true);
    void FillJoinsGrid();
    void FillFieldsGrid();
    void ReadFieldRow(int Row);
    void ReadJoinRow(int Row);
    void ShowSleep(const QString &Reason);
    void ShowProperties();
    void LoadOptions();
    // Universal with server detection: the dialect of the database the provider names.
    void DetectServer();
    TQbSqlForm Form() const { return FSyntax.Form(FQuoteAll); }
    // The active subquery and its diagram's layout go back to their places in the union.
    void StoreActiveSubquery();
    // Closes a result whose rows are still being read: the catalogue needs the connection.
    void ReleaseResult();
    QString RowsText() const;

    TQbSyntaxProvider FSyntax;
    TQueryMetadataProvider *fMetadataProvider;
    // The active union subquery, kept in FUnion by StoreActiveSubquery.
    TQbQuery FQuery;
    TQbUnionQuery FUnion;
    // The diagram's layout of each union subquery, as TQbDiagram::SaveLayout writes it.
    std::vector<QString> FLayouts{QString()};
    TSqlJobRunner *FRunner = nullptr;
    bool FSleeping = false;
    bool fSQLChanged = false;
    bool FUpdating = false;
    bool fOfflineModeReady = false;
    bool FOfflineShown = false;
    bool FQuoteAll = false;
    bool FJoinForeignKeys = true;
    QString FLastRun;
    int FRunCount = 0;
    QMap<QPair<QString, QString>, QStringList> FColumns;
    std::vector<TQbObject> FObjects;
};

// Opens the builder on Sql for the connection; the editor's text after OK, Sql after Cancel. A
// database that cannot be reached ends it with the provider's message, Sql returned.
QString BuildSqlWithQueryBuilder(const TReaderConnection &Connection, const QString &Sql,
                                 QWidget *Parent = nullptr);

} // namespace ferrolin
