/*
 * Connects package scripts to the engine's data: it compiles the filter and calculations, keeps
 * the source values they read, and answers the function names they call. Compiled scripts read
 * FSourceValues in place, and those values in turn borrow their texts from the reader's row or the
 * source fields. Moving to a new row therefore only redirects borrowed texts, and often needs no
 * work at all. The Prepare methods come first, as they size the source values and build the
 * programs; SetRow then precedes each evaluation. Variables are kept in the bridge's own store and
 * passed on to the host's hooks.
 */
#include "engine/ZELScriptBridge.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "foundation/ZelToolsStrings.h"

#include <algorithm>

namespace ferrolin {

namespace {

// Removes one enclosing pair only: "[CITY]" gives "CITY", "[[A]]" gives "[A]", and "[CITY" stays
// as it is.
QString withoutBrackets(const QString &Name)
{
    if (Name.size() >= 2 && Name.startsWith(QLatin1Char('[')) && Name.endsWith(QLatin1Char(']')))
        return Name.mid(1, Name.size() - 2);
    return Name;
}

// The file-name part of a path written with either separator.
QString fileNamePart(const QString &Path)
{
    // The later of the two separators wins. For "C:\in\a.txt" the cut is 5 and the result "a.txt";
    // without a separator the cut is -1, so the whole text is returned.
    const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char('/')));
    return Path.mid(cut + 1);
}

} // namespace

TZelScriptBridge::TZelScriptBridge(const TFieldMaps &SourceFields, StringArray &Parameters,
                                   const QStringList &ParameterNames)
    : FSourceFields(SourceFields)
    , FParameters(Parameters)
    , FParameterNames(ParameterNames)
{
    RegisterScriptFunctions();
    FInterpreter.Host.ResolveName = [this](const QString &Name, int ArgCount) {
        return ResolveName(Name, ArgCount);
    };
    FInterpreter.Host.SourceFieldIndex = [this](const QString &Reference) {
        return SourceFieldIndex(Reference);
    };
    // The interpreter gets the address of the vector, and the hooks above capture this, so both
    // depend on the bridge staying where it was built; it cannot be copied.
    FInterpreter.Host.SourceFieldValues = &FSourceValues;
}

TZelScriptBridge::~TZelScriptBridge() = default;

// Slow path of SetRow. It borrows each text of a full row and records the row's entries, so that
// SetRow can skip the work when the same entries are refilled.
void TZelScriptBridge::NameRow(const TTrValues *Row)
{
    const size_t n = FSourceFields.size();
    if (!Row || FSourceValues.size() != n || Row->size() < n) {
        SetShortRow(Row);
        return;
    }
    const TTrValue *row = Row->data();
    TScriptValue *values = FSourceValues.data();
    bool anyNull = false;
    for (size_t i = 0; i < n; ++i) {
        anyNull |= row[i].ValueIsNull;
        values[i].borrowText(row[i].ValueIsNull ? FEmpty : row[i].StrValue);
    }
    // A null field borrows FEmpty rather than the row's text, so a later non-null value there
    // would go unseen. Such a row is not recorded, which makes the next SetRow borrow again.
    // NoneNamed also keeps an empty row, whose data() may be null, from matching the null pointer.
    FNamedEntries = anyNull ? nullptr : row;
    FNamedCount = anyNull ? NoneNamed : n;
}

void TZelScriptBridge::SetShortRow(const TTrValues *Row)
{
    // Compiled scripts point at the values, so they move only while no script is compiled; the
    // runs of every row then need not check.
    FNamedEntries = nullptr;
    FNamedCount = NoneNamed;
    const size_t n = FSourceFields.size();
    if (FSourceValues.size() != n) {
        FERROLIN_ASSERT(!CompiledAny(),
                        "the source values keep their place while compiled scripts point at them");
        FSourceValues.resize(n);
    }
    if (!Row) {
        for (size_t i = 0; i < n; ++i)
            FSourceValues[i].borrowText(FSourceFields[i].Value);
        return;
    }
    // The fields the row holds, then those it lacks.
    const size_t inRow = std::min(n, Row->size());
    // With 5 source fields and a row of 3 entries, fields 0 to 2 take the row's texts and fields 3
    // and 4 become empty.
    for (size_t i = 0; i < inRow; ++i) {
        const TTrValue &value = (*Row)[i];
        FSourceValues[i].borrowText(value.ValueIsNull ? FEmpty : value.StrValue);
    }
    for (size_t i = inRow; i < n; ++i)
        FSourceValues[i].borrowText(FEmpty);
}

bool TZelScriptBridge::CompiledAny() const
{
    return FFilterProgram || std::any_of(FCalculations.begin(), FCalculations.end(),
                                         [](const TCalculation &c) { return c.Program != nullptr; });
}

// Returns whether there is a filter to run. For a blank one no program is left, and EvaluateFilter
// then accepts every row.
bool TZelScriptBridge::PrepareFilter(const QString &Filter)
{
    // Dropped before SetRow(nullptr), because SetShortRow may have to resize the source values and
    // asserts that nothing is compiled then.
    FFilterProgram.reset();
    SetRow(nullptr);
    FFilter = Filter;
    if (Filter.trimmed().isEmpty())
        return false;
    try {
        FFilterProgram = FInterpreter.Compile(Filter);
    } catch (const EZelError &e) {
        throw EZelError(QStringLiteral("Cannot execute filter ") + Filter + QLatin1Char(' ') + e.message());
    }
    // Replaced only after a successful compile, so run-time errors quote the rewritten filter
    // while the compile error above quotes it as written.
    FFilter = FFilterProgram->RewrittenSource();
    return true;
}

void TZelScriptBridge::RaiseFilterError(const EZelError &Error) const
{
    // The message may quote a source value, which can be huge.
    throw EZelError(QStringLiteral("Cannot execute filter ") + FFilter + QLatin1Char(' ') +
                    ValueForLog(Error.message()));
}

// Returns true when a field is calculated, even if its expression does not compile. A compile
// error is kept for that field alone and the loop goes on, so one bad expression does not stop the
// others.
bool TZelScriptBridge::PrepareCalculations(TZELFieldDefs &TargetFields)
{
    FCalculations.clear();
    SetRow(nullptr);
    // One entry per target field, calculated or not, so that a target field's index is also its
    // index here; the entries of other fields keep a null Program.
    FCalculations.resize(TargetFields.size());
    bool any = false;
    for (size_t i = 0; i < TargetFields.size(); ++i) {
        TZELFieldDef &field = TargetFields[i];
        // Script fields are compiled as calculations too, so their source-field references see the
        // current row on the same row path.
        if (field.MappingType != fmtCalculation && field.MappingType != fmtScript)
            continue;
        any = true;
        // Saved before compiling, since Expression is overwritten with the rewritten source on
        // success.
        field.MappedTo = field.Expression;
        TCalculation &calc = FCalculations[i];
        try {
            calc.Program = FInterpreter.Compile(field.Expression);
            field.Expression = calc.Program->RewrittenSource();
        } catch (const EZelError &e) {
            calc.Error = e.message();
            if (OnWriteToLog)
                OnWriteToLog(QStringLiteral("Error"),
                             QStringLiteral("Cannot compile the calculation of field ") + field.FieldName +
                                 QStringLiteral(": ") + calc.Error);
        }
    }
    return any;
}

// Covers three cases: the compile error if one was kept, otherwise a general message for a field
// without a calculation or an index outside the list. With 3 entries, index 5 gives "No
// calculation for field 5".
void TZelScriptBridge::RaiseNoCalculation(qsizetype FieldIndex) const
{
    const bool known = FieldIndex >= 0 && FieldIndex < static_cast<qsizetype>(FCalculations.size());
    const QString error = known ? FCalculations[FieldIndex].Error : QString();
    throw EZelError(error.isEmpty() ? QStringLiteral("No calculation for field %1").arg(FieldIndex) : error);
}

void TZelScriptBridge::SourceChanged(const TReaderConnection &Connection)
{
    // The full path is stored here and given to the host as well; SystemVariable cuts it to the
    // file name when a script asks for it.
    SetParameter("SOURCE_FILE_NAME", Connection.SourceFile);
    SetParameter("SOURCE_TABLE_NAME", Connection.Table);
    SetParameter("SOURCE_FILE_CREATION_DATE", Connection.SourceFileCreationDate);
    if (OnSetPackageVariable) {
        OnSetPackageVariable(QStringLiteral("<Source File>"), Connection.SourceFile);
        OnSetPackageVariable(QStringLiteral("<Source Table>"), Connection.Table);
    }
}

// A name that is not listed, or whose position lies beyond the parameter list, is ignored without
// an error.
void TZelScriptBridge::SetParameter(const char *Name, const QString &Value)
{
    const qsizetype i = FParameterNames.indexOf(QLatin1String(Name));
    if (i >= 0 && i < FParameters.size())
        FParameters[i] = Value;
}

// Returns the first match, ignoring case, or -1. "[city]" finds a field listed as CITY or [CITY],
// while a plain "CITY" does not find one listed as [CITY].
int TZelScriptBridge::SourceFieldIndex(const QString &Reference) const
{
    // A reference in brackets also finds a field listed without them; any other only its own name.
    const bool bracketed = Reference.startsWith(QLatin1Char('['));
    const QString wanted = bracketed ? withoutBrackets(Reference) : Reference;
    for (size_t j = 0; j < FSourceFields.size(); ++j) {
        const QString &name = FSourceFields[j].FieldName;
        if ((bracketed ? withoutBrackets(name) : name).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(j);
    }
    return -1;
}

// Takes an integer as it is and parses any other kind from its text in base 10, so "2" works and
// "2.5" raises. Unlike SourceText, it raises for an index out of range: with 3 fields, 0 to 2 are
// valid.
const QString &TZelScriptBridge::SourceValue(const TScriptValue &Index) const
{
    qint64 i = 0;
    if (Index.kind() == svkInteger) {
        i = Index.toInteger();
    } else {
        bool ok = false;
        const QString text = Index.toText();
        i = text.toLongLong(&ok, 10);
        if (!ok)
            throw EZelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
    if (i < 0 || i >= static_cast<qint64>(FSourceFields.size()))
        throw EZelError(QStringLiteral("Source field index out of range: %1").arg(i));
    return SourceText(i);
}

QString TZelScriptBridge::SystemVariable(const QString &Name) const
{
    // Must run before the lookup, as the hook may write the very parameter being read.
    if (OnReadParameters)
        OnReadParameters();
    const qsizetype i = FParameterNames.indexOf(Name);
    if (i < 0 || i >= FParameters.size())
        return QString();
    return Name == QLatin1String("SOURCE_FILE_NAME") ? fileNamePart(FParameters[i]) : FParameters[i];
}

QString TZelScriptBridge::PackageVariable(const QString &Name) const
{
    return OnGetPackageVariable ? OnGetPackageVariable(Name) : QString();
}

void TZelScriptBridge::SetPackageVariable(const QString &Name, const QString &Value) const
{
    if (OnSetPackageVariable)
        OnSetPackageVariable(Name, Value);
}

// Matches the exact upper-case name together with the argument count, which is what lets the
// callbacks index A without checking. An empty callback means that the bridge does not offer the
// name.
TScriptCallback TZelScriptBridge::ResolveName(const QString &Name, int ArgCount)
{
    if (ArgCount == 1) {
        if (Name == QLatin1String("GETSFF"))
            return [this](TScriptValue &R, const TScriptArgs &A) { R = SourceValue(A[0]); };
        if (Name == QLatin1String("GETSFS"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                R = QLatin1Char('"') + SourceValue(A[0]) + QLatin1Char('"');
            };
        if (Name == QLatin1String("GETSYSTEMVARIABLE"))
            return [this](TScriptValue &R, const TScriptArgs &A) { R = SystemVariable(A[0].toText()); };
        if (Name == QLatin1String("GETVARIABLE"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                const QString name = A[0].toText();
                QString value = FVariables.GetValueOf(name);
                // An empty value counts as missing, so a variable set to '' here still falls
                // through to the package variable. GETPACKAGEVARIABLE asks the two stores in the
                // opposite order.
                if (value.isEmpty())
                    value = PackageVariable(name);
                R = value;
            };
        if (Name == QLatin1String("GETPACKAGEVARIABLE"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                const QString name = A[0].toText();
                QString value = PackageVariable(name);
                if (value.isEmpty())
                    value = FVariables.GetValueOf(name);
                R = value;
            };
    }
    if (ArgCount == 2) {
        if (Name == QLatin1String("WRITETOLOG"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                const QString status = A[0].toText();
                const QString message = A[1].toText().trimmed();
                if (OnWriteToLog)
                    OnWriteToLog(status, message);
                R = QString();
            };
        if (Name == QLatin1String("SETVARIABLE"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                const QString name = A[0].toText(), value = A[1].toText();
                // Both setters write both stores and differ in order: if the host's hook throws,
                // this one has already kept the value, while SETPACKAGEVARIABLE has not.
                FVariables.SetValueOf(name, value);
                SetPackageVariable(name, value);
                R = QString();
            };
        if (Name == QLatin1String("SETPACKAGEVARIABLE"))
            return [this](TScriptValue &R, const TScriptArgs &A) {
                const QString name = A[0].toText(), value = A[1].toText();
                SetPackageVariable(name, value);
                FVariables.SetValueOf(name, value);
                R = QString();
            };
    }
    return TScriptCallback();
}

} // namespace ferrolin
