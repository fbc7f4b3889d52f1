#pragma once

// The package text: the line layout that the package editor writes and that both the editor and the
// import engine read. A package travels as a list of lines; on disk it is UTF-8 with a byte-order
// mark. Keys are recognised by the text before a line's first "=", without regard to letter case,
// so a value that happens to hold another key's text ("... WHERE PORT=1") is never taken for it.

#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace ferrolin {

// Section words, as written.
inline constexpr char PackageDatasource[] = "Datasource";
inline constexpr char PackageSourceFields[] = "SourceFields";
inline constexpr char PackageDataTarget[] = "DataTarget";
inline constexpr char PackageSqlBefore[] = "SqlBefore";
inline constexpr char PackageSqlAfter[] = "SqlAfter";

// ---------------------------------------------------------------------------------------------------
// Lines

// The form of a line used for matching: blanks around it removed, letters upper-cased.
QString PackageKeyCopy(const QString &Line);

// A key copy that is not empty and holds no "=" names a section.
bool IsPackageSectionLine(const QString &KeyCopy);

// The key of a key copy: the text before its first "=", empty when there is no "=".
QString PackageLineKey(const QString &KeyCopy);

// The value of a stored line: everything after its first "=", blanks included. Values are taken
// whole, however long: a reader that cut them would run a value other than the one the editor shows
// and saves.
QString PackageLineValue(const QString &Line);

// Numbers are read from the key copy. Both raise EZelError naming the line when the value is not a
// decimal number of the type's range.
qint32 PackageIntValue(const QString &KeyCopy);
quint32 PackageUIntValue(const QString &KeyCopy);

// An enumeration stored by ordinal; raises EZelError naming the line when out of range.
template<typename E>
E PackageOrdinalValue(const QString &KeyCopy);

// A flag line: sets Value from "TRUE" or "FALSE" after the "=" of the key copy and returns true; any
// other value leaves Value as it is and returns false. With Exact the value must be the whole rest of
// the key copy, otherwise it need only begin with the word.
bool ReadPackageFlag(const QString &KeyCopy, bool Exact, bool &Value);

// Line breaks: a package text is split at CR LF, LF or CR; a break at the very end starts no further
// line. Multi-line values (the select statement, the filter) are written one line per line.
QStringList SplitPackageLines(const QString &Text);
// The first line break of Text; CR LF when it has none.
QString PackageLineBreakOf(const QString &Text);
// The select statement read back from its lines: each followed by CR LF; no lines give "".
QString JoinPackageSelectStatement(const QStringList &Lines);
// The filter read back from its lines: joined by CR LF, so one line gives that line unchanged.
QString JoinPackageFilter(const QStringList &Lines);

// ---------------------------------------------------------------------------------------------------
// Keywords of the source, target and transformation kinds

// The "DataSourceType=" keyword of a kind; "TEXT" for the kinds without one of their own.
QString SourceTypeKeyword(TDataSourceType Value);
// The kind named by a "DataSourceType=" key copy; false (Value unchanged) for an unknown keyword: a
// package naming a kind this program does not know keeps the kind it had, as such packages always did.
bool ReadSourceTypeKeyword(const QString &KeyCopy, TDataSourceType &Value);

// The "DataTargetType=" keyword of a kind; "UNKNOWN" for the kinds without one.
QString TargetTypeKeyword(TDataTargetType Value);
// The kind named by a "DataTargetType=" key copy; "UNKNOWN" gives dtNone when UnknownIsNone, and
// otherwise, like any unknown keyword, returns false with Value unchanged.
bool ReadTargetTypeKeyword(const QString &KeyCopy, bool UnknownIsNone, TDataTargetType &Value);

QString TransformationKeyword(TTransformationType Value);
bool ReadTransformationKeyword(const QString &KeyCopy, TTransformationType &Value);

// ---------------------------------------------------------------------------------------------------
// Source-field lines: ":" name "=[" start "," end "]"

QString PackageSourceFieldLine(const QString &Name, qint32 StartPos, qint32 EndPos);
// Reads a source-field line. The positions are taken from the end of the line, so a name holding "=",
// "[" or "," comes back whole; the name keeps its letter case. Raises EZelError for a malformed line.
void ReadPackageSourceFieldLine(const QString &Line, QString &Name, qint32 &StartPos, qint32 &EndPos);

// ---------------------------------------------------------------------------------------------------
// Field blocks: one per mapping row, ten lines at fixed offsets from the "Field=" line

struct TPackageFieldBlock
{
    QString Mapping;
    QString MappedTo;
    QString Expression;
    QString Format;
    QString Default;
    QString IfNull;
    QString IfError;
    bool Key = false;
    QString Notes;
};

// The index of the "Field=" line of the block that counts for FieldName, -1 when there is none. Names
// are compared trimmed and without regard to case. When several blocks match, the first block whose
// name equals FieldName exactly counts, else the first, and Warning tells so (it is emptied
// otherwise).
qsizetype FindPackageFieldBlock(const QStringList &Lines, const QString &FieldName, QString &Warning);

// The lines of every "Field=" line before the SQL sections, in order.
QList<qsizetype> PackageFieldBlockLines(const QStringList &Lines);

// Reads the block whose "Field=" line is at FieldLine. A line is read only when it carries its key;
// what is absent (also past the end of the text) keeps the value Block held.
void ReadPackageFieldBlock(const QStringList &Lines, qsizetype FieldLine, TPackageFieldBlock &Block);

// ---------------------------------------------------------------------------------------------------
// Reading: the pass over the lines shared by both readers

// Raises EZelError when Lines cannot be a package at all, before a reader changes anything: an empty
// text, a text holding NUL characters (UTF-16 or UTF-32 without its byte-order mark, binary data), or
// one without its "Datasource" or "DataTarget" section.
void CheckPackageText(const QStringList &Lines);

// Called for every key line (a key copy holding "=") outside the SQL blocks, with the current section
// in upper case ("" before the first section line).
using TPackageKeyLineEvent =
    std::function<void(const QString &Section, const QString &KeyCopy, const QString &Line)>;

// Walks the lines, tracking the sections, and collects the SQL before and after blocks: the lines that
// are not empty after "SqlBefore" up to a line reading "SqlAfter", and after "SqlAfter" to the end.
// A damaged package is refused with EZelError naming the line: a line of the source-field section
// without "=", a field block cut short by the end of the text. An EZelError raised by OnKeyLine comes
// back with the number of its line in front.
void RunPackageLinePass(const QStringList &Lines, const TPackageKeyLineEvent &OnKeyLine,
                        QStringList &SqlBefore, QStringList &SqlAfter);

// ---------------------------------------------------------------------------------------------------
// The key table: every key of the description line and of the "Datasource" and "DataTarget" sections,
// in the order written, with the field it carries and how it is written and read. The package writer
// and both readers go through it, so a key exists once.

enum TPackageSection
{
    psHeader, // the description line before the sections; the editor reads it in any section
    psSource,
    psTarget
};

enum TPackageReaderKind
{
    prEngine,
    prEditor
};

// Which reader takes a key. The logon keys (server, database, user, password, port, e-mail, the BDE
// keys, client id and secret, token, environment, compression, Unicode, TLS and certificates) are read
// only with connection parsing, except where a source names what it reads in them: the event log its
// computer and log (the editor takes all its logon keys), BrightPearl its account.
enum TPackageKeyRule
{
    krBoth,
    krEditor, // settings only the editor shows
    krLogon,
    krEditorLogon,
    krLogonServer,   // "OdbcDsnName=": also read for an event-log source
    krLogonDatabase, // "Database=" of the source: also read for an event-log or BrightPearl source
};

enum TPackageValueKind
{
    pvText,
    pvTrimmedText, // the editor drops the blanks around the value, the engine keeps them
    pvEscaped,
    pvFlag,
    pvExactFlag, // counts only when the whole line is the key followed by TRUE or FALSE
    pvTLS,       // a flag: "True" for a TLS of 1
    pvSigned,
    pvUnsigned,
    pvOrdinal,
    pvSeparator, // taken from the key copy: trimmed and upper-cased
    pvLines,     // one line per line of a multi-line value
    pvKeyword,
    pvObjectType,
};

// Where the keys of a package are read into and written from: the reader and writer configurations
// and the package's own settings, which each reader keeps in fields of its own.
struct TPackageRecords
{
    TReaderConnection *Reader = nullptr;
    TWriterConnection *Writer = nullptr;
    QString *Filter = nullptr;
    bool *AbortOnError = nullptr;
    bool *WriteRejected = nullptr;
    QString *RejectedDelimiter = nullptr;
    QString *RejectedQuote = nullptr;
};

class TPackageTextWriter;
struct TPackageKeyLine;
struct TPackageReading;

struct TPackageKey
{
    TPackageSection Section;
    const char *Key; // as written, "=" included
    TPackageKeyRule Rule;
    TPackageValueKind Kind;
    void (*Write)(TPackageTextWriter &W, const char *Key, const TPackageRecords &Records);
    void (*Read)(const TPackageKeyLine &Line);
    // For multi-line values: stores the value once every line of the text has been read.
    void (*Finish)(TPackageReading &Reading, const TPackageKey &Key);
};

// The table, in the order written.
std::span<const TPackageKey> PackageKeys();

// Whether Reader takes Key, given its connection parsing and the source kind read so far.
bool PackageKeyIsRead(const TPackageKey &Key, TPackageReaderKind Reader, bool ParseConnection,
                      TDataSourceType SourceKind);

// Reads a package text (checked by CheckPackageText) into Records the way Reader reads it. Each line of
// the source-field section goes to OnSourceField. A value that does not convert, an unknown target kind
// and an unknown transformation raise EZelError naming the line; what was read before it stays set.
using TPackageSourceFieldEvent = std::function<void(const QString &Line)>;
void ReadPackageText(const QStringList &Lines, TPackageReaderKind Reader, bool ParseConnection,
                     const TPackageRecords &Records, const TPackageSourceFieldEvent &OnSourceField,
                     QStringList &SqlBefore, QStringList &SqlAfter);

// ---------------------------------------------------------------------------------------------------
// Writing

class TPackageTextWriter
{
public:
    void AddLine(const QString &Line);
    // Key includes its "=". A plain value must fit on its line: one holding a line break raises
    // EZelError naming the key, so a value can never forge further lines.
    void AddKey(const char *Key, const QString &Value);
    void AddEscaped(const char *Key, const QString &Value);
    void AddFlag(const char *Key, bool Value);
    void AddNumber(const char *Key, qint64 Value);
    // One key line per line of Text; none when Text is empty unless AtLeastOne.
    void AddMultiLine(const char *Key, const QString &Text, bool AtLeastOne);
    // A source-field line; raises EZelError for a name holding a line break.
    void AddSourceField(const QString &Name, qint32 StartPos, qint32 EndPos);
    void AddFieldBlock(const QString &FieldName, const TPackageFieldBlock &Block);
    // The keys of Section in the table's order, from Records.
    void AddKeys(TPackageSection Section, const TPackageRecords &Records);

    const QStringList &lines() const { return FLines; }

private:
    QStringList FLines;
};

// ---------------------------------------------------------------------------------------------------
// Files

// The text of package file bytes: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; bytes
// without one are in the configured 8-bit code page.
QString DecodePackageBytes(const QByteArray &Bytes);
// UTF-8 with a byte-order mark, the lines joined by LineBreak, no break after the last line.
QByteArray EncodePackageLines(const QStringList &Lines, const QString &LineBreak);

// Reads a package file (the name as given; the caller cleans it). LineBreak, when given, receives the
// file's line break. Raises EZelError when the file cannot be read.
QStringList LoadPackageFile(const QString &FileName, QString *LineBreak = nullptr);
// Writes a package file in one step: an existing file is replaced only once the new one is complete.
// With OwnerOnly (a package that holds a secret) the file is readable and writable by its owner alone.
// Raises EZelError when the file cannot be written.
void SavePackageFile(const QString &FileName, const QStringList &Lines, const QString &LineBreak,
                     bool OwnerOnly = false);

// ---------------------------------------------------------------------------------------------------

[[noreturn]] void RaisePackageOrdinalError(const QString &KeyCopy);

template<typename E>
E PackageOrdinalValue(const QString &KeyCopy)
{
    E value{};
    if (!OrdinalToEnum(PackageIntValue(KeyCopy), value))
        RaisePackageOrdinalError(KeyCopy);
    return value;
}

} // namespace ferrolin
