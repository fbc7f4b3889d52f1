#pragma once

// The JDBC bridge: reads from any database that has a JDBC driver, through the static methods of
// the Java class sapwright_jdbc (connectors/java) in the process's Java virtual machine. The Java
// side keeps the connection, the statement and the current row between calls; the bridge keeps
// only the settings. Texts cross as UTF-16 in both directions. A bridge object is used on the
// thread that made it.
//
// A JDBC address can make the driver load and run code, so a package that names one is trusted
// as its scripts are.

#include "foundation/ZelTypesValues.h"

#include <jni.h>

#include <QString>

namespace ferrolin {

class TJDBCApi
{
public:
    // Binds the Java class and its argument-less methods, starting the JVM at the first use in the
    // process. Raises EZelError naming the class or the method and its signature when they are
    // missing, or when the JVM cannot start.
    TJDBCApi();
    ~TJDBCApi();
    TJDBCApi(const TJDBCApi &) = delete;
    TJDBCApi &operator=(const TJDBCApi &) = delete;

    QString Url;
    QString userName;
    QString Password;

    // A connection can be made with the settings.
    bool checkConnection();
    // The table names of the database, ";"-separated, without a trailing ";".
    QString GetListOfTables();
    // Connects and runs the statement; true when its rows are ready to be fetched.
    bool prepareSql(const QString &SQL);
    // Moves to the next row; false at the end.
    bool fetchData();
    // The current row's values as texts, one per column; a null value is an empty text.
    StringArray getData();
    qint32 getFieldCount();
    // Eight texts per column: name, type name, length, precision, scale, (not used), nullability
    // ("0": no nulls), (not used).
    StringArray getFieldMetaData();
    // Ends the fetch and releases the result.
    void finishFetch();
    // The text of the Java side's last failure.
    QString GetLastError();

private:
    jmethodID BindMethod(const char *Name, const char *Signature);
    // Calls a static method that takes the three settings and, when given, SQL.
    jint CallWithSettings(const char *Name, const QString *SQL);
    StringArray CallTextArray(jmethodID Method, const char *Name);
    // A pending Java exception becomes EZelError naming the method.
    void CheckJava(const char *Method);

    JNIEnv *FEnv = nullptr;
    jclass Fsapwright_jdbc = nullptr;
    jmethodID ffetchData = nullptr;
    jmethodID fgetFieldCount = nullptr;
    jmethodID fgetData = nullptr;
    jmethodID FfinishFetch = nullptr;
    jmethodID FgetFieldMetaData = nullptr;
    jmethodID FgetError = nullptr;
};

} // namespace ferrolin
