/*
 * Parses JSON without exceptions and reads members leniently: a missing or null member gives an
 * empty text or 0 instead of an error.
 */
#include "connectors/JsonText.h"

namespace ferrolin {

bool ParseJson(const QByteArray &Text, TJson &Value)
{
    Value = TJson::parse(Text.constData(), Text.constData() + Text.size(), nullptr, false);
    return !Value.is_discarded();
}

QString JsonText(const TJson &Value)
{
    // Bytes that are not valid UTF-8 are written as the replacement character; the default handler
    // would throw.
    return QString::fromStdString(Value.dump(-1, ' ', false, TJson::error_handler_t::replace));
}

QString JsonValueText(const TJson &Value)
{
    if (Value.is_null())
        return QString();
    if (Value.is_string())
        return QString::fromStdString(Value.get<std::string>());
    return JsonText(Value);
}

void SetValueFromJson(TTrValue &Value, const TJson &Json)
{
    Value.ValueIsNull = Json.is_null();
    Value.StrValue = JsonValueText(Json);
}

const TJson &JsonMember(const TJson &Value, const char *Name)
{
    // One shared null value, so that a reference can be returned for a missing member too. A found
    // member is a reference into Value and lives no longer than it.
    static const TJson none;
    if (!Value.is_object())
        return none;
    const auto found = Value.find(Name);
    return found == Value.end() ? none : *found;
}

QString JsonString(const TJson &Value, const char *Name)
{
    return JsonValueText(JsonMember(Value, Name));
}

qint64 JsonInteger(const TJson &Value, const char *Name)
{
    const TJson &member = JsonMember(Value, Name);
    // A fraction is cut off, so 3.9 gives 3. The string "12" gives 12, and "12a" gives 0 as
    // toLongLong fails.
    if (member.is_number())
        return member.get<qint64>();
    if (member.is_string())
        return QString::fromStdString(member.get<std::string>()).toLongLong();
    return 0;
}

} // namespace ferrolin
