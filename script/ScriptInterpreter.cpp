#include "script/ScriptInterpreter.h"

#include "script/ScriptCompiler.h"

#include <QDir>

#include <atomic>
#include <optional>
#include <utility>

namespace ferrolin {

namespace {

// The working folder of the running script; empty means the process's own.
thread_local QString gScriptDir;
// Set once any script has changed its folder: until then no run needs to look at gScriptDir, whose
// thread-local lookup is a cost on every row.
std::atomic<bool> gScriptDirUsed{false};

// Starts a run in the process's folder and restores the working folder of an enclosing run when
// the run ends, however it ends. Runs that never change the folder touch nothing but one flag.
class TScriptDirScope
{
public:
    TScriptDirScope()
        : FActive(gScriptDirUsed.load(std::memory_order_relaxed))
    {
        if (FActive)
            Enter();
    }
    ~TScriptDirScope()
    {
        // A run that made the first change of any script activates the scope only afterwards, so it
        // is checked again here.
        if (FActive || gScriptDirUsed.load(std::memory_order_relaxed))
            Leave();
    }

private:
    Q_NEVER_INLINE void Enter()
    {
        if (!gScriptDir.isEmpty())
            FSaved.emplace(std::exchange(gScriptDir, QString()));
    }
    Q_NEVER_INLINE void Leave()
    {
        if (!gScriptDir.isEmpty() || FSaved)
            gScriptDir = FSaved ? std::move(*FSaved) : QString();
    }

    bool FActive;
    // Only a scope that saved a folder holds a text, so the runs of every row set up none.
    std::optional<QString> FSaved;
};

// After a run that started without a scope, as no script had changed its folder: a run that made
// the first change leaves the process's folder again, as the scope would have.
Q_ALWAYS_INLINE void leaveUnscopedRun()
{
    if (Q_UNLIKELY(gScriptDirUsed.load(std::memory_order_relaxed)))
        gScriptDir = QString();
}

// Code run without a scope of the working folder, however the run ends.
Q_ALWAYS_INLINE void runUnscoped(const TScriptCode &Code)
{
    try {
        Code.Run();
    } catch (...) {
        leaveUnscopedRun();
        throw;
    }
    leaveUnscopedRun();
}

} // namespace

TScriptProgram::TScriptProgram(std::unique_ptr<TScriptProgramImpl> Impl)
    : FImpl(std::move(Impl))
{}

TScriptProgram::~TScriptProgram() = default;

TScriptValue TScriptProgram::Run()
{
    TScriptValue result;
    Run(result);
    // What the value borrowed from (a constant, the row) may not outlive it.
    return std::move(result).owned();
}

void TScriptProgram::Run(TScriptValue &Result)
{
    TScriptDirScope dirScope;
    if (const TScriptCode *code = FImpl->SingleExpression) {
        code->Run();
        code->TakeValue(Result);
        return;
    }
    RunStatements();
    // The next run starts from the defaults again, so the value is handed over, not copied.
    TScriptFrame &frame = FImpl->Frame;
    Result = std::move(frame.ResultAssigned ? frame.Slots[0] : frame.LastValue);
}

const TScriptValue &TScriptProgram::Evaluate()
{
    // One expression (most filters) while no script has changed its folder runs without a scope.
    const TScriptCode *code = FImpl->SingleExpression;
    if (!code || gScriptDirUsed.load(std::memory_order_relaxed))
        return EvaluateInScope();
    runUnscoped(*code);
    return code->Value();
}

const TScriptValue &TScriptProgram::EvaluateInScope()
{
    TScriptDirScope dirScope;
    if (const TScriptCode *code = FImpl->SingleExpression) {
        code->Run();
        return code->Value();
    }
    RunStatements();
    return StatementsValue();
}

namespace {

void writeText(const TScriptValue &Value, QString &Text)
{
    switch (Value.kind()) {
    case svkText: {
        const QString &text = Value.text();
        ScriptCopyChars(text.constData(), text.size(), ScriptTextOfLength(Text, text.size()));
        break;
    }
    case svkInteger:
        ScriptIntegerToText(Value.toInteger(), Text);
        break;
    case svkFloat:
        ScriptFloatToText(Value.toFloat(), Text);
        break;
    case svkNull:
    case svkEmpty:
        Text = QString();
        break;
    default:
        Text = Value.toText();
        break;
    }
}

} // namespace

void TScriptProgram::RunText(QString &Text)
{
    // One expression with a working value (most calculations) while no script has changed its
    // folder runs without a scope.
    const TScriptCode *code = FImpl->SingleExpression;
    TScriptValue *working = code ? code->Working() : nullptr;
    if (!working || gScriptDirUsed.load(std::memory_order_relaxed)) {
        RunTextInScope(Text);
        return;
    }
    runUnscoped(*code);
    // A text of the value's own changes places with the text Text had, whose buffer the next run
    // then builds in.
    if (working->ownsText())
        working->exchangeBuffer(Text);
    else
        writeText(*working, Text);
}

void TScriptProgram::RunTextInScope(QString &Text)
{
    TScriptDirScope dirScope;
    const TScriptCode *code = FImpl->SingleExpression;
    if (code)
        code->Run();
    else
        RunStatements();
    writeText(code ? code->Value() : StatementsValue(), Text);
}

const TScriptValue &TScriptProgram::StatementsValue() const
{
    const TScriptFrame &frame = FImpl->Frame;
    return frame.ResultAssigned ? frame.Slots[0] : frame.LastValue;
}

void TScriptProgram::RunStatements()
{
    TScriptFrame &frame = FImpl->Frame;
    const size_t n = FImpl->SlotDefaults.size();
    for (size_t i = 0; i < n; ++i)
        frame.Slots[i] = FImpl->SlotDefaults[i];
    for (const auto &[slot, init] : FImpl->ConstantInits) {
        init.Run();
        init.TakeValue(frame.Slots[slot]);
    }
    frame.ResultAssigned = false;
    frame.LastValue.clear();
    ExecScriptStmts(FImpl->Body, frame);
}

const QString &TScriptProgram::Source() const
{
    return FImpl->Source;
}

const QString &TScriptProgram::RewrittenSource() const
{
    return FImpl->RewrittenSource;
}

TScriptInterpreter::TScriptInterpreter(const TScriptAdapter &Adapter)
    : FAdapter(Adapter)
{}

std::unique_ptr<TScriptProgram> TScriptInterpreter::Compile(const QString &Source) const
{
    return std::make_unique<TScriptProgram>(CompileScript(Source, FAdapter, Host));
}

TScriptValue TScriptInterpreter::Evaluate(const QString &Source) const
{
    return Compile(Source)->Run();
}

QString ScriptCurrentDir()
{
    return gScriptDir.isEmpty() ? QDir::currentPath() : gScriptDir;
}

void SetScriptCurrentDir(const QString &Dir)
{
    gScriptDirUsed.store(true, std::memory_order_relaxed);
    gScriptDir = QDir::cleanPath(QDir(ScriptCurrentDir()).absoluteFilePath(Dir));
}

QString ScriptAbsolutePath(const QString &FileName)
{
    if (FileName.isEmpty())
        return FileName;
    return QDir::cleanPath(QDir(ScriptCurrentDir()).absoluteFilePath(FileName));
}

} // namespace ferrolin
