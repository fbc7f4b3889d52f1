/*
 * Reads an OData service in stages that rest on one another: the metadata gives the entity-set
 * names, a set's name leads to its entity type and that type's properties, and those properties
 * become the columns of each row built from the JSON pages. The metadata and the set names are
 * kept between calls, so looking up fields downloads only when no metadata is held. Requests start
 * as copies of one settings object, which has to be filled from the public members before anything
 * is sent.
 */
#include "connectors/ODATAAPI.h"

#include "connectors/XsltTransform.h"
#include "foundation/ZelException.h"

#include <QUrl>

namespace ferrolin {

namespace {

// Parameters stands outside the template, because an xsl:param that the caller sets must be at the
// top level. Both pieces are pasted in unchanged and have to be well-formed XSLT.
QByteArray Stylesheet(const QByteArray &Parameters, const QByteArray &Body)
{
    return R"(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">)"
           R"(<xsl:output method="text" encoding="UTF-8"/>)" +
           Parameters + R"(<xsl:template match="/">)" + Body + "</xsl:template></xsl:stylesheet>";
}

// Each name is followed by a semicolon, the last one too, as in "Orders;Items;". SplitNames relies
// on that.
const QByteArray entitySetsSheet = Stylesheet(
    "",
    R"(<xsl:for-each select="//*[local-name()='EntitySet']"><xsl:value-of select="@Name"/>;</xsl:for-each>)");

// The set's name comes in as a parameter, so it cannot change the selection.
const QByteArray entityTypeSheet =
    Stylesheet(R"(<xsl:param name="set"/>)",
               R"(<xsl:value-of select="(//*[local-name()='EntitySet'][@Name=$set])[1]/@EntityType"/>)");

// The schema is matched by namespace as well, so types of the same name in two schemas stay apart.
// Only direct Property children are taken, which leaves navigation properties out.
const QByteArray propertiesSheet = Stylesheet(
    R"(<xsl:param name="namespace"/><xsl:param name="type"/>)",
    R"(<xsl:for-each select="//*[local-name()='Schema'][@Namespace=$namespace]/*[local-name()='EntityType'][@Name=$type]/*[local-name()='Property']">)"
    R"(<xsl:value-of select="@Name"/>;</xsl:for-each>)");

QStringList SplitNames(const QString &Output)
{
    // "Orders;Items;" splits into three parts, the last one empty, and dropping it leaves the two
    // names. An empty text splits into a single empty part and so gives an empty list.
    QStringList names = Output.split(QLatin1Char(';'));
    names.removeLast();
    return names;
}

} // namespace

void TODATAAPI::ApplyConnectionSettings()
{
    // A fresh request drops whatever an earlier connection had set.
    FSettings = THttpRequest();
    // Plain http stays possible for services without a logon; the client refuses to send a user
    // name and password over it.
    FSettings.AllowPlainHttp = true;
    FSettings.FollowRedirects = true;
    FSettings.UserName = Username;
    FSettings.Password = Password;
    FSettings.BasicAuthentication = BasicAuthentication;
    FSettings.Proxy = Proxy;
    // Addresses are made by appending to Url, and relative links are resolved against it, so both
    // need the final slash. Url itself is changed; a second call finds the slash and adds none.
    if (!Url.isEmpty() && !Url.endsWith(QLatin1Char('/')))
        Url += QLatin1Char('/');
}

QByteArray TODATAAPI::Get(const QString &Address, const QByteArray &Accept)
{
    // The copy keeps the Accept header of one request from piling up in FSettings.
    THttpRequest request = FSettings;
    request.Url = Address;
    request.Headers.push_back({"Accept", Accept});
    return FIdHttp.Send(request).Body;
}

QString TODATAAPI::GetListOfTables()
{
    ApplyConnectionSettings();
    FMetadata = Get(Url + QStringLiteral("$metadata"), "application/xml,text/xml,*/*");
    FEntitySets = SplitNames(TransformXml(FMetadata, entitySetsSheet));
    return FEntitySets.join(QLatin1Char(';'));
}

TZELFieldDefs TODATAAPI::GetFieldsForTable(const QString &TableName)
{
    if (FMetadata.isEmpty())
        GetListOfTables();
    if (!FEntitySets.contains(TableName))
        throw EZelError(QStringLiteral("The OData service has no entity set \"") + TableName +
                        QLatin1Char('"'));
    const QString qualified = TransformXml(FMetadata, entityTypeSheet, {{"set", TableName}});
    // The split is at the last dot because a namespace may hold dots itself: "Sales.Model.Order"
    // gives "Sales.Model" and "Order". Without a dot the names stay empty and the error below
    // reports the type.
    const qsizetype dot = qualified.lastIndexOf(QLatin1Char('.'));
    QStringList names;
    if (dot > 0)
        names =
            SplitNames(TransformXml(FMetadata, propertiesSheet,
                                    {{"namespace", qualified.left(dot)}, {"type", qualified.mid(dot + 1)}}));
    if (names.isEmpty())
        throw EZelError(QStringLiteral("The OData metadata gives no properties for the entity set \"") +
                        TableName + QStringLiteral("\" (entity type \"") + qualified + QStringLiteral("\")"));
    TZELFieldDefs fields;
    for (const QString &name : names) {
        TZELFieldDef field;
        field.FieldNo = qint32(fields.size() + 1);
        field.FieldName = name;
        field.DataType = QStringLiteral("STRING");
        fields.push_back(field);
    }
    return fields;
}

void TODATAAPI::GetRecords(const QString &)
{
    ApplyConnectionSettings();
}

QString TODATAAPI::NextPage(const TJson &Reply) const
{
    QString link = JsonString(Reply, "@odata.nextLink");
    if (link.isEmpty())
        link = JsonString(Reply, "odata.nextLink");
    if (link.isEmpty())
        return QString();
    const QUrl root(Url);
    // With a root path of "/odata/", the link "Orders?$skiptoken=20" resolves below that folder,
    // while an absolute link replaces the root entirely.
    const QUrl next = root.resolved(QUrl(link));
    // The logon goes with every page: a page elsewhere is not followed.
    if (next.scheme() != root.scheme() || next.host() != root.host() || next.port() != root.port())
        throw EZelError(QStringLiteral("The OData service names a next page on another server: ") +
                        next.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return next.toString();
}

void TODATAAPI::GetTableRecords(const QString &Table)
{
    ApplyConnectionSettings();
    const TZELFieldDefs columns = GetFieldsForTable(Table);
    FCurRecNo = 0;
    FRecords = 0;
    FDone = false;
    FLastPage = false;
    QString address = Url + UrlEncode(Table) + QStringLiteral("?$format=json");
    while (!address.isEmpty()) {
        TJson reply;
        if (!ParseJson(Get(address, "application/json;odata=nometadata"), reply))
            break;
        const TJson &entities = JsonMember(reply, "value");
        if (!entities.is_array())
            throw EZelError(QStringLiteral("The OData reply for \"") + Table +
                            QStringLiteral("\" holds no \"value\" array"));
        // The next address is settled before any row goes out, so LastPageRead is already right
        // while the handler runs, and a refused link stops the read before this page's rows are
        // delivered.
        address = NextPage(reply);
        FLastPage = address.isEmpty();
        FRecords += qint32(entities.size());
        for (const TJson &entity : entities) {
            if (!entity.is_object())
                throw EZelError(QStringLiteral("The OData reply for \"") + Table +
                                QStringLiteral("\" holds an entity that is not an object"));
            ++FCurRecNo;
            TTrValues row;
            for (const TZELFieldDef &column : columns) {
                TTrValue value;
                value.FieldID = column.FieldNo;
                value.FieldName = column.FieldName;
                // Null is the starting state, so a property the entity leaves out still gets its
                // place and every row has the same columns in the same order.
                value.ValueIsNull = true;
                const auto member = entity.find(column.FieldName.toStdString());
                if (member != entity.end())
                    SetValueFromJson(value, *member);
                row.push_back(value);
            }
            if (!onSetData)
                continue;
            bool abort = false;
            onSetData(row, abort);
            if (abort) {
                FDone = true;
                return;
            }
        }
    }
    FLastPage = true;
}

} // namespace ferrolin
