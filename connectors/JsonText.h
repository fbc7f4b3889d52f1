#pragma once

// The JSON reader of the web-service connectors: nlohmann's ordered_json, so members keep the
// order of the reply, and the ways the connectors turn a JSON value into a row's text.

#include "foundation/ZelTypes.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace ferrolin {

using TJson = nlohmann::ordered_json;

// The parsed text; false (Value discarded) when it is not JSON.
bool ParseJson(const QByteArray &Text, TJson &Value);

// The JSON text of a value, compact, in UTF-8 as written by the JSON writer.
QString JsonText(const TJson &Value);

// The text of a scalar value for a row: a string's content, a number as JSON writes it, "true" or
// "false"; empty for null. Objects and arrays give their JSON text.
QString JsonValueText(const TJson &Value);

// Sets a row value from a JSON value: JSON null is a null value with an empty text.
void SetValueFromJson(TTrValue &Value, const TJson &Json);

// The member of an object; null when Value is no object or lacks the member.
const TJson &JsonMember(const TJson &Value, const char *Name);

QString JsonString(const TJson &Value, const char *Name);
qint64 JsonInteger(const TJson &Value, const char *Name);

} // namespace ferrolin
