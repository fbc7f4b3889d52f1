#pragma once

// The shared image list: icons are referred to by their index everywhere, and an index means the
// same in every window; the images of log lines, connection dialog kinds and repository entries.

#include <QIcon>
#include <QList>
#include <QString>

class QAbstractItemModel;

namespace ferrolin {

// Indexes into the shared image list that the windows use by number.
enum TImageIndex : int
{
    imgOracle = 1,
    imgSqlServer = 2,
    imgOdbc = 3,
    imgScale = 174,
    imgPrint = 10,
    imgOpen = 11,
    imgSave = 12,
    imgSaveAs = 13,
    imgCut = 14,
    imgCopy = 15,
    imgPaste = 16,
    imgUndo = 17,
    imgRedo = 20,
    imgClear = 19,
    imgSearch = 18,
    imgSearchNext = 21,
    imgSearchPrevious = 22,
    imgReplace = 23,
    imgRun = 24,
    imgPrintPreview = 9,
    imgRefresh = 46,
    imgAddColumn = 28,
    imgDeleteColumn = 29,
    imgProperties = 27,
    imgCheck = 30,
    imgAutoMap = 31,
    imgFilter = 32,
    imgShowMapping = 33,
    imgClearMapping = 34,
    imgImport = 25,
    imgExcel = 36,
    imgHelp = 37,
    imgInformation = 38,
    imgEmail = 39,
    imgDbf = 4,
    imgFileSystem = 41,
    imgFolder = 42,
    imgExit = 43,
    imgAbout = 44,
    imgStop = 45,
    imgWeb = 26,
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
    // The query builder's pages and its result's commands.
    imgClone = 35,
    imgSearchInMenu = 40,
    imgQueryPage = 51,
    imgDataPage = 97,
    imgPost = 144,
    imgMru = 146,
    imgSearchPanel = 209,
    imgVerticalGrid = 228,
};

// The number of images of the shared list.
inline constexpr int ImageCount = 242;

class TZelImages
{
public:
    // The shared image list; an index the program gives no picture to is an empty icon.
    QIcon Image(int Index) const;
    // The log images: 0 information, 1 warning, 2 error.
    QIcon LogImage(int Index) const;
    // The images of the connection dialog's kinds, in its list order: Oracle, SQL Server, ODBC, MySQL,
    // PostgreSQL, InterBase/Firebird, OLE DB, SQLite, SQL Server CE, JDBC, BDE.
    QIcon ConnTypeImage(int Index) const;
    // The log image of a status text: "Information" 0, "Warning" 1, "Error" 2, anything else 0.
    static int LogImageIndex(const QString &Status);

private:
    // Loaded on first use.
    mutable QList<QIcon> FImages;
    mutable QList<QIcon> FLogImages;
};

// The one image list of the process.
TZelImages &ZelImages();

// The image of a connection repository entry's type code; 0 for a code without one.
int RepositoryImageIndex(qint64 Code);
// The image of row Row of a repository data set (columns named by their titles): by its FieldName
// value, and by "OBJECT_TYPE" where the data set has that field, else "CONNECTION_TYPE". EZelError
// when the field is missing or its value is no integer.
int GetFieldImageIndex(const QAbstractItemModel &DataSet, int Row, const QString &FieldName);
int GetRecordImageIndex(const QAbstractItemModel &DataSet, int Row);

} // namespace ferrolin
