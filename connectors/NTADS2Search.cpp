// The directory component's paged search and the texts of its values.

#include "connectors/NTADS2.h"

#include "foundation/ZelToolsDates.h"
#include "platform/ldap/LdapConnection.h"
#include "platform/ldap/LdapEscape.h"

#include <QDateTime>
#include <QTimeZone>

#include <exception>

namespace ferrolin {

namespace {

// The two time syntaxes differ in the year, four digits against two, so SearchValue must tell
// DirectoryTimeText which one it has.
const QString GeneralizedTimeSyntax = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.24");
const QString UtcTimeSyntax = QStringLiteral("1.3.6.1.4.1.1466.115.121.1.53");

// "YYYYMMDDHHMMSS[.fff]Z" (generalized time) or "YYMMDDHHMMSSZ" (UTC time) as stored, in UTC.
QString DirectoryTimeText(const QByteArray &Value, bool TwoDigitYear)
{
    const QString text = QString::fromLatin1(Value);
    const int yearDigits = TwoDigitYear ? 2 : 4;
    bool ok = false;
    int year = text.left(yearDigits).toInt(&ok);
    if (!ok)
        return text;
    // Two-digit years turn at 50: 49 is 2049 and 50 is 1950.
    if (TwoDigitYear)
        year += year < 50 ? 2000 : 1900;
    // Behind the year both forms have the same layout: month at 0, day at 2, hour at 4, minute at
    // 6, second at 8. "240131120000Z" gives the year 2024 and the rest "0131120000Z".
    const QString rest = text.mid(yearDigits);
    const QDate date(year, rest.mid(0, 2).toInt(), rest.mid(2, 2).toInt());
    int milliseconds = 0;
    if (rest.size() > 10 && (rest[10] == QLatin1Char('.') || rest[10] == QLatin1Char(',')))
        milliseconds = (rest.mid(11, 3) + QStringLiteral("00")).left(3).toInt();
    const QTime time(rest.mid(4, 2).toInt(), rest.mid(6, 2).toInt(), rest.mid(8, 2).toInt(), milliseconds);
    const QDateTime moment(date, time, QTimeZone::utc());
    // A text that makes no valid moment is shown as it was stored, so the user still sees the
    // value.
    return moment.isValid() ? DateTimeMsText(moment) : text;
}

// A file time (100-nanosecond steps since 1601-01-01 UTC) as its UTC date and time; 0 is empty.
QString FileTimeText(const QByteArray &Value)
{
    bool ok = false;
    const qint64 ticks = Value.toLongLong(&ok);
    if (!ok)
        return QString::fromLatin1(Value);
    // Without this test an unset time would show as the first day of 1601.
    if (ticks == 0)
        return QString();
    const QDateTime start(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    // 10000 steps make a millisecond: 116444736000000000 becomes 11644473600000 ms, which is
    // 1970-01-01.
    return DateTimeMsText(start.addMSecs(ticks / 10000));
}

} // namespace

// Turns one attribute of a row into display text. Of several values only the first is used, and a
// missing attribute gives an empty text, not an exception as in GetPropertyValue.
QString TNTADS2::SearchValue(TLdapConnection &Connection, const TLdapEntry &Entry, const QString &Attribute)
{
    const std::vector<QByteArray> *values = Entry.Find(Attribute);
    // The name of the object is its distinguished name, also where the directory keeps no
    // attribute of that name.
    if ((!values || values->empty()) &&
        Attribute.compare(QLatin1String("distinguishedName"), Qt::CaseInsensitive) == 0)
        return Entry.DN;
    if (!values || values->empty())
        return QString();
    const QByteArray &value = values->front();
    // Must come before the syntax test: these are stored as plain large integers and would
    // otherwise be shown as a row of digits.
    if (Attribute == QLatin1String("pwdLastSet") || Attribute == QLatin1String("lastLogon"))
        return FileTimeText(value);
    const QString syntax = Connection.SyntaxOf(Attribute);
    if (syntax == OctetStringSyntax)
        return QString::fromLatin1(value.toHex().toUpper());
    if (syntax == GeneralizedTimeSyntax || syntax == UtcTimeSyntax)
        return DirectoryTimeText(value, syntax == UtcTimeSyntax);
    return QString::fromUtf8(value);
}

bool TNTADS2::ExecuteSearch(qint32 Index)
{
    return ExecuteSearch(nullptr, Index);
}

// Reads its request from Search and Fields and reports each row through OnSearch, with the texts
// of the row in Values. The result is true once some requested field had a text; with no Fields it
// stays false, however many rows arrive.
bool TNTADS2::ExecuteSearch(QStringList *ReturnList, qint32 Index)
{
    ClearError();
    if (OnSearchStart)
        OnSearchStart(*this, Index);
    bool found = false;
    // What the row handler raises is the caller's, not a directory failure: it ends the search and
    // goes on to the caller.
    std::exception_ptr handlerError;
    Run([&] {
        const TPath path = ParsePath(Search.SearchPath);
        const std::shared_ptr<TLdapConnection> connection = Connect(path.Server);
        // Values gets one place for each field, so that Values[i] belongs to Fields[i] and can be
        // assigned by index for every row.
        Values.clear();
        for (qsizetype i = 0; i < Fields.size(); ++i)
            Values << QString();
        QString filter;
        const QString category = EscapeFilterValue(Search.ObjectCatagory, false);
        // SearchFilter goes in as written, without brackets, so whoever sets it must escape its
        // values, as locateobjects does. "Computer" with "operatingsystem=*server*" gives
        // "(&(objectCategory=Computer)(operatingsystem=*server*))". With neither set, the filter
        // stays empty.
        if (!Search.ObjectCatagory.isEmpty() && !Search.SearchFilter.isEmpty())
            filter = QStringLiteral("(&(objectCategory=%1)(%2))").arg(category, Search.SearchFilter);
        else if (!Search.ObjectCatagory.isEmpty())
            filter = QStringLiteral("(objectCategory=%1)").arg(category);
        else if (!Search.SearchFilter.isEmpty())
            filter = QStringLiteral("(%1)").arg(Search.SearchFilter);
        // The two class attributes are requested besides the caller's fields because the handler
        // is also given the class of the entry.
        QStringList attributes = Fields;
        attributes << QStringLiteral("objectClass") << QStringLiteral("structuralObjectClass");
        qint64 count = 0;
        connection->Search(path.DN, Search.SearchSubs ? TLdapScope::Subtree : TLdapScope::OneLevel, filter,
                           attributes, FRowCount, [&](const TLdapEntry &Entry) {
                               for (qsizetype i = 0; i < Fields.size(); ++i) {
                                   Values[i] = SearchValue(*connection, Entry, Fields[i]);
                                   found = found || !Values[i].isEmpty();
                               }
                               ++count;
                               // Added before the handler runs, so the row on which it aborts is
                               // in the list too.
                               if (ReturnList)
                                   ReturnList->append(Entry.DN);
                               bool abort = false;
                               try {
                                   if (OnSearch)
                                       OnSearch(*this, path.Prefix + Entry.DN, EntryClass(Entry), count,
                                                Index, abort);
                               } catch (...) {
                                   handlerError = std::current_exception();
                                   abort = true;
                               }
                               return !abort;
                           });
    });
    if (OnSearchStop)
        OnSearchStop(*this, Index);
    // Raised again only after OnSearchStop, so the caller's closing step also runs when its row
    // handler failed.
    if (handlerError)
        std::rethrow_exception(handlerError);
    return found;
}

} // namespace ferrolin
