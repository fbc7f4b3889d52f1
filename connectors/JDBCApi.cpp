/*
 * Calls the static methods of one Java class over JNI and turns their results into Qt values. The
 * constructor finds the class, holds it by a global reference and binds the methods that take no
 * arguments; methods that take the settings are looked up at each call. A read runs prepareSql,
 * then fetchData before each getData, and finishFetch at the end, with the Java side holding the
 * state in between. After a call into a bridge method CheckJava turns a Java exception into
 * EZelError, so a false result means that Java answered something other than 1, not that it threw.
 */
#include "connectors/JDBCApi.h"

#include "foundation/ZelException.h"
#include "platform/jvm/JavaRuntime.h"

namespace ferrolin {

namespace {

constexpr const char *BridgeClass = "sapwright_jdbc";

// A Java string of the text, made from its UTF-16 form (not modified UTF-8, which would change
// characters outside the basic plane and NUL).
jstring JavaText(JNIEnv *Env, const QString &Text)
{
    return Env->NewString(reinterpret_cast<const jchar *>(Text.utf16()), jsize(Text.size()));
}

// A null Java string is an empty text.
QString TextOf(JNIEnv *Env, jstring Value)
{
    if (!Value)
        return QString();
    // The length is passed on explicitly because JNI does not promise a terminating NUL. QString
    // copies the characters, so they can be released before the text is returned.
    const jsize length = Env->GetStringLength(Value);
    const jchar *chars = Env->GetStringChars(Value, nullptr);
    QString text(reinterpret_cast<const QChar *>(chars), length);
    Env->ReleaseStringChars(Value, chars);
    return text;
}

// The JNI signature of a static method that takes Count texts and returns Result.
QByteArray TextSignature(int Count, const char *Result)
{
    // A count of 3 with the result "I" gives
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I".
    QByteArray signature("(");
    for (int i = 0; i < Count; ++i)
        signature += "Ljava/lang/String;";
    return signature + ")" + Result;
}

} // namespace

TJDBCApi::TJDBCApi()
{
    FEnv = JavaEnvironment();
    jclass local = FEnv->FindClass(BridgeClass);
    if (!local) {
        const QString reason = TakeJavaException(FEnv);
        throw EZelError(QStringLiteral("The JDBC bridge class %1 cannot be found on the class path %2: %3")
                            .arg(QString::fromLatin1(BridgeClass), JavaClassPath(), reason));
    }
    // FindClass gives a local reference, which ends with the native frame. The global one keeps
    // the class loaded, and the method IDs bound below stay valid only as long as it is.
    Fsapwright_jdbc = static_cast<jclass>(FEnv->NewGlobalRef(local));
    FEnv->DeleteLocalRef(local);
    try {
        ffetchData = BindMethod("fetchData", "()I");
        fgetData = BindMethod("getData", "()[Ljava/lang/String;");
        fgetFieldCount = BindMethod("getFieldCount", "()I");
        FfinishFetch = BindMethod("finishFetch", "()V");
        FgetFieldMetaData = BindMethod("getFieldMetaData", "()[Ljava/lang/String;");
        FgetError = BindMethod("getlastErrorMessage", "()Ljava/lang/String;");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the global
        // reference is released here.
        FEnv->DeleteGlobalRef(Fsapwright_jdbc);
        throw;
    }
}

TJDBCApi::~TJDBCApi()
{
    FEnv->DeleteGlobalRef(Fsapwright_jdbc);
}

jmethodID TJDBCApi::BindMethod(const char *Name, const char *Signature)
{
    const jmethodID method = FEnv->GetStaticMethodID(Fsapwright_jdbc, Name, Signature);
    if (!method) {
        // A failed lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is taken. Its text is dropped because the error below names the method and
        // signature.
        TakeJavaException(FEnv);
        throw EZelError(QStringLiteral("The JDBC bridge has no method %1 with the signature %2")
                            .arg(QString::fromLatin1(Name), QString::fromLatin1(Signature)));
    }
    return method;
}

void TJDBCApi::CheckJava(const char *Method)
{
    const QString thrown = TakeJavaException(FEnv);
    if (!thrown.isEmpty())
        throw EZelError(
            QStringLiteral("The JDBC bridge failed in %1: %2").arg(QString::fromLatin1(Method), thrown));
}

// The settings are read at the moment of the call, so a change to Url, userName or Password counts
// from the next call on. A method missing on the Java side shows up here, not in the constructor.
jint TJDBCApi::CallWithSettings(const char *Name, const QString *SQL)
{
    const int count = SQL ? 4 : 3;
    const jmethodID method = BindMethod(Name, TextSignature(count, "I").constData());
    jstring texts[4] = {JavaText(FEnv, Url), JavaText(FEnv, userName), JavaText(FEnv, Password),
                        SQL ? JavaText(FEnv, *SQL) : nullptr};
    const jint result =
        SQL ? FEnv->CallStaticIntMethod(Fsapwright_jdbc, method, texts[0], texts[1], texts[2], texts[3])
            : FEnv->CallStaticIntMethod(Fsapwright_jdbc, method, texts[0], texts[1], texts[2]);
    // The references go before CheckJava, which may throw and would skip their release. JNI allows
    // DeleteLocalRef while an exception is pending. Without SQL the fourth entry is null and is
    // passed over.
    for (jstring text : texts) {
        if (text)
            FEnv->DeleteLocalRef(text);
    }
    CheckJava(Name);
    return result;
}

bool TJDBCApi::checkConnection()
{
    return CallWithSettings("connect", nullptr) == 1;
}

QString TJDBCApi::GetListOfTables()
{
    const jmethodID method = BindMethod("getTables", TextSignature(3, "Ljava/lang/String;").constData());
    jstring url = JavaText(FEnv, Url);
    jstring user = JavaText(FEnv, userName);
    jstring password = JavaText(FEnv, Password);
    auto tables =
        static_cast<jstring>(FEnv->CallStaticObjectMethod(Fsapwright_jdbc, method, url, user, password));
    FEnv->DeleteLocalRef(url);
    FEnv->DeleteLocalRef(user);
    FEnv->DeleteLocalRef(password);
    CheckJava("getTables");
    QString text = TextOf(FEnv, tables);
    if (tables)
        FEnv->DeleteLocalRef(tables);
    // One separator is removed at most: "A;B;" becomes "A;B", and an empty text stays empty.
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text;
}

bool TJDBCApi::prepareSql(const QString &SQL)
{
    return CallWithSettings("prepareSql", &SQL) == 1;
}

bool TJDBCApi::fetchData()
{
    const jint result = FEnv->CallStaticIntMethod(Fsapwright_jdbc, ffetchData);
    CheckJava("fetchData");
    return result == 1;
}

StringArray TJDBCApi::CallTextArray(jmethodID Method, const char *Name)
{
    auto array = static_cast<jobjectArray>(FEnv->CallStaticObjectMethod(Fsapwright_jdbc, Method));
    // This has to come before the array is touched: after an exception the returned reference
    // means nothing.
    CheckJava(Name);
    StringArray texts;
    if (!array)
        return texts;
    const jsize length = FEnv->GetArrayLength(array);
    texts.reserve(length);
    for (jsize i = 0; i < length; ++i) {
        auto element = static_cast<jstring>(FEnv->GetObjectArrayElement(array, i));
        // A null element still adds an empty text, so the positions keep matching the columns.
        texts << TextOf(FEnv, element);
        // Released in each round, as local references would otherwise pile up until the native
        // frame ends: 200 columns of metadata at eight texts each would hold 1600.
        if (element)
            FEnv->DeleteLocalRef(element);
    }
    FEnv->DeleteLocalRef(array);
    return texts;
}

StringArray TJDBCApi::getData()
{
    return CallTextArray(fgetData, "getData");
}

qint32 TJDBCApi::getFieldCount()
{
    const jint count = FEnv->CallStaticIntMethod(Fsapwright_jdbc, fgetFieldCount);
    CheckJava("getFieldCount");
    return count;
}

StringArray TJDBCApi::getFieldMetaData()
{
    return CallTextArray(FgetFieldMetaData, "getFieldMetaData");
}

void TJDBCApi::finishFetch()
{
    FEnv->CallStaticVoidMethod(Fsapwright_jdbc, FfinishFetch);
    CheckJava("finishFetch");
}

QString TJDBCApi::GetLastError()
{
    auto text = static_cast<jstring>(FEnv->CallStaticObjectMethod(Fsapwright_jdbc, FgetError));
    CheckJava("getlastErrorMessage");
    QString result = TextOf(FEnv, text);
    if (text)
        FEnv->DeleteLocalRef(text);
    return result;
}

} // namespace ferrolin
