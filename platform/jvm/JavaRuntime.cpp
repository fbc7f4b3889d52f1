/*
 * Starts a Java virtual machine inside the process and hands each calling thread its JNI
 * environment. JavaEnvironment asks Runtime, whose static result is made once by StartJavaVM: load
 * the library, find its entry point, build the options with JavaClassPath, create the VM. A failed
 * start is kept as a text rather than thrown there, so later calls raise the same reason without a
 * second attempt. TakeJavaException then turns a pending exception into text for code that has
 * made JNI calls.
 */
#include "platform/jvm/JavaRuntime.h"

#include "foundation/ZelException.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

#include <vector>

namespace ferrolin {

namespace {

using TCreateJavaVM = jint (*)(JavaVM **, void **, void *);

// The outcome of the single start attempt: a null VM means failure, and Failure then holds the
// reason.
struct TJavaRuntime
{
    JavaVM *VM = nullptr;
    QString Failure;
};

QString JvmLibraryPath()
{
    const QString home = qEnvironmentVariable("JAVA_HOME");
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("lib/server/libjvm.so"));
    return QStringLiteral(FERROLIN_JVM_LIBRARY);
}

QString BridgeJar()
{
    const QString configured = qEnvironmentVariable("FERROLIN_JDBC_BRIDGE");
    if (!configured.isEmpty())
        return configured;
    // The link resolves to the real executable and its last path section is dropped:
    // /opt/app/bin/tool gives /opt/app/bin/ferrolin-jdbc.jar, whatever the working directory is.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
           QStringLiteral("/ferrolin-jdbc.jar");
}

// Entries of a ":"-separated list; a folder stands for the jars in it.
QStringList ExpandClassPath(const QString &List)
{
    QStringList entries;
    for (const QString &entry : List.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo info(entry);
        if (info.isDir()) {
            // Sorted by name, so the order of the jars does not depend on the file system. The
            // folder itself is not listed, so loose class files in it are not found.
            for (const QString &jar :
                 QDir(entry).entryList({QStringLiteral("*.jar")}, QDir::Files, QDir::Name))
                entries << QDir(entry).filePath(jar);
        } else {
            entries << entry;
        }
    }
    return entries;
}

TJavaRuntime StartJavaVM()
{
    TJavaRuntime runtime;
    const QString library = JvmLibraryPath();
    void *handle = ::dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        runtime.Failure = QStringLiteral("The Java virtual machine cannot be loaded from %1: %2")
                              .arg(library, QString::fromLocal8Bit(::dlerror()));
        return runtime;
    }
    const auto create = reinterpret_cast<TCreateJavaVM>(::dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        runtime.Failure =
            QStringLiteral("%1 is no Java virtual machine (JNI_CreateJavaVM is missing)").arg(library);
        return runtime;
    }
    // The options hold bare pointers, so these bytes must live until the create call returns.
    const QByteArray classPath = QStringLiteral("-Djava.class.path=").toUtf8() + JavaClassPath().toUtf8();
    // -Xrs: the JVM leaves the process's signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) to the program.
    std::vector<JavaVMOption> options(2);
    options[0].optionString = const_cast<char *>(classPath.constData());
    options[1].optionString = const_cast<char *>("-Xrs");
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = jint(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv *env = nullptr;
    const jint result = create(&runtime.VM, reinterpret_cast<void **>(&env), &args);
    if (result != JNI_OK) {
        // JavaEnvironment tells success by this pointer alone.
        runtime.VM = nullptr;
        runtime.Failure = QStringLiteral("The Java virtual machine of %1 cannot start (JNI error %2)")
                              .arg(library)
                              .arg(result);
    }
    return runtime;
}

const TJavaRuntime &Runtime()
{
    // C++ runs this initialisation once, even when several threads arrive together; the others
    // wait for it.
    static const TJavaRuntime runtime = StartJavaVM();
    return runtime;
}

} // namespace

QString JavaClassPath()
{
    // The JVM takes the first match on the class path, so the bridge's own classes win over copies
    // in driver jars.
    QStringList entries{BridgeJar()};
    entries << ExpandClassPath(qEnvironmentVariable("FERROLIN_JDBC_DRIVERS"));
    entries << ExpandClassPath(qEnvironmentVariable("CLASSPATH"));
    return entries.join(QLatin1Char(':'));
}

JNIEnv *JavaEnvironment()
{
    const TJavaRuntime &runtime = Runtime();
    if (!runtime.VM)
        throw EZelError(runtime.Failure);
    JNIEnv *env = nullptr;
    // A thread that has joined before gets its environment here and skips the attachment.
    jint state = runtime.VM->GetEnv(reinterpret_cast<void **>(&env), JNI_VERSION_10);
    // A thread other than the starting one joins as a daemon, so it never keeps the JVM alive.
    if (state == JNI_EDETACHED)
        state = runtime.VM->AttachCurrentThreadAsDaemon(reinterpret_cast<void **>(&env), nullptr);
    if (state != JNI_OK || !env)
        throw EZelError(
            QStringLiteral("This thread cannot use the Java virtual machine (JNI error %1)").arg(state));
    return env;
}

QString TakeJavaException(JNIEnv *Env)
{
    jthrowable thrown = Env->ExceptionOccurred();
    if (!thrown)
        return QString();
    // Cleared first, because FindClass and the calls after it may not run with an exception
    // pending.
    Env->ExceptionClear();
    QString text = QStringLiteral("Java exception");
    jclass throwable = Env->FindClass("java/lang/Throwable");
    jmethodID toString =
        throwable ? Env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto described = static_cast<jstring>(Env->CallObjectMethod(thrown, toString));
        // toString is Java code and can itself throw; the text then stays "Java exception".
        if (described && !Env->ExceptionCheck()) {
            const jchar *chars = Env->GetStringChars(described, nullptr);
            text = QString(reinterpret_cast<const QChar *>(chars), Env->GetStringLength(described));
            Env->ReleaseStringChars(described, chars);
        }
        Env->ExceptionClear();
        if (described)
            Env->DeleteLocalRef(described);
    }
    if (throwable)
        Env->DeleteLocalRef(throwable);
    Env->DeleteLocalRef(thrown);
    return text;
}

} // namespace ferrolin
