#pragma once

// The import engine's bridge to the script interpreter: it compiles the package's filter and
// calculations once when a run starts and evaluates them for every row on the compiled form, and it
// answers the names the engine offers to scripts:
//   WRITETOLOG(status, message)     a run-log line with the trimmed message; value ''
//   GETSFF(index), GETSFS(index)    the current value of source field index (0-based), GETSFS in
//                                   double quotes
//   GETSYSTEMVARIABLE(name)         one of the engine's system parameters, by exact name
//                                   (SOURCE_FILE_NAME gives the bare file name); '' for any other
//   GETVARIABLE(name), SETVARIABLE(name, value), GETPACKAGEVARIABLE(name),
//   SETPACKAGEVARIABLE(name, value) the engine's variable store and the host's package variables
// Source fields are referenced as [NAME] (the value) or "[NAME]" (the value in double quotes),
// resolved as tokens of the script, so a text literal such as '[CITY]' stays a text.
//
// How the engine uses it (all on the engine's thread):
//   - member:  TZelScriptBridge FScriptBridge{FSourceFields, FParameters, SystemParameterNames()};
//              the bridge reads the source fields and the parameters by reference, so they must
//              outlive it. The current source values are the reader's row once SetRow names one
//              (read in place, never copied), else the source fields' Value; a row stays named
//              until SetRow names another or null, so stages that run on the source fields name
//              null first.
//   - hooks:   OnWriteToLog (status, message) -> InternalSimpleWriteToLog; OnGetPackageVariable /
//              OnSetPackageVariable forward to the host's handlers (leave empty when none);
//              OnReadParameters brings the parameters up to date before a script reads one, so
//              the per-row numbers are written as text only when a script asks for them.
//   - start:   FHasFilter := PrepareFilter(filter) (raises EZelError "Cannot execute filter ..."
//              when the filter does not compile, which ends the run);
//              FHasCalculations := PrepareCalculations(FTargetFields) (sets MappedTo to the
//              expression as written and Expression to its rewritten form; a calculation that does
//              not compile is logged once here and then fails on every row).
//   - per row: FilterRow -> EvaluateFilter(); CalculateField -> Calculate(index of TF in
//              FTargetFields, TF.StrValue); both raise EZelError (the field's error policy applies)
//              or EZelAbort when the script calls Abort.
//   - reader:  onSourceChanged -> SourceChanged(reader's current configuration).

#include "foundation/ZelException.h"
#include "foundation/ZelTypes.h"
#include "foundation/kqHashStrings.h"
#include "script/ScriptInterpreter.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace ferrolin {

class TZelScriptBridge
{
public:
    // SourceFields and Parameters belong to the engine; ParameterNames gives each parameter's name.
    TZelScriptBridge(const TFieldMaps &SourceFields, StringArray &Parameters,
                     const QStringList &ParameterNames);
    ~TZelScriptBridge();

    TZelScriptBridge(const TZelScriptBridge &) = delete;
    TZelScriptBridge &operator=(const TZelScriptBridge &) = delete;

    std::function<void(const QString &Status, const QString &Message)> OnWriteToLog;
    TOnGetVariable OnGetPackageVariable;
    TOnSetVariable OnSetPackageVariable;
    std::function<void()> OnReadParameters;

    // The row whose texts are the current source values, or null for the source fields' Value,
    // until the next call. Scripts and SourceText read the row in place, so it must not change
    // while they run.
    void SetRow(const TTrValues *Row)
    {
        // Called on every row. A reader fills the same row entries in place row after row, so
        // values that already name those entries' texts stay as they are unless a field is null now.
        if (Row && Row->data() == FNamedEntries && FSourceFields.size() == FNamedCount &&
            Row->size() >= FNamedCount &&
            std::none_of(Row->begin(), Row->begin() + qsizetype(FNamedCount),
                         [](const TTrValue &Value) { return Value.ValueIsNull; }))
            return;
        NameRow(Row);
    }
    // The current text of source field Index: empty for a null value and for a field the row lacks.
    const QString &SourceText(qsizetype Index) const
    {
        return Index >= 0 && Index < qsizetype(FSourceValues.size()) ? FSourceValues[Index].text() : FEmpty;
    }

    // False when the filter, trimmed, is empty; otherwise compiles it.
    bool PrepareFilter(const QString &Filter);
    // The filter with its source-field references written as GetSFF(j) / GetSFS(j).
    const QString &Filter() const { return FFilter; }
    bool EvaluateFilter()
    {
        if (!FFilterProgram)
            return true;
        try {
            return FFilterProgram->Evaluate().toBoolean();
        } catch (const EZelError &e) {
            RaiseFilterError(e);
        }
    }

    // Compiles every calculated field (mapping "Calculated" or "Script"); true when there is one.
    bool PrepareCalculations(TZELFieldDefs &TargetFields);
    // The compiled calculation of target field FieldIndex, for the row path to run directly; null
    // when the field has none or it did not compile (Calculate then raises the reason).
    TScriptProgram *Calculation(qsizetype FieldIndex) const
    {
        return FieldIndex >= 0 && FieldIndex < static_cast<qsizetype>(FCalculations.size())
                   ? FCalculations[FieldIndex].Program.get()
                   : nullptr;
    }
    // The text of the calculation of target field FieldIndex for the current row, into Text; the
    // text Text held is reused when no one else holds it, so calculating every row costs no
    // allocation where the script's routines can avoid one.
    void Calculate(qsizetype FieldIndex, QString &Text)
    {
        TScriptProgram *program = Calculation(FieldIndex);
        if (!program)
            RaiseNoCalculation(FieldIndex);
        // The value is built in the text the field had, as are numbers, in which most calculations
        // end.
        program->RunText(Text);
    }
    QString Calculate(qsizetype FieldIndex)
    {
        QString text;
        Calculate(FieldIndex, text);
        return text;
    }

    // The reader has opened another file or table.
    void SourceChanged(const TReaderConnection &Connection);

    // The variable store; it lives as long as the bridge, so variables survive into a later run.
    TkqHashStrings &Variables() { return FVariables; }

private:
    struct TCalculation
    {
        std::unique_ptr<TScriptProgram> Program;
        // The compile error, when the expression did not compile.
        QString Error;
    };

    // SetRow apart from a row whose entries the values name already.
    Q_NEVER_INLINE void NameRow(const TTrValues *Row);
    // NameRow for no row, a row that lacks fields, and the first row.
    Q_NEVER_INLINE void SetShortRow(const TTrValues *Row);
    // Whether the filter or a calculation is compiled, so points at the source values.
    bool CompiledAny() const;
    [[noreturn]] void RaiseNoCalculation(qsizetype FieldIndex) const;
    [[noreturn]] void RaiseFilterError(const EZelError &Error) const;
    TScriptCallback ResolveName(const QString &Name, int ArgCount);
    int SourceFieldIndex(const QString &Reference) const;
    const QString &SourceValue(const TScriptValue &Index) const;
    QString SystemVariable(const QString &Name) const;
    QString PackageVariable(const QString &Name) const;
    void SetPackageVariable(const QString &Name, const QString &Value) const;
    void SetParameter(const char *Name, const QString &Value);

    const TFieldMaps &FSourceFields;
    // The current text of every source field, borrowed from the row or the source fields, which
    // compiled scripts read in place.
    std::vector<TScriptValue> FSourceValues;
    // The row entries whose texts the source values name, one for one (none null), and how many,
    // or null and NoneNamed when they name anything else.
    static constexpr size_t NoneNamed = size_t(-1);
    const TTrValue *FNamedEntries = nullptr;
    size_t FNamedCount = NoneNamed;
    const QString FEmpty;
    StringArray &FParameters;
    QStringList FParameterNames;
    TScriptInterpreter FInterpreter;
    TkqHashStrings FVariables;
    QString FFilter;
    std::unique_ptr<TScriptProgram> FFilterProgram;
    std::vector<TCalculation> FCalculations;
};

} // namespace ferrolin
