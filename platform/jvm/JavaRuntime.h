#pragma once

// The one Java virtual machine of the process, started at the first call that needs it and kept
// until the process ends (a JVM cannot be started twice in one process).
//
// libjvm is found through JAVA_HOME (JAVA_HOME/lib/server/libjvm.so), else the JDK the program was
// built with. The class path holds the JDBC bridge's own classes (FERROLIN_JDBC_BRIDGE names its
// jar, else ferrolin-jdbc.jar beside the executable), then the JDBC drivers that
// FERROLIN_JDBC_DRIVERS lists (":"-separated jars, or folders whose jars all count), then
// CLASSPATH. The JVM runs with -Xrs, so the process keeps its own signal handling.

#include <jni.h>

#include <QString>

namespace ferrolin {

// The calling thread's JNI environment, attached to the JVM (started first when needed). Raises
// EZelError when the JVM cannot be loaded or started; the reason stays for every later call.
JNIEnv *JavaEnvironment();

// The class path the JVM is (or will be) started with.
QString JavaClassPath();

// The pending Java exception as "class: message", cleared; empty when none is pending.
QString TakeJavaException(JNIEnv *Env);

} // namespace ferrolin
