#pragma once

// The user-interface module that every window shares, created once at start and living until the
// process ends: the image lists (icons are referred to by their index everywhere, and an index means
// the same in every window), the highlighters' settings and key-word lists, the completion lists, the
// SQL dialect per connection kind, the application theme, the search and replace commands of the text
// editors, and the image of a connection kind or repository entry.

#include "foundation/DbDialect.h"
#include "foundation/ZelTypes.h"
#include "ui/ZelPrompts.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <QPointer>

#include <memory>
#include <vector>

class QAbstractItemModel;
class QsciLexer;
class QsciScintilla;
class QObject;
class QTableView;

namespace ferrolin {

struct TGridView;
class TZelTextPrinter;
class TzelPreviewFormEh;

// Indexes into the shared image list that the windows use by number.
enum TImageIndex : int
{
    imgOracle = 1,
    imgSqlServer = 2,
    imgOdbc = 3,
    imgScale = 9,
    imgPrint = 10,
    imgOpen = 11,
    imgSave = 12,
    imgSaveAs = 13,
    imgCut = 14,
    imgCopy = 15,
    imgPaste = 16,
    imgUndo = 17,
    imgRedo = 18,
    imgClear = 19,
    imgSearch = 20,
    imgSearchNext = 21,
    imgSearchPrevious = 22,
    imgReplace = 23,
    imgRun = 24,
    imgPrintPreview = 25,
    imgRefresh = 26,
    imgAddColumn = 27,
    imgDeleteColumn = 28,
    imgProperties = 29,
    imgCheck = 30,
    imgAutoMap = 31,
    imgFilter = 32,
    imgShowMapping = 33,
    imgClearMapping = 34,
    imgImport = 35,
    imgExcel = 36,
    imgHelp = 37,
    imgInformation = 38,
    imgEmail = 39,
    imgDbf = 40,
    imgFileSystem = 41,
    imgFolder = 42,
    imgExit = 43,
    imgAbout = 44,
    imgStop = 45,
    imgWeb = 46,
    imgRepository = 47,
    imgAccess = 48,
    imgEdit = 49,
    imgLog = 52,
    imgStopOnError = 53,
    imgSqlBuilder = 55,
    imgCalculation = 56,
    imgVersionControl = 57,
    imgCheckIn = 58,
    imgRevert = 59,
    imgReadOnly = 61,
    imgSchedule = 62,
    imgXml = 119,
    imgNextPage = 121,
    imgPreviousPage = 122,
    imgPrinterSetup = 131,
    imgFunction = 135,
    imgText = 139,
    imgKeyword = 203,
    imgTable = 204,
    imgListItem = 227,
};

// The number of images of the shared list.
inline constexpr int ImageCount = 242;

// What an editor's completion list offers: the texts inserted and the items shown, entry for entry
// ("\image{N}" in front of an item names its picture), and the characters that open it.
struct TCompletionProposal
{
    QStringList InsertList;
    QStringList ItemList;
    QString TriggerChars;
};

// The search and replace settings that every text editor shares for the whole process.
struct TSearchSettings
{
    QString TextToFind;
    QString FindHistory;
    QString ReplacementText;
    QString ReplaceHistory;
    bool MatchCase = false;
    bool WholeWordsOnly = false;
    bool StartAtCaretOption = false;
    bool InSelectionOnly = false;
    bool SearchBackward = false;
    bool StartAtCaret = false;
};
TSearchSettings &SearchSettings();

// Appearance settings the windows read when they are created (not changed while the program runs).
inline constexpr bool LargeToolBarIcons = false;

class TdmTools
{
public:
    TdmTools();

    // The shared image list; an index the program gives no picture to is an empty icon.
    QIcon Image(int Index) const;
    // The log images: 0 information, 1 warning, 2 error.
    QIcon LogImage(int Index) const;
    // The images of the connection dialog's kinds, in its list order: Oracle, SQL Server, ODBC, MySQL,
    // PostgreSQL, InterBase/Firebird, OLE DB, SQLite, SQL Server CE, JDBC, BDE.
    QIcon ConnTypeImage(int Index) const;
    // The log image of a status text: "Information" 0, "Warning" 1, "Error" 2, anything else 0.
    static int LogImageIndex(const QString &Status);

    // The SQL highlighter's dialect, from a connection kind.
    void SetSQLDialect(const TReaderConnection &Connection);
    TSqlDialect SQLDialect() const { return FSqlDialect; }
    // The key-word lists of the current dialect joined with ",", then "," and the table names.
    QString GetSQLKeywords() const;
    QString GetSQLKeywordsWithImages() const;
    // The key words the SQL highlighter shows in its key-word colour, in its own notation.
    QString SqlHighlighterKeywords() const;
    QString SqlHighlighterFunctions() const;

    void AssignKeywords(TCompletionProposal &Scp) const;
    void AssignPascalKeywords(TCompletionProposal &Scp);
    void AssignPythonKeywords(TCompletionProposal &Scp);

    // The calculation language's catalogue, for its completion list and highlighter; set at start.
    void SetFunctionCatalog(const std::vector<TZelFunction> &Catalog);
    // The key words of the general highlighter of the calculation editors.
    const QStringList &GeneralKeywords() const { return FGeneralKeywords; }

    // The application theme: an ID from 0 to 13 selects a style; others keep the style. Then the
    // stylers follow the application style (aasChange) and the running program's menus, tool bars,
    // pagers and status bars are restyled.
    void SetTheme(int ThemeId);
    int ThemeID() const { return FThemeID; }
    const QString &ApplicationStyle() const { return FApplicationStyle; }
    void aasChange();
    // The style each styler shows: menus, pagers, panels (two), status bars, tool bars, tab sets.
    struct TStylers
    {
        QString Menu, Pager, Panel, Panel2, StatusBar, ToolBar, TabSet;
    };
    const TStylers &Stylers() const { return FStylers; }
    // The colours of the current style: tool-bar gradient, menu highlight and status bar.
    QColor BarColorTo() const { return FBarTo; }
    QColor HighlightColor() const { return FHighlight; }
    // The style sheet the program's widgets get for the current style.
    QString StyleSheet() const;
    // The colours of the panel style, for grid titles and gradients.
    QColor PanelColor() const { return FPanelColor; }

    bool BlackAndWhiteEditor() const { return FBlackAndWhiteEditor; }
    void SetBlackAndWhiteEditor(bool Value);
    // Colours of the highlighters' key words, numbers and comments.
    QColor KeywordColor() const;
    QColor NumberColor() const;
    QColor CommentColor() const;
    // Applies the colours to a highlighter of the program; it is coloured again whenever they change,
    // for as long as it lives.
    void ColorLexer(QsciLexer &Lexer);

    // Grid export: asks for a file and a format (the dialog keeps its last name and choice), writes
    // what the grid shows and offers to open the file.
    void ExportGrid(QTableView &Grid);
    void ExportGrid(const TGridView &Grid);

    // Grid tools. OptimizeGrid fits every column to its contents, none wider than half the grid.
    // SetMRUGrid gives every cell editor a completion list of its column's values, or takes it away.
    // DeleteGridSelection deletes the selected rows (or clears a selected block of cells), else the
    // current row, after asking; DuplicateRecord inserts a copy of the current row below it and
    // starts editing it, each value the model refuses left empty. Both work on any model that can
    // remove or insert rows; a model that cannot is left as it is.
    void OptimizeGrid(QTableView &Grid);
    void SetMRUGrid(bool Active, QTableView &Grid);
    void DeleteGridSelection(QTableView &Grid);
    void DuplicateRecord(QTableView &Grid);

    // Printing. A grid prints in landscape, with its title, after the print dialog (or, without a
    // printer, the choice of a PDF file); the text printer's orientation stays as it was. Its
    // preview opens beside the other windows and is freed when closed. A text prints with the
    // standard header and footer after the print dialog; its preview is modal.
    void PrintGrid(QTableView &Grid, const QString &Title);
    void PrintGrid(const TGridView &Grid, const QString &Title);
    void PrintPreviewGrid(QTableView &Grid, const QString &Title);
    void PrintPreviewGrid(const TGridView &Grid, const QString &Title, QWidget *Owner);
    void PrintSynEdit(QsciScintilla &Se, const QString &Title);
    void PreviewSynEdit(QsciScintilla &Se, const QString &Title);
    // The text printer, made on first use and kept with its settings for the process.
    TZelTextPrinter &SynEditPrint();
    // The header and footer of text prints.
    void SetPrintHeaderFooter();
    // The newest grid preview while it is open.
    TzelPreviewFormEh *CurrentGridPreview() const;
    // The Setup button of a grid preview (null: the newest): the printer set-up, then the pages again.
    void PreviewPrinterSetup(TzelPreviewFormEh *Form = nullptr);

private:
    void StylersChanged();
    void TakeStyleColors();
    void Recolor(QsciLexer &Lexer) const;

    TSqlDialect FSqlDialect = sdPostgreSql;
    bool FBlackAndWhiteEditor = false;
    int FThemeID = -1;
    QString FApplicationStyle;
    QColor FPanelColor;
    QColor FBarTo;
    QColor FHighlight;
    TStylers FStylers;
    std::vector<QPointer<QObject>> FLexers;
    std::vector<TZelFunction> FCatalog;
    QStringList FGeneralKeywords;
    mutable QList<QIcon> FImages;
    mutable QList<QIcon> FLogImages;
    TSaveFileChoice FExportChoice;
    std::shared_ptr<TZelTextPrinter> FSynEditPrint;
    QPointer<TzelPreviewFormEh> FCurrentGridPreview;
};

// The one module, created by the program's start before any window.
TdmTools &dmTools();

// The image of a connection kind (a source or target ordinal); Default for a kind without one.
int ConnectionImageIndex(int Kind, int Default);
// The image of a connection repository entry's type code; 0 for a code without one.
int RepositoryImageIndex(qint64 Code);
// The image of row Row of a repository data set (columns named by their titles): by its FieldName
// value, and by "OBJECT_TYPE" where the data set has that field, else "CONNECTION_TYPE". EZelError
// when the field is missing or its value is no integer.
int GetFieldImageIndex(const QAbstractItemModel &DataSet, int Row, const QString &FieldName);
int GetRecordImageIndex(const QAbstractItemModel &DataSet, int Row);

// The Find (Replace false) and Replace (Replace true) commands of a text editor, and the repeat of
// the remembered search (Find Next, Find Previous).
void ShowEditorSearchDialog(bool Replace, QsciScintilla &Editor);
void RunEditorSearch(bool Replace, bool Backwards, QsciScintilla &Editor);

} // namespace ferrolin
