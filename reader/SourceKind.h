#pragma once

// The source kind table: for every source kind (TDataSourceType) how the reader connects to it,
// reads it, probes its columns and walks its files or tables. The read driver (ReadData) and the
// column-count probe look the configured kind up here and know no kind themselves.
//
// Adding a source kind
// --------------------
// 1. Write the kind's file, reader/sources/<Kind>Source.cpp (for example XmlSource.cpp). It holds
//    the kind's routines, named as the reader's routines are (ReadXML, EstimateXMLColumns, ...), as
//    functions of a TSourceReader (SourceReader.h), and at its end the kind's entry:
//        const TSourceKind &XmlSourceKind()
//        {
//            static const TSourceKind kind = [] {
//                TSourceKind entry;
//                entry.Kind = dsXML;
//                entry.Drive = TSourceDrive::Files;
//                entry.Read = &ReadXML;
//                entry.ProbeColumns = &EstimateXMLColumns;
//                return entry;
//            }();
//            return kind;
//        }
// 2. Add one line to reader/SourceKinds.def: FERROLIN_SOURCE_KIND(XmlSourceKind)
// Nothing else changes: no switch, no header of TDataReader. A kind that needs a library of its
// own adds it to reader/CMakeLists.txt.
//
// How the read driver runs a kind (ReadData, in this order)
// --------------------------------------------------------
// - It logs "Connection Type is: ...", then calls Connect when the kind has one: connect the
//   family's client, or prepare what the loop needs (the file-system kind names its fixed columns
//   here). False with Error: "Could not connect: " + Error is logged, the row arrays are emptied and
//   the read fails. An exception leaves ReadData.
// - Then Drive says how Read is called:
//     Once        once for the whole source, then the no-data check (RSS, FTP, event log, ...).
//     Messages    once, without the no-data check (the mail kinds: connect and read the mailbox).
//     Files       once per file that SourceFile or FilesMask finds; Connection().SourceFile names it
//                 (text, XML, JSON, QVX, QVD).
//     FileTables  the tables (or sheets) of each file found (Access, Excel).
//     Tables      once per table of Tables or of the tables mask, Connection().Table naming it, or
//                 once for the select statement when IsTable is off (the database kinds).
//     FileSystem  once per file of Directory and FilesMask, Connection().SourceFile naming it; the
//                 row counter runs on across files.
//   The driver sets the record flags of each file and table, calls onSourceChanged, stops between
//   files and tables when the read was aborted, and writes the closing statistics.
// - At the end of ReadData (unless KeepConnectionOpen) the reader calls Close on every client
//   object it holds; the objects themselves stay until the reader is destroyed.
//
// What a Read routine does
// ------------------------
// - A table-level routine starts with ResetCounters and SetFirstRecordInFile, finds its columns
//   (SetArraysLength, then SetColumnName for each, FieldDescs for types), and then for every row
//   fills Row() and calls ProcessRecord, until the source ends, Aborted() is set, or the row limit
//   (ReadAllData off and NoOfRecordsToRead rows: LogReadFirst) is reached.
// - Progress: set StatusInfo().Max to the counted rows (0 without a count) and
//   StatusInfo().Position to CurRecNo() + 1 after each row; ProcessRecord reports at intervals.
// - Errors: a failure that ends the read raises EZelError with the message the user sees (the
//   engine logs it and fails the run); a failure that only ends this table or file logs it with
//   LogError and returns, and the driver goes on with the next one.
// - Log lines go through LogInformation, LogWarning and LogError; texts that name a connection go
//   through MaskPasswords first.
// - Client state: what must live across reads (connections, clients, codecs) is a TSourceClient
//   (SourceClient.h) of the family, taken with Reader.Client<TMyFamily>(): created on first use,
//   closed at the end of each read, freed with the reader. Kinds of one family share the object by
//   using the same class. Nothing is kept in globals: two readers may read the same kind at once.
//
// The column-count probe
// ----------------------
// ProbeColumns answers the editor's question how many columns the configured source has, without
// reading it through: open the source, look at what tells the columns (a header, the first lines,
// a schema), close it again and return the count. The kinds without a probe count 4 columns.
//
// A test of a kind reads real files or talks to a real server wherever one runs here, through
// ReadData of a TDataReader with the kind configured: see tests/reader/DataReaderTextTest.cpp (one
// table of cases for the text kind). A test that needs a source of its own gives the reader an
// entry with UseSourceKind (tests/reader/ReaderFixture.h).

#include "foundation/ZelTypes.h"
#include "reader/SourceReader.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ferrolin {

// How the read driver walks a source (see above).
enum class TSourceDrive
{
    Once,
    Messages,
    Files,
    FileTables,
    Tables,
    FileSystem
};

// Where the source lies, as the progress record's Source names it before ":" and the table.
enum class TSourcePlace
{
    SourceFile,
    Server,
    Directory
};

struct TSourceKind
{
    TDataSourceType Kind = dsNone;
    TSourceDrive Drive = TSourceDrive::Tables;
    // Before the source is read; false with Error when the source cannot be reached. Optional.
    std::function<bool(TSourceReader &Reader, QString &Error)> Connect;
    // Reads one table, file or the whole source, as Drive says.
    std::function<void(TSourceReader &Reader)> Read;
    // The number of columns of the configured source. Optional: 4 without it.
    std::function<int(TSourceReader &Reader)> ProbeColumns;
    // The tables of the configured source, for a tables mask. Optional: without it a tables mask
    // fails the read with an error that names the kind.
    std::function<void(TSourceReader &Reader, QStringList &List)> ListTables;
    TSourcePlace Place = TSourcePlace::SourceFile;
    // The file list searches the configuration's Directory (DBF, Clarion, file system).
    bool FilesInDirectory = false;
    // The tables of the source are sheets: the table loop's lines say " Sheet(s)" (Excel).
    bool ReadsSheets = false;
    // Every row is followed by a progress report (file system, mail, HL7, FTP: slow rows).
    bool StatusPerRow = false;
    // The kind names its columns itself, the same for every source of the kind or as the service
    // gives them (directory, mail, event log, listeners, service objects): a package's source fields
    // take them by name (TDataReader::MatchSourceFieldsByName).
    bool FixedColumnNames = false;
};

// The entry of Kind: the table's, else the ODBC entry, through which every other kind reads.
const TSourceKind &SourceKindOf(TDataSourceType Kind);

} // namespace ferrolin
