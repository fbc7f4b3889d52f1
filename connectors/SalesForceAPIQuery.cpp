// The query side of the Salesforce client: SOQL queries, result pages, records as rows, and the
// whole-object read with its fallback through the record ids.

#include "connectors/SalesForceAPI.h"

#include "foundation/ZelException.h"

#include <QRegularExpression>

namespace ferrolin {

namespace {

// Both paths end in "q=", so the encoded query text is simply appended. The queryAll resource also
// returns deleted and archived records.
const QString queryPath = QStringLiteral("/services/data/v38.0/query/?q=");
const QString queryAllPath = QStringLiteral("/services/data/v38.0/queryAll/?q=");

// The service marks a record with an "attributes" object naming its type. A compound value has no
// such mark, which is how ConvertRecord tells the two apart.
bool IsRelatedRecord(const TJson &Object)
{
    return JsonMember(JsonMember(Object, "attributes"), "type").is_string();
}

// Builds the column name in upper case and brackets: "Account.Name" becomes "[ACCOUNT.NAME]".
TTrValue NamedValue(const QString &Name, const TJson &Json)
{
    TTrValue value;
    value.FieldName = QLatin1Char('[') + Name.toUpper() + QLatin1Char(']');
    SetValueFromJson(value, Json);
    return value;
}

} // namespace

// Starts a new read: the record count returns to 0 here and then runs on across the pages that
// GetMoreData fetches.
void TSalesForceAPI::GetRecords(const QString &Sql)
{
    FCurRecNo = 0;
    // The query goes as UTF-8, so letters outside the 8-bit code page reach the service intact.
    ParseQueryResult((UseQueryAll ? queryAllPath : queryPath) + UrlEncode(Sql));
}

// An empty next address means the read has ended or was stopped, and the call then does nothing.
void TSalesForceAPI::GetMoreData()
{
    if (!FNextUrl.isEmpty())
        ParseQueryResult(FNextUrl);
}

// Flattens one record into a row. A Contact with Name "Ann" and a related Account with Name "Acme"
// gives [CONTACT.NAME] and [ACCOUNT.NAME]: own fields take the record's type as prefix, related
// ones the name of the relation. Only one level of relation is opened.
void TSalesForceAPI::ConvertRecord(const TJson &Record, TTrValues &Row) const
{
    const QString type = JsonString(JsonMember(Record, "attributes"), "type");
    for (auto member = Record.begin(); member != Record.end(); ++member) {
        const QString name = QString::fromStdString(member.key());
        if (name == QLatin1String("attributes"))
            continue;
        const TJson &value = member.value();
        if (value.is_object() && IsRelatedRecord(value)) {
            for (auto inner = value.begin(); inner != value.end(); ++inner) {
                if (inner.key() == "attributes")
                    continue;
                Row.push_back(
                    NamedValue(name + QLatin1Char('.') + QString::fromStdString(inner.key()), inner.value()));
            }
        } else if (value.is_object()) {
            // A compound value such as an address travels as its JSON text.
            Row.push_back(NamedValue(name, value));
        } else {
            Row.push_back(NamedValue(type + QLatin1Char('.') + name, value));
        }
    }
    // Numbering follows the conversion, so the ids run from 1 without a gap for the skipped
    // "attributes" members.
    for (size_t i = 0; i < Row.size(); ++i)
        Row[i].FieldID = qint32(i + 1);
}

void TSalesForceAPI::ParseQueryResult(const QString &Path)
{
    const QByteArray reply = GetInstanceResource(Path);
    TJson json;
    if (!ParseJson(reply, json) || !json.is_object())
        return;
    const TJson &done = JsonMember(json, "done");
    FDone = done.is_boolean() && done.get<bool>();
    // This is the total for the whole query, not the number of records in this page.
    FRecords = qint32(JsonInteger(json, "totalSize"));
    FNextUrl = FDone ? QString() : JsonString(json, "nextRecordsUrl");
    // A page that is not the last but names no next page would otherwise be asked for again.
    if (FNextUrl.isEmpty())
        FDone = true;
    const TJson &records = JsonMember(json, "records");
    if (!records.is_array())
        return;
    for (const TJson &record : records) {
        // Counted before the row is handed on, so a handler sees the number of its own record, and
        // GetTableRecords can tell from it whether any row was reached.
        ++FCurRecNo;
        TTrValues row;
        ConvertRecord(record, row);
        // Tested before ProcessData runs, because the id route would otherwise send requests for
        // rows that nobody receives.
        if (!onSetData)
            continue;
        bool stop = false;
        ProcessData(row, stop);
        // A stop ends the whole read, not just this page: with the next address cleared,
        // GetMoreData has nothing left to fetch.
        if (stop) {
            FDone = true;
            FNextUrl.clear();
            return;
        }
    }
}

// Both the direct route and the id route deliver their rows through here.
void TSalesForceAPI::DoSetData(const TTrValues &Row, bool &Stop)
{
    if (onSetData)
        onSetData(Row, Stop);
}

void TSalesForceAPI::GetTableRecords(const QString &Table)
{
    // The object name goes into the query text: only an API name may stand there.
    static const QRegularExpression apiName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!apiName.match(Table).hasMatch())
        throw EZelError(QStringLiteral("Not a Salesforce object name: ") + Table);
    const TZELFieldDefs fields = GetFieldsForTable(Table);
    QStringList names;
    for (const TZELFieldDef &field : fields)
        names.append(field.FieldName);
    // A SELECT needs at least one field, and Id exists on the records read here.
    if (names.isEmpty())
        names.append(QStringLiteral("Id"));
    // The chosen route stays set after this call, so later pages from GetMoreData are handled the
    // same way as the first.
    ProcessData = [this](const TTrValues &Row, bool &Stop) { DoSetData(Row, Stop); };
    try {
        GetRecords(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                   Table);
    } catch (const EZelError &) {
        // Only a refused query falls back to the ids; once rows were handed on, reading again
        // from the start would deliver them twice.
        if (FCurRecNo > 0)
            throw;
        // From here each row carries just an id, and ProcessIdRecord fetches the fields of that
        // record. FTableName must be set before the query starts, since the first row already
        // needs it.
        ProcessData = [this](const TTrValues &Row, bool &Stop) { ProcessIdRecord(Row, Stop); };
        FTableName = Table;
        GetRecords(QStringLiteral("SELECT Id from ") + Table);
    }
}

// Reports a failure through Message instead of throwing, so one unreadable record does not break
// off a read over many ids.
bool TSalesForceAPI::FetchRecordFields(const QString &Table, const QString &ID, const QString &List,
                                       QByteArray &Reply, QString &Message)
{
    try {
        Reply = GetInstanceResource(QStringLiteral("/services/data/v38.0/sobjects/") + UrlEncode(Table) +
                                    QLatin1Char('/') + UrlEncode(ID) + QStringLiteral("?fields=") +
                                    UrlEncode(List));
        return true;
    } catch (const EZelError &error) {
        Message = QStringLiteral("Error encountered during Get Record: ") + error.message();
        return false;
    }
}

// Reads one record in two requests, each naming half of the fields, which keeps the addresses
// shorter. With no known fields or an empty row nothing is delivered.
void TSalesForceAPI::ProcessIdRecord(const TTrValues &Row, bool &Stop)
{
    const qsizetype count = qsizetype(FSourceFields.size());
    if (count == 0 || Row.empty())
        return;
    // Index of the last field in the first half: 5 fields give 2, so the lists cover 0 to 2 and 3
    // to 4. A single field gives 0 and leaves the second list empty.
    const qsizetype half = (count - 1) / 2;
    TTrValues row{size_t(count), TTrValue()};
    QStringList listA, listB;
    for (qsizetype k = 0; k < count; ++k) {
        row[size_t(k)].FieldName = FSourceFields[size_t(k)].FieldName;
        row[size_t(k)].FieldID = FSourceFields[size_t(k)].FieldNo;
        (k <= half ? listA : listB).append(FSourceFields[size_t(k)].FieldName);
    }
    // The query selected only Id, so the first value is the id. Placing it in the first column
    // beforehand lets a row whose requests fail still name its record.
    const QString id = Row.front().StrValue;
    row.front().StrValue = id;
    // A failed request or unreadable reply leaves the columns of its half unfilled; the other half
    // is still tried and the row is delivered either way.
    const auto fill = [&](const QStringList &List, qsizetype From, qsizetype To) {
        QByteArray reply;
        QString message;
        TJson json;
        if (List.isEmpty() ||
            !FetchRecordFields(FTableName, id, List.join(QLatin1Char(',')), reply, message) ||
            !ParseJson(reply, json))
            return;
        for (qsizetype k = From; k <= To; ++k)
            SetValueFromJson(row[size_t(k)],
                             JsonMember(json, FSourceFields[size_t(k)].FieldName.toUtf8().constData()));
    };
    fill(listA, 0, half);
    fill(listB, half + 1, count - 1);
    DoSetData(row, Stop);
}

} // namespace ferrolin
