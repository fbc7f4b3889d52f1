/*
 * Reads BrightPearl searches over HTTP and turns the JSON replies into Fields and Data. GetData
 * resets the state and reads the first page, and GetMoreData continues until Done. Each page
 * replaces Data, so a caller must take the rows before asking for more. ReadPage builds the
 * address and lets ParseSearchResult fill the fields, rows and counters; for "order" the ids found
 * there lead to a second request, whose flattened orders replace both fields and rows. Both
 * requests pass through GetWithAuth, which obtains or renews the token first. Replies of an
 * unexpected shape raise EZelError.
 */
#include "connectors/BrightPearlAPI.h"

#include "foundation/ZelException.h"

#include <QDateTime>
#include <QRegularExpression>

#include <vector>

namespace ferrolin {

namespace {

const QString serviceDomain = QStringLiteral(".brightpearl.com");

// Ties an output column to its place in the JSON: Path lists the member names from the order, or
// from the order row, down to the value. The pointers refer to string literals, so they stay valid
// for the whole run.
struct TOrderColumn
{
    QString Name;
    std::vector<const char *> Path;
};

// The 61 order columns and the 16 order-row columns, with where each value lies.
const std::vector<TOrderColumn> &OrderColumns()
{
    // Built once, at the first call. The sequence matters: ParseOrders tells order columns from
    // row columns by index alone, so all order columns must come before the row columns.
    static const std::vector<TOrderColumn> columns = [] {
        std::vector<TOrderColumn> list{
            {"id", {"id"}},
            {"parentOrderId", {"parentOrderId"}},
            {"orderTypeCode", {"orderTypeCode"}},
            {"reference", {"reference"}},
            {"orderStatusId", {"orderStatus", "orderStatusId"}},
            {"orderStatusName", {"orderStatus", "name"}},
            {"stockStatusCode", {"stockStatusCode"}},
            {"placedOn", {"placedOn"}},
            {"createdOn", {"createdOn"}},
            {"createdById", {"createdById"}},
            {"priceListId", {"priceListId"}},
            {"priceModeCode", {"priceModeCode"}},
            {"deliveryDate", {"delivery", "deliveryDate"}},
            {"shippingMethodId", {"delivery", "shippingMethodId"}},
            {"invoices", {"invoices"}},
            {"accountingCurrencyCode", {"currency", "accountingCurrencyCode"}},
            {"orderCurrencyCode", {"currency", "orderCurrencyCode"}},
            {"exchangeRate", {"currency", "exchangeRate"}},
            {"totalValuenet", {"totalValue", "net"}},
            {"totalValuetaxAmount", {"totalValue", "taxAmount"}},
        };
        for (const char *item : {"staffOwnerContactId", "projectId", "channelId", "leadSourceId", "teamId"})
            list.push_back({item, {"assignment", "current", item}});
        // Adds 3 * 12 = 36 columns; "supplier" with "email" becomes the column "supplieremail",
        // read from parties, supplier, email.
        for (const char *party : {"supplier", "delivery", "billing"})
            for (const char *item : {"contactId", "addressFullName", "companyName", "addressLine1",
                                     "addressLine2", "addressLine3", "addressLine4", "postalCode", "country",
                                     "telephone", "mobileTelephone", "email"})
                list.push_back(
                    {QString::fromLatin1(party) + QString::fromLatin1(item), {"parties", party, item}});
        // These paths start at a single order row, not at the order.
        const std::vector<TOrderColumn> rowColumns{
            {"orderRowSequence", {"orderRowSequence"}},
            {"productId", {"productId"}},
            {"productName", {"productName"}},
            {"productSku", {"productSku"}},
            {"quantity", {"quantity", "magnitude"}},
            {"ProductSize", {"productOptions", "Size"}},
            {"RowTaxRate", {"rowValue", "taxRate"}},
            {"RowTaxCode", {"rowValue", "taxCode"}},
            {"RowNetCurrencyCode", {"rowValue", "rowNet", "currencyCode"}},
            {"RowNetValue", {"rowValue", "rowNet", "value"}},
            {"RowTaxCurrencyCode", {"rowValue", "rowTax", "currencyCode"}},
            {"RowTaxValue", {"rowValue", "rowTax", "value"}},
            {"nominalCode", {"nominalCode"}},
            {"bundleParent", {"composition", "bundleParent"}},
            {"bundleChild", {"composition", "bundleChild"}},
            {"parentOrderRowId", {"composition", "parentOrderRowId"}},
        };
        list.insert(list.end(), rowColumns.begin(), rowColumns.end());
        return list;
    }();
    return columns;
}

// The number of columns placed before rowColumns: 20 listed + 5 assignment + 36 party = 61. It
// must change with that list, or ParseOrders looks up columns in the wrong object.
constexpr size_t orderValueCount = 61;

// The value at Path below Object, named Name; empty when a member on the way is missing.
TTrValue ValueAt(const TJson &Object, const std::vector<const char *> &Path, const QString &Name)
{
    TTrValue value;
    value.FieldName = Name;
    const TJson *current = &Object;
    for (const char *name : Path) {
        // The type is tested first because only an object can hold a named member, and contains
        // guards the lookup, which on a constant object needs an existing key. A null or plain
        // value on the way therefore gives an empty value that still carries its name.
        if (!current->is_object() || !current->contains(name))
            return value;
        current = &(*current)[name];
    }
    SetValueFromJson(value, *current);
    return value;
}

} // namespace

// Contacts, products and orders own themselves, so "order" gives "order", while "option-value"
// gives "product". The comparison is exact, including case.
QString BrightPearlOwner(const QString &Service)
{
    static const QStringList own{"contact", "product", "order"};
    static const QStringList product{"brand", "brightpearl-category", "option", "option-value",
                                     "product-type"};
    if (own.contains(Service))
        return Service;
    if (product.contains(Service))
        return QStringLiteral("product");
    return QString();
}

QString TBrightPearlAPI::ServiceHost() const
{
    // The code becomes part of the host name, where anything but a label would change the host.
    static const QRegularExpression label(QStringLiteral("^[a-z0-9-]+$"));
    // Blanks and capitals are tolerated: " EU1 " is used as "eu1". An empty code fails the match,
    // since the pattern needs at least one character.
    const QString code = DataCentre.trimmed().toLower();
    if (!label.match(code).hasMatch())
        throw EZelError(QStringLiteral("Not a BrightPearl data centre: \"") + DataCentre +
                        QStringLiteral("\" (letters, digits and \"-\" only, such as eu1)"));
    return QStringLiteral("https://ws-") + code + serviceDomain + QLatin1Char('/');
}

void TBrightPearlAPI::Renew()
{
    // The old token goes first, so a renewal that throws leaves none behind and the next AuthToken
    // call tries again.
    FAuthToken.clear();
    FTokenAge.Clear();
    TJson credentials;
    credentials["apiAccountCredentials"]["emailAddress"] = Email.toStdString();
    credentials["apiAccountCredentials"]["password"] = Password.toStdString();
    THttpRequest request;
    request.Method = "POST";
    request.Url = ServiceHost() + UrlEncode(accountId) + QStringLiteral("/authorise");
    request.Headers.push_back({"Content-Type", "application/json"});
    request.Body = QByteArray::fromStdString(credentials.dump());
    const THttpResponse response = FHttp.Send(request);
    TJson reply;
    // Only a non-empty string counts as a token. The clock below starts after this test, so it
    // measures the age of a token that was really received.
    if (!ParseJson(response.Body, reply) || !JsonMember(reply, "response").is_string() ||
        JsonString(reply, "response").isEmpty())
        throw EZelError(QStringLiteral("The BrightPearl authorisation answered without a token"));
    FAuthToken = JsonString(reply, "response");
    FTokenAge.Start();
    ReqTime = DateTimeFromQDateTime(QDateTime::currentDateTime());
}

// Authorises on first use and again once Expired reports true; otherwise the stored token is
// returned without a request.
QString TBrightPearlAPI::AuthToken()
{
    if (FAuthToken.isEmpty() || Expired())
        Renew();
    return FAuthToken;
}

QByteArray TBrightPearlAPI::GetWithAuth(const QString &Address)
{
    const QByteArray token = AuthToken().toUtf8();
    THttpRequest request;
    request.Url = Address;
    request.Headers.push_back({"brightpearl-auth", token});
    return FHttp.Send(request).Body;
}

// Rebuilds Fields from the column descriptions in the metadata, then Data from the results, whose
// values are matched to the columns by position.
void TBrightPearlAPI::ParseSearchResult(const QString &Address)
{
    TJson json;
    // Testing the member before json["response"] matters, as that operator would add a null member
    // to a non-constant object that lacks it.
    if (!ParseJson(GetWithAuth(Address), json) || !JsonMember(json, "response").is_object())
        throw EZelError(QStringLiteral("The BrightPearl search answered with an unexpected reply"));
    const TJson &response = json["response"];
    const TJson &meta = JsonMember(response, "metaData");
    resultsAvailable = qint32(JsonInteger(meta, "resultsAvailable"));
    resultsReturned = qint32(JsonInteger(meta, "resultsReturned"));
    // An empty page has no first or last result, so both become 0 whatever the reply says.
    firstResult = resultsReturned != 0 ? qint32(JsonInteger(meta, "firstResult")) : 0;
    lastResult = resultsReturned != 0 ? qint32(JsonInteger(meta, "lastResult")) : 0;
    Fields.clear();
    const TJson &columns = JsonMember(meta, "columns");
    if (columns.is_array())
        for (const TJson &column : columns) {
            TZELFieldDef field;
            field.FieldNo = qint32(Fields.size() + 1);
            // Field names are kept in capitals and brackets: "orderId" becomes "[ORDERID]".
            field.FieldName = QLatin1Char('[') + JsonString(column, "name").toUpper() + QLatin1Char(']');
            // The type is checked before get, which throws for a value that is not a boolean; a
            // missing or other value means not mandatory.
            field.Mandatory =
                JsonMember(column, "required").is_boolean() && JsonMember(column, "required").get<bool>();
            field.DataType = JsonString(column, "reportDataType");
            Fields.push_back(field);
        }
    Data.clear();
    const TJson &results = JsonMember(response, "results");
    if (results.is_array())
        for (const TJson &result : results) {
            TTrValues row;
            // Values beyond the known columns are dropped, and a short result gives a short row. A
            // result that is not an array still adds an empty row, which GetOrderDetails skips.
            if (result.is_array())
                for (size_t j = 0; j < result.size() && j < Fields.size(); ++j) {
                    TTrValue value;
                    value.FieldID = Fields[j].FieldNo;
                    value.FieldName = Fields[j].FieldName;
                    SetValueFromJson(value, result[j]);
                    row.push_back(value);
                }
            Data.push_back(row);
        }
}

void TBrightPearlAPI::ReadPage(qint32 First)
{
    QString address = ServiceHost() + ApiVersion() + QLatin1Char('/') + UrlEncode(accountId) +
                      QLatin1Char('/') + UrlEncode(BrightPearlOwner(Service)) + QStringLiteral("-service/") +
                      UrlEncode(Service) + QStringLiteral("-search?pageSize=500&firstResult=") +
                      QString::number(First);
    // Pages are addressed by result number, so the orders need one fixed sequence from page to
    // page.
    if (Service == QLatin1String("order"))
        address += QStringLiteral("&sort=orderId|ASC");
    // The search string is name=value pairs: each name and value is encoded, the structure kept.
    for (const QString &pair : SearchString.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates: "a=b=c" has the name "a" and the value "b=c". A pair
        // without "=" is sent as a bare name.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        address += QLatin1Char('&') +
                   (eq < 0 ? UrlEncode(pair)
                           : UrlEncode(pair.left(eq)) + QLatin1Char('=') + UrlEncode(pair.mid(eq + 1)));
    }
    // The search must be parsed first, as its rows supply the ids for the order details. The
    // counters keep the search's figures, so for "order" they count orders while Data holds order
    // rows.
    ParseSearchResult(address);
    if (Service == QLatin1String("order"))
        GetOrderDetails();
    // An empty page ends the search too: starting again from result 1 would never end.
    FDone = resultsReturned == 0 || resultsAvailable == lastResult;
    // From here lastResult is the number at which the next page starts. With 1200 results, page
    // one ends at 500 and leaves 501, page two leaves 1001, and page three ends at 1200, which
    // sets FDone.
    if (!FDone)
        ++lastResult;
}

// Needed before GetMoreData, which relies on the position and the FDone flag set here. Results are
// numbered from 1.
void TBrightPearlAPI::GetData()
{
    Data.clear();
    Fields.clear();
    resultsAvailable = resultsReturned = firstResult = lastResult = 0;
    FDone = false;
    ReadPage(1);
}

void TBrightPearlAPI::GetMoreData()
{
    // Once the search is done the call changes nothing, and Data still holds the last page;
    // callers should test Done to avoid taking it twice.
    if (!FDone)
        ReadPage(lastResult);
}

void TBrightPearlAPI::GetOrderDetails()
{
    // Without ids there is nothing to request, and Fields stays as the search defined it.
    if (Data.empty())
        return;
    // The orders of the page by their ids: a range from the first to the last id would also take
    // in the orders between them that the search excluded.
    QStringList ids;
    // The order id is taken from the first column of each search row.
    for (const TTrValues &row : Data)
        if (!row.empty())
            ids.append(UrlEncode(row.front().StrValue));
    const QString address = ServiceHost() + ApiVersion() + QLatin1Char('/') + UrlEncode(accountId) +
                            QLatin1Char('/') + UrlEncode(Service) + QStringLiteral("-service/") +
                            UrlEncode(Service) + QLatin1Char('/') + ids.join(QLatin1Char(','));
    ParseOrders(GetWithAuth(address));
}

// Every order column is declared as text, whatever its JSON type; "productSku" becomes
// "[PRODUCTSKU]".
void TBrightPearlAPI::AddColumn(const QString &Name)
{
    TZELFieldDef field;
    field.FieldNo = qint32(Fields.size() + 1);
    field.FieldName = QLatin1Char('[') + Name.toUpper() + QLatin1Char(']');
    field.DataType = QStringLiteral("STRING");
    Fields.push_back(field);
}

void TBrightPearlAPI::DefineOrderColumns()
{
    Fields.clear();
    for (const TOrderColumn &column : OrderColumns())
        AddColumn(column.Name);
}

// Flattens each order into one row per order row, repeating the order's values: an order with
// three order rows gives three rows that agree in their first 61 values.
QString TBrightPearlAPI::ParseOrders(const QByteArray &JSON)
{
    TJson json;
    if (!ParseJson(JSON, json) || !JsonMember(json, "response").is_array())
        throw EZelError(QStringLiteral("The BrightPearl order reply holds no orders"));
    // Must run before the loop, which reads Fields[k] and columns[k] side by side and needs both
    // lists in the same sequence.
    DefineOrderColumns();
    Data.clear();
    const std::vector<TOrderColumn> &columns = OrderColumns();
    for (const TJson &order : json["response"]) {
        TTrValues orderValues;
        for (size_t k = 0; k < orderValueCount; ++k)
            orderValues.push_back(ValueAt(order, columns[k].Path, Fields[k].FieldName));
        const TJson &orderRows = JsonMember(order, "orderRows");
        // An order whose orderRows is missing or not an object adds no row at all, not even one
        // with its order values.
        if (!orderRows.is_object())
            continue;
        for (const TJson &orderRow : orderRows) {
            TTrValues row = orderValues;
            for (size_t k = orderValueCount; k < columns.size(); ++k)
                row.push_back(ValueAt(orderRow, columns[k].Path, Fields[k].FieldName));
            // Numbered once the row is complete, so the ids run from 1 to 77 and equal the FieldNo
            // that AddColumn gave each column.
            for (size_t k = 0; k < row.size(); ++k)
                row[k].FieldID = qint32(k + 1);
            Data.push_back(row);
        }
    }
    return QString();
}

} // namespace ferrolin
