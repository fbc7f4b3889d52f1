// Python.h comes first: it sets the feature macros the system headers read.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/PythonDMUn.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"
#include "script/ScriptError.h"

#include <QByteArray>

#include <algorithm>
#include <mutex>

namespace ferrolin {

struct TPythonDM::TNamespace
{
    PyObject *Dict = nullptr;
    // The functions' tie to their runner, cut when the runner goes, so a function a script kept
    // elsewhere cannot reach a runner that is gone.
    PyObject *Tie = nullptr;
};

namespace {

const char *const tieName = "ferrolin.python-runner";
// The name the lines of a user's script carry in tracebacks, apart from the runner's own code.
const char *const scriptFileName = "<script>";

// Holds the interpreter lock for the calls made in its scope, on whichever thread.
class TPythonLock
{
public:
    TPythonLock()
        : FState(PyGILState_Ensure())
    {}
    ~TPythonLock() { PyGILState_Release(FState); }

    TPythonLock(const TPythonLock &) = delete;
    TPythonLock &operator=(const TPythonLock &) = delete;

private:
    PyGILState_STATE FState;
};

struct TRuntime
{
    bool Started = false;
    QString Failure;
};

// Starts the runtime once per process. A start that fails leaves the program running: every runner
// then raises the reason instead.
const TRuntime &startRuntime()
{
    static TRuntime runtime;
    static std::once_flag once;
    std::call_once(once, [] {
        PyConfig config;
        PyConfig_InitIsolatedConfig(&config);
        config.install_signal_handlers = 0;
        PyStatus status = PyStatus_Ok();
        // Where the standard library lives, when not where the runtime was built to find it.
        const QByteArray home = qgetenv("FERROLIN_PYTHON_HOME");
        if (!home.isEmpty())
            status = PyConfig_SetBytesString(&config, &config.home, home.constData());
        if (!PyStatus_Exception(status))
            status = Py_InitializeFromConfig(&config);
        PyConfig_Clear(&config);
        if (PyStatus_Exception(status)) {
            runtime.Failure = PyStatus_IsExit(status) ? QStringLiteral("exit code %1").arg(status.exitcode)
                              : status.err_msg        ? QString::fromUtf8(status.err_msg)
                                                      : QStringLiteral("unknown reason");
            return;
        }
        // Nothing a script prints reaches the program's own output.
        PyRun_SimpleString("import os, sys\nsys.stdout = sys.stderr = open(os.devnull, 'w')\n");
        runtime.Started = true;
        // Let go of the lock the start took, so that any thread can take it for a script.
        PyEval_SaveThread();
    });
    if (!runtime.Started)
        throw EZelError(QStringLiteral("Python could not be properly initialized: ") + runtime.Failure);
    return runtime;
}

// The text of a Python object, as str() writes it; empty when it has none.
QString textOf(PyObject *Object)
{
    PyObject *text = PyObject_Str(Object);
    if (!text) {
        PyErr_Clear();
        return QString();
    }
    Py_ssize_t size = 0;
    const char *utf8 = PyUnicode_AsUTF8AndSize(text, &size);
    const QString result = utf8 ? QString::fromUtf8(utf8, size) : QString();
    if (!utf8)
        PyErr_Clear();
    Py_DECREF(text);
    return result;
}

QString attributeText(PyObject *Object, const char *Name)
{
    PyObject *value = PyObject_GetAttrString(Object, Name);
    if (!value) {
        PyErr_Clear();
        return QString();
    }
    const QString text = textOf(value);
    Py_DECREF(value);
    return text;
}

int attributeNumber(PyObject *Object, const char *Name)
{
    PyObject *value = PyObject_GetAttrString(Object, Name);
    if (!value) {
        PyErr_Clear();
        return 0;
    }
    const long number = PyLong_Check(value) ? PyLong_AsLong(value) : 0;
    PyErr_Clear();
    Py_DECREF(value);
    return int(number);
}

// The pending Python exception as a script error: its type and message, and the line of the
// script where it arose (the innermost traceback entry of the script's own code).
[[noreturn]] void raisePythonError()
{
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    const QString name =
        type ? QString::fromUtf8(reinterpret_cast<PyTypeObject *>(type)->tp_name) : QStringLiteral("Error");
    QString message = value ? textOf(value) : QString();
    int line = 0, column = 1;
    if (value && PyErr_GivenExceptionMatches(type, PyExc_SyntaxError)) {
        message = attributeText(value, "msg");
        line = attributeNumber(value, "lineno");
        column = std::max(attributeNumber(value, "offset"), 1);
    } else {
        PyObject *entry = traceback;
        Py_XINCREF(entry);
        while (entry && entry != Py_None) {
            PyObject *frame = PyObject_GetAttrString(entry, "tb_frame");
            PyObject *code = frame ? PyObject_GetAttrString(frame, "f_code") : nullptr;
            if (code && attributeText(code, "co_filename") == QLatin1String(scriptFileName))
                line = attributeNumber(entry, "tb_lineno");
            Py_XDECREF(code);
            Py_XDECREF(frame);
            PyObject *next = PyObject_GetAttrString(entry, "tb_next");
            PyErr_Clear();
            Py_DECREF(entry);
            entry = next;
        }
        Py_XDECREF(entry);
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    throw EScriptError(message.isEmpty() ? name : name + QStringLiteral(": ") + message, line, column);
}

TPythonDM *runnerOf(PyObject *Tie)
{
    return static_cast<TPythonDM *>(PyCapsule_GetContext(Tie));
}

// Calls Handler with the runner of Tie, turning anything the program raises into a Python
// exception: no C++ exception may cross the interpreter's frames.
template<typename F>
PyObject *withRunner(PyObject *Tie, F &&Handler)
{
    TPythonDM *runner = runnerOf(Tie);
    if (!runner) {
        PyErr_SetString(PyExc_RuntimeError, "the runner of this function has ended");
        return nullptr;
    }
    try {
        return Handler(*runner);
    } catch (const std::exception &e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "unknown error");
    }
    return nullptr;
}

PyObject *getVariable(PyObject *Tie, PyObject *Args)
{
    PyObject *name = nullptr;
    if (!PyArg_ParseTuple(Args, "O:GetVariable", &name))
        return nullptr;
    return withRunner(Tie, [name](TPythonDM &Runner) {
        const QByteArray answer =
            Runner.OnGetVariable ? Runner.OnGetVariable(textOf(name)).toUtf8() : QByteArray();
        return PyUnicode_FromStringAndSize(answer.constData(), answer.size());
    });
}

PyObject *setVariable(PyObject *Tie, PyObject *Args)
{
    PyObject *name = nullptr, *value = nullptr;
    if (!PyArg_ParseTuple(Args, "OO:SetVariable", &name, &value))
        return nullptr;
    return withRunner(Tie, [name, value](TPythonDM &Runner) {
        if (Runner.OnSetVariable)
            Runner.OnSetVariable(textOf(name), textOf(value));
        Py_RETURN_NONE;
    });
}

PyObject *writeToLog(PyObject *Tie, PyObject *Args)
{
    PyObject *message = nullptr;
    if (!PyArg_ParseTuple(Args, "O:WriteToLog", &message))
        return nullptr;
    return withRunner(Tie, [message](TPythonDM &Runner) {
        if (Runner.OnWriteLog) {
            TLogMessage log;
            log.Status = QStringLiteral("Information");
            log.MessageText = textOf(message);
            Runner.OnWriteLog(log);
        }
        Py_RETURN_NONE;
    });
}

PyMethodDef runnerFunctions[] = {
    {"GetVariable", getVariable, METH_VARARGS, "GetVariable(name): the text of a package variable"},
    {"SetVariable", setVariable, METH_VARARGS, "SetVariable(name, value): sets a package variable"},
    {"WriteToLog", writeToLog, METH_VARARGS, "WriteToLog(message): logs the message"},
};

// The result object: its one attribute Value is found in any letter case.
const char *const resultClass = R"(class _ResultVariable:
    __slots__ = ('_value',)
    def __init__(self):
        object.__setattr__(self, '_value', None)
    def __getattr__(self, name):
        if name.lower() == 'value':
            return object.__getattribute__(self, '_value')
        raise AttributeError(name)
    def __setattr__(self, name, value):
        if name.lower() != 'value':
            raise AttributeError(name)
        object.__setattr__(self, '_value', value)
Result = _ResultVariable()
del _ResultVariable
)";

// Runs Source, named FileName, in Dict; raises the script error of a failure.
void run(PyObject *Dict, const QByteArray &Source, const char *FileName)
{
    PyObject *code = Py_CompileString(Source.constData(), FileName, Py_file_input);
    PyObject *result = code ? PyEval_EvalCode(code, Dict, Dict) : nullptr;
    Py_XDECREF(code);
    if (!result)
        raisePythonError();
    Py_DECREF(result);
}

TScriptValue valueOf(PyObject *Value)
{
    if (Value == Py_None)
        return TScriptValue::null();
    if (PyBool_Check(Value))
        return TScriptValue(Value == Py_True);
    if (PyLong_Check(Value)) {
        int overflow = 0;
        const long long number = PyLong_AsLongLongAndOverflow(Value, &overflow);
        if (!overflow)
            return TScriptValue(qint64(number));
        PyErr_Clear();
    }
    if (PyFloat_Check(Value))
        return TScriptValue(PyFloat_AsDouble(Value));
    return TScriptValue(textOf(Value));
}

} // namespace

TPythonDM::TPythonDM()
    : FNamespace(std::make_unique<TNamespace>())
{
    startRuntime();
    TPythonLock lock;
    static char anchor;
    PyObject *dict = PyDict_New();
    PyObject *tie = PyCapsule_New(&anchor, tieName, nullptr);
    PyCapsule_SetContext(tie, this);
    PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins());
    PyObject *name = PyUnicode_FromString("__main__");
    PyDict_SetItemString(dict, "__name__", name);
    Py_DECREF(name);
    for (PyMethodDef &function : runnerFunctions) {
        PyObject *callable = PyCFunction_NewEx(&function, tie, nullptr);
        PyDict_SetItemString(dict, function.ml_name, callable);
        Py_DECREF(callable);
    }
    try {
        run(dict, QByteArray(resultClass), "<runner>");
    } catch (...) {
        PyCapsule_SetContext(tie, nullptr);
        Py_DECREF(tie);
        Py_DECREF(dict);
        throw;
    }
    FNamespace->Dict = dict;
    FNamespace->Tie = tie;
}

TPythonDM::~TPythonDM()
{
    TPythonLock lock;
    PyCapsule_SetContext(FNamespace->Tie, nullptr);
    Py_DECREF(FNamespace->Tie);
    Py_DECREF(FNamespace->Dict);
}

void TPythonDM::Execute(const QString &Script)
{
    QString text = AnsiToString(StringToAnsi(Script));
    text.remove(QLatin1Char('\r'));
    if (!text.endsWith(QLatin1Char('\n')))
        text.append(QLatin1Char('\n'));
    TPythonLock lock;
    run(FNamespace->Dict, text.toUtf8(), scriptFileName);
}

void TPythonDM::SetName(const QString &Name, const QString &Value)
{
    TPythonLock lock;
    const QByteArray name = Name.toUtf8();
    PyObject *key = PyUnicode_FromStringAndSize(name.constData(), name.size());
    const bool identifier = key && PyUnicode_IsIdentifier(key) == 1;
    if (!identifier) {
        PyErr_Clear();
        Py_XDECREF(key);
        throw EZelError(QStringLiteral("%1 is not a name a Python script can use").arg(Name));
    }
    const QByteArray text = Value.toUtf8();
    PyObject *value = PyUnicode_FromStringAndSize(text.constData(), text.size());
    const int stored = value ? PyDict_SetItem(FNamespace->Dict, key, value) : -1;
    Py_XDECREF(value);
    Py_DECREF(key);
    if (stored != 0) {
        PyErr_Clear();
        throw EZelError(QStringLiteral("Python could not bind the name %1").arg(Name));
    }
}

TScriptValue TPythonDM::ResultValue() const
{
    TPythonLock lock;
    PyObject *result = PyDict_GetItemString(FNamespace->Dict, "Result");
    PyObject *value = result ? PyObject_GetAttrString(result, "Value") : nullptr;
    if (!value) {
        PyErr_Clear();
        return TScriptValue::null();
    }
    TScriptValue converted = valueOf(value);
    Py_DECREF(value);
    return converted;
}

TScriptValue PythonExecute(const QString &Script)
{
    static std::mutex lock;
    static std::unique_ptr<TPythonDM> runner;
    const std::lock_guard guard(lock);
    if (!runner)
        runner = std::make_unique<TPythonDM>();
    runner->Execute(Script);
    return runner->ResultValue();
}

} // namespace ferrolin
