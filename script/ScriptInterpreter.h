#pragma once

// The script interpreter of calculations and filters: a Pascal-like language, case-insensitive.
//
// A script is compiled once (TScriptInterpreter::Compile) into a TScriptProgram and then run as
// often as needed on that compiled form; running never parses. A program is a bare expression, a
// statement list, or optional "var" / "const" sections followed by statements (usually one
// begin ... end block that sets Result). The value of a run is Result when the script assigned it,
// else the value of the last expression statement that ran.
//
// Names resolve, in this order: declared variables, constants and Result; the registered functions
// of the adapter (unit "ZEL" first, then the standard units); then the host's names
// (TScriptHost::ResolveName, asked with the upper-cased name and the argument count). Source-field
// references [NAME] and "NAME" (and a bare name that nothing else answers) are turned, as tokens,
// into calls of the host's GETSFF (value) and GETSFS (value in double quotes) with the field's index.
// Errors of compilation and of a run are EScriptError, with line and column; Abort raises EZelAbort.

#include "script/ScriptAdapter.h"
#include "script/ScriptError.h"
#include "script/ScriptValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

// What the host of the interpreter answers itself.
struct TScriptHost
{
    // The callback of a name the host answers for this argument count; an empty callback when it
    // does not answer it.
    std::function<TScriptCallback(const QString &UpperName, int ArgCount)> ResolveName;
    // The index of the source field a reference names ("[CITY]", "CITY"), or -1 when there is none.
    std::function<int(const QString &Reference)> SourceFieldIndex;
    // The current row's text of each source field, by index, as a text value (usually borrowed
    // from the row) that the host keeps current; the texts must stay as they are while a run reads
    // them. The vector has its final size before a script is compiled and keeps it for as long as
    // the compiled program lives, as programs point at its values; runs do not check it, so a host
    // that resizes the vector checks there. When set, references read them in place instead of
    // calling GETSFF and GETSFS.
    const std::vector<TScriptValue> *SourceFieldValues = nullptr;
};

class TScriptProgramImpl;

class TScriptProgram
{
public:
    explicit TScriptProgram(std::unique_ptr<TScriptProgramImpl> Impl);
    ~TScriptProgram();

    TScriptProgram(const TScriptProgram &) = delete;
    TScriptProgram &operator=(const TScriptProgram &) = delete;

    // One run: variables start from their declared defaults, the working folder of the file
    // routines starts as the process's own. Raises EScriptError or EZelAbort. A program keeps its
    // working storage between runs, so it is run by one thread at a time.
    TScriptValue Run();
    // The same into Result, for a host that runs the program on every row: a text result reuses
    // Result's spare buffer, and it may borrow from the script's constants and from the row the
    // host named, so the host reads it before either changes.
    void Run(TScriptValue &Result);
    // The same with the value read where the run left it: it stays as it is until the next run,
    // and it may borrow from the script's constants and from the row the host named.
    const TScriptValue &Evaluate();
    // The same with the value as a text in Text, which a calculation wants: numbers as
    // ScriptIntegerToText and ScriptFloatToText write them, null and empty as an empty text. A text
    // the script built changes buffers with Text, so runs on every row build in the same two.
    void RunText(QString &Text);

    // The script as written, and with every source-field reference written as GetSFF(j) / GetSFS(j).
    const QString &Source() const;
    const QString &RewrittenSource() const;

private:
    // The runs apart from the common case, in a scope of the working folder.
    Q_NEVER_INLINE const TScriptValue &EvaluateInScope();
    Q_NEVER_INLINE void RunTextInScope(QString &Text);
    void RunStatements();
    const TScriptValue &StatementsValue() const;

    std::unique_ptr<TScriptProgramImpl> FImpl;
};

class TScriptInterpreter
{
public:
    explicit TScriptInterpreter(const TScriptAdapter &Adapter = GlobalScriptAdapter());

    TScriptHost Host;

    // Raises EScriptError with the position of the first fault.
    std::unique_ptr<TScriptProgram> Compile(const QString &Source) const;

    // Compiles and runs once (for a script tried by hand).
    TScriptValue Evaluate(const QString &Source) const;

private:
    const TScriptAdapter &FAdapter;
};

// The working folder of the script that is running: SetCurrentDir changes it for the rest of that
// run only, never for the process. Relative names given to the file routines are taken from it.
QString ScriptCurrentDir();
void SetScriptCurrentDir(const QString &Dir);
QString ScriptAbsolutePath(const QString &FileName);

} // namespace ferrolin
