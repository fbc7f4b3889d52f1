#pragma once

// The query builder dialog: composes a SELECT statement for a connection and returns its text. On
// the "Query" page the connection's tables and views (with their columns) stand in a tree; the
// chosen tables are drawn with their joins (from the foreign keys where the catalogue has them, or
// drawn by the user), the column grid says what is shown, renamed, aggregated, filtered and sorted,
// and the SQL editor holds the statement, in step both ways: a statement the builder cannot take
// apart is kept as written ("sleep mode") until the user builds a new one. The "Data" page runs
// the statement each time it is shown and edits its rows. Names are quoted as the connection's
// dialect needs.

#include "ui/DgUn.h"
#include "workbench/querybuilder/QbMetadataContainer.h"
#include "workbench/querybuilder/QbSyntaxProviderUn.h"
#include "workbench/querybuilder/QueryModelUn.h"

#include <QMap>
#include <QPair>

#include <memory>

class QSplitter;
class QTreeWidgetItem;

namespace ferrolin {

class TQbDiagram;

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
    // Adds "(SELECT * FROM object) SubQuery" for the object selected in the tree, "(select *)
    // SubQuery" without one; a name taken gets a number (SubQuery2...).
    bool AddDerivedTable(const QString &Schema, const QString &Name);
    void RemoveTable(int Table);
    bool AddJoin(const TQbJoin &Join);
    // Adds a column to the output (or takes it out when it is there).
    void ToggleField(int Table, const QString &Column);
    // Replaces a grid row, as editing the grid does.
    void SetField(int Row, const TQbField &Field);

    // Online: the catalogue is read through the connection and the query runs; offline: only
    // the metadata read already.
    // The add-object window: the objects chosen there are added to the query.
    void ShowAddObjectWindow();
    // The metadata container editor; what is edited there is what the builder works from.
    void EditMetadata();
    const TQbMetadataContainer &Metadata() const { return FMetadata; }

    bool WorkOnline();
    void WorkOffline();
    bool Online() const;
    // Large: every tool-bar button 63 x 52 with its caption under the picture; else 24 x 24. Set
    // from the program's setting when the dialog is shown, also on the SQL editor's bar.
    bool UseLargeIcons() const { return FUseLargeIcons; }
    void SetUseLargeIcons(bool Value);

    // True runs the statement onto the "Data" page (online only), False closes its result.
    // Both end with the query-tree toggle following the tree.
    bool IsRun() const { return fRun; }
    void SetIsRun(bool Value);
    // The provider given at creation (not owned), or null.
    TQueryMetadataProvider *MetadataProvider() const { return fMetadataProvider; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

private:
    // The widgets, built in the .cpp.
    struct TUi;
    std::unique_ptr<TUi> Ui;

    void BuildQueryPage(QWidget *Page);
    // Online: the objects are read from the connection again.
    void ReadObjects();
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
    void RunQuery();

    TQbSyntaxProvider FSyntax;
    TQueryMetadataProvider *fMetadataProvider;
    // The active union subquery, kept in FUnion by StoreActiveSubquery.
    TQbQuery FQuery;
    TQbUnionQuery FUnion;
    // The diagram's layout of each union subquery, as TQbDiagram::SaveLayout writes it.
    std::vector<QString> FLayouts{QString()};
    bool FSleeping = false;
    bool fSQLChanged = false;
    bool FUpdating = false;
    bool fOfflineModeReady = false;
    bool FOfflineShown = false;
    bool FQuoteAll = false;
    bool FJoinForeignKeys = true;
    bool fRun = false;
    bool FUseLargeIcons = false;
    TQbMetadataContainer FMetadata;
    // Diagram, grids and SQL editor, one above the other; sized once, when first shown.
    QSplitter *FSqlSplitter = nullptr;
    bool FSqlSized = false;
};

// Opens the builder on Sql for the connection; the editor's text after OK, Sql after Cancel. A
// database that cannot be reached ends it with the provider's message, Sql returned.
QString BuildSqlWithQueryBuilder(const TReaderConnection &Connection, const QString &Sql,
                                 QWidget *Parent = nullptr);

} // namespace ferrolin
