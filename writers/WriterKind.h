#pragma once

// The writer kind table: which writer class serves which target kind (TDataTargetType), and the
// kind's package keyword. The import engine creates its writer through CreateTargetWriter and the
// package text names the kind through its entry; neither knows a writer class or a kind itself.
// The data writer dialog's buttons are a table of their own (editor/WriterPropKinds.cpp), and a
// target's picture is that of the source kind of the same ordinal (reader/SourceKind.h).
//
// Adding a target kind
// --------------------
// 0. The kind's value is the next enumerator of TDataTargetType (and TDataSourceType): ordinals are
//    stored, so kinds are only added at the end.
// 1. Write the writer: a descendant of TWriterBase (WriterBase.h) in its own unit under writers/
//    (for example writers/PGImporterDMUn.h/.cpp), overriding the operations of the writer interface
//    that its target does differently (ImporterDMUn.h lists them and the order the engine calls them
//    in). A target reached through ODBC derives from TOdbcWritePathDM instead (OdbcWritePathDMUn.h);
//    a native database target derives from TWriterBase and holds its own connection, so it inherits
//    no ODBC handles.
// 2. At the end of the writer's own .cpp file, define its entry:
//        const TWriterKind &PGWriterKind()
//        {
//            static const TWriterKind kind{dtPostgreSQL, &MakeWriter<TPGImporterDM>,
//                                          QStringLiteral("POSTGRESQL")};
//            return kind;
//        }
// 3. Add one line to writers/WriterKinds.def: FERROLIN_WRITER_KIND(PGWriterKind)
// Nothing else changes in the engine and the package text: no switch, no header of the engine.
//
// The writer's contract
// ---------------------
// - The factory returns a new writer with no configuration and no connection. The engine then calls
//   SetConnection with the writer configuration, sets onWriteToLog and onWriteData, and drives one
//   load: GetFieldsForTable, SetFieldsList, StartLoad with the load's settings (TWriterLoadSettings),
//   per row SetSourceRecordNo, AssignFieldValue and the row operation of the transformation type,
//   FinishLoad, which returns the load's outcome (TWriterLoadOutcome). FinishLoad is called whenever
//   StartLoad was, also after StartLoad failed.
// - Failures: operations return false and fill their Error text (FinishLoad: the outcome's Error)
//   with the message the user sees; a row operation that fails logs its reason through
//   StatementFailed (or GLM and WriteLogMessage) and returns false, and the engine rejects the row;
//   a value the target cannot take sets the field's ErrorMessage and AssignFieldValue returns false.
//   EZelError carries a message to the user; the engine catches it at the field and at the run's
//   boundary.
// - State: the writer owns its connection and whatever else its target needs; it connects at
//   StartLoad (the catalogue lookups may use short connections of their own) and closes everything
//   at FinishLoad, so that nothing is left open between loads. No global state: two engines may
//   hold writers of the same kind.
// - Counting: UpdateData and DeleteData set FRowsAffected to the rows they changed when the target
//   can tell (0 for a row that matched none; the engine then counts it as not found, not as
//   written); FinishLoad sets FRolledBack when it undid the load's writes, so that the outcome tells
//   the engine to report none of them as written. The base StartLoad clears both and refuses a key
//   field that is not mapped.
// - Secrets of the configuration (Password and the like) never go into a log line or an error text.
//
// A test of a writer kind runs its writer against the real database wherever the database runs here
// (tests/support/TestServers.h starts them): see tests/writers/ODBCImporterDMUnTest.cpp, one table of
// cases run on SQLite, PostgreSQL and MariaDB. tests/writers/WriterKindTest.cpp checks the table.

#include "writers/ImporterDMUn.h"

#include <QString>

#include <memory>
#include <vector>

namespace ferrolin {

// One target kind, the factory of its writer and the kind's package keyword.
struct TWriterKind
{
    TDataTargetType Kind = dtNone;
    // Null for a kind that keeps its entry for its packages but has no writer here.
    std::unique_ptr<TImporterDM> (*Create)() = nullptr;
    // The kind's keyword in a package's "DataTargetType=" line; a kind without an entry is saved as
    // "UNKNOWN".
    QString Keyword;
};

// A new writer of class T, as a factory returns it.
template<class T>
std::unique_ptr<TImporterDM> MakeWriter()
{
    return std::make_unique<T>();
}

// The entry of Kind; null for a kind that has no entry in this program.
const TWriterKind *FindWriterKind(TDataTargetType Kind);

// The kinds with an entry, in the table's order.
std::vector<const TWriterKind *> WriterKindEntries();

// A new writer of Kind; null for a kind that has no writer in this program.
std::unique_ptr<TImporterDM> CreateTargetWriter(TDataTargetType Kind);

} // namespace ferrolin
