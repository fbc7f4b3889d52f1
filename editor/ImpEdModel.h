#pragma once

// The package editor's state without its widgets: the reader and writer configurations, the run
// settings, the source fields with the data grid's column widths, the mapping table, the SQL editors
// and the package text view. The editor's windows bind to it; everything that needs a target, a
// source or a dialog goes through the hooks below, which a host sets.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ferrolin {

// One row of the mapping table. The policy columns hold display texts ("Mapped To", "Set To Null"),
// which the package stores as they stand.
struct TMappingRow
{
    qint32 No = 0;
    QString Field;
    qint32 Length = 0;
    QString MappingType;
    QString MappedTo;
    QString Expression;
    QString DateFormat;
    QString Default;
    QString IfNull;
    QString IfError;
    bool Key = false;
    QString Notes;
    bool PK = false;
    bool Mandatory = false;
    QString DataType;
    qint32 Scale = 0;
    QString DBDefault;
    QString Comments;
    // The target has no field of this name: the row keeps the mapping the package holds for it
    // (shown, not run), until the field is back or the user drops it.
    bool Missing = false;

    bool operator==(const TMappingRow &) const = default;
};

class TImpEdModel
{
public:
    // Width of a data grid column that has not been sized.
    static constexpr int DefaultColWidth = 64;
    // The data grid of a new package: the row numbers and four data columns.
    static constexpr int NewColWidths[] = {30, 64, 64, 67, 76};

    // A new package: a delimited text source (comma, double quote, lines ended by CR LF or LF) in
    // four columns, so that a file picked for it shows its lines; an ODBC target.
    TImpEdModel();

    TWriterConnection FWConnection;
    TReaderConnection FRConnection;
    QString FFilter;
    bool FAbortOnError = false;
    bool FWriteRejected = false;
    QString FRejectedDelimeter;
    QString FRejectedQualifier;
    TFieldMaps FSourceFields;
    TZELFieldDefs FieldDefs;
    // The host target's field names, TAB-separated, which describe a host-application target.
    QString ApplicationTargetFields;
    // When set, reading a package also takes its logon data (server, user, password and the like).
    bool FParseConnection = false;

    // The data grid's column widths in pixels: column 0 holds the row numbers, every further column
    // one source field.
    std::vector<int> ColWidths;
    // The mapping table; open once it has been filled from a target's field list.
    bool FieldsListOpen = false;
    std::vector<TMappingRow> FieldsList;
    qsizetype CurrentRow = -1;

    // The package text view and the SQL editors, as lines.
    QStringList Script;
    QStringList SqlBefore;
    QStringList SqlAfter;
    QString TemplateFileName;
    // The line break of the package file that was loaded; a new package uses CR LF.
    QString LineBreak;

    // Host hooks. OnGetTargetFields lists the target's fields for a writer configuration and raises
    // EZelError when the target cannot be reached (without it, the writer of a temporary import
    // engine lists them); OnTargetProperties opens the data writer dialog;
    // OnLoadBuf loads sample rows of the source (raising EZelError when it cannot be read);
    // OnShowError shows an error message (without it errors go to OnWriteToLog).
    TGetRConnection OnGetRConnection;
    TGetWConnection OnGetWConnection;
    std::function<TZELFieldDefs(const TWriterConnection &Connection)> OnGetTargetFields;
    std::function<void()> OnTargetProperties;
    std::function<void()> OnLoadBuf;
    std::function<void(const QString &Message)> OnShowError;
    TWriteToLog OnWriteToLog;

    // The reader configuration, after filling its gaps in place: an empty Delimiter or Quote becomes
    // one blank, a FirstField, Blocks or BlockLength of 0 becomes 1.
    TReaderConnection GetRConnection();
    TWriterConnection GetWConnection() const { return FWConnection; }
    void SetRConnection(const TReaderConnection &Value);
    void SetWConnection(const TWriterConnection &Value);

    // Replaces the source field list; raises EZelError for a name that cannot be stored in a package
    // (one holding a line break).
    void SetSourceFields(const TFieldMaps &Fields);
    // Gives an empty source field list one unnamed entry per field column of the data grid.
    void RefreshSourceFieldNames();
    QStringList SourceFieldNames() const;

    // Rebuilds the mapping table and FieldDefs from the target's fields, each field's mapping taken
    // from its block in the package text view. A block that maps a field the target does not have
    // becomes a Missing row after them, so a mistyped target loses no mapping. Does nothing for the
    // target kind dtNone; when the fields cannot be listed, the table stays as it was.
    void UpdateFieldsList();
    QStringList MissingFieldNames() const;
    void DropMissingFields();
    void LoadBuf();

    // The package text: written into the text view, read from it.
    void EncodeScript();
    void ParseScript();
    // A host hands a package text over.
    void SetScript(const QString &Text);
    // Opens a package file: one double quote is removed from each end, the path macro expanded.
    void OpenPackageFile(const QString &FileName);
    // Encodes the package and saves it (UTF-8 with a byte-order mark, the loaded file's line break);
    // a package that holds a secret is saved readable by its owner alone.
    void SavePackageFile(const QString &FileName);

    // Character positions of data grid column Column (from 1): 7 pixels per character after a margin
    // of 6 pixels, the columns lying end to end from position 1.
    qint32 GetColumnStartPos(int Column) const;
    qint32 GetColumnEndPos(int Column) const;

    // Reports an error to the user: OnShowError, else the log with the status "Error".
    void ShowError(const QString &Message) const;
    void LogWarning(const QString &Message, const QString &FieldName) const;
};

} // namespace ferrolin
