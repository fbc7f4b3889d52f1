#include "script/ScriptInterpreter.h"

#include "script/ScriptCompiler.h"

#include <QDir>

#include <atomic>

#include <utility>

namespace ferrolin {

namespace {

// The working folder of the running script; empty means the process's own.
thread_local QString gScriptDir;
// Set once any script has changed its folder: until then no run needs to look at gScriptDir, whose
// thread-local lookup is a cost on every row.
std::atomic<bool> gScriptDirUsed{false};

// Starts a run in the process's folder and restores the working folder of an enclosing run when
// the run ends, however it ends. Runs that never change the folder touch nothing.
class TScriptDirScope
{
public:
    TScriptDirScope()
        : FActive(gScriptDirUsed.load(std::memory_order_relaxed))
    {
        if (FActive && !gScriptDir.isEmpty())
            FSaved = std::exchange(gScriptDir, QString());
    }
    ~TScriptDirScope()
    {
        // A run that made the first change of any script activates the scope only afterwards, so it
        // is checked again here.
        if ((FActive || gScriptDirUsed.load(std::memory_order_relaxed)) &&
            (!gScriptDir.isEmpty() || !FSaved.isEmpty()))
            gScriptDir = std::move(FSaved);
    }

private:
    bool FActive;
    QString FSaved;
};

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
    TScriptFrame &frame = FImpl->Frame;
    if (FImpl->SingleExpression) {
        FImpl->SingleExpression->Eval(frame, Result);
        return;
    }
    const size_t n = FImpl->SlotDefaults.size();
    for (size_t i = 0; i < n; ++i)
        frame.Slots[i] = FImpl->SlotDefaults[i];
    for (const auto &[slot, init] : FImpl->ConstantInits) {
        TScriptValue value;
        init->Eval(frame, value);
        frame.Slots[slot] = std::move(value);
    }
    frame.ResultAssigned = false;
    frame.LastValue.clear();
    ExecScriptStmts(FImpl->Body, frame);
    // The next run starts from the defaults again, so the value is handed over, not copied.
    Result = std::move(frame.ResultAssigned ? frame.Slots[0] : frame.LastValue);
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
