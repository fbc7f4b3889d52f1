/*
 * Cuts texts into fields, translates delimiter keywords, matches wildcards, sorts SQL type names
 * into classes and formats values for the log. The splitters build on each other: SplitStringCount
 * calls SplitStringEx, which picks the quoted or the plain splitter by whether the quote is blank.
 * The routines keep no changing state; the type name tables are built once and then only read.
 * FormatCount alone depends on a setting, the regional thousands separator.
 */
#include "foundation/ZelToolsStrings.h"

#include "foundation/ZelSettings.h"

#include <QSet>

namespace ferrolin {

namespace {

// The text without blanks at its ends (blanks only; a TAB is a delimiter, not padding).
QString trimBlanks(const QString &Text)
{
    // A text of blanks only makes start meet end and gives an empty result.
    qsizetype start = 0;
    qsizetype end = Text.size();
    while (start < end && Text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && Text.at(end - 1) == QLatin1Char(' '))
        --end;
    return Text.mid(start, end - start);
}

} // namespace

StringArray SplitString(const QString &Text, const QString &Delimiter)
{
    if (Delimiter.isEmpty())
        return StringArray();
    return Text.split(Delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

StringArray SplitQuotedString(const QString &Text, const QString &Delimiter, const QString &Quote)
{
    if (Delimiter.isEmpty())
        return StringArray();
    const QString quote = trimBlanks(Quote);
    StringArray result;
    // Returns the one empty element here, as SplitString does for an empty text.
    if (Text.isEmpty()) {
        result.append(QString());
        return result;
    }
    // A quoted field ends only at quote and delimiter together, so a delimiter inside the quotes
    // does not cut it.
    const QString closing = quote + Delimiter;
    qsizetype pos = 0;
    for (;;) {
        // Decided afresh for each field, so quoted and unquoted fields may be mixed in one text.
        const bool quoted = !quote.isEmpty() && QStringView(Text).mid(pos).startsWith(quote);
        const qsizetype start = quoted ? pos + quote.size() : pos;
        const qsizetype end = Text.indexOf(quoted ? closing : Delimiter, start);
        if (end < 0) {
            qsizetype stop = Text.size();
            if (quoted) {
                // The last field has no delimiter after its closing quote. That quote is dropped
                // only if it is the first one since the opening and ends the text: in "a";"b" the
                // last field starts at 5, its quote is at 6 and the size is 7, giving b. Otherwise
                // the rest is kept as it stands.
                const qsizetype firstQuote = Text.indexOf(quote, start);
                if (firstQuote >= 0 && firstQuote + quote.size() == Text.size())
                    stop = firstQuote;
            }
            result.append(Text.mid(start, stop - start));
            return result;
        }
        result.append(Text.mid(start, end - start));
        pos = end + (quoted ? closing.size() : Delimiter.size());
        // The text ended with a delimiter, which has an empty field after it: a; gives a and an
        // empty element.
        if (pos >= Text.size()) {
            result.append(QString());
            return result;
        }
    }
}

StringArray SplitStringEx(const QString &Text, const QString &Delimiter, const QString &Quote)
{
    if (!trimBlanks(Quote).isEmpty())
        return SplitQuotedString(Text, Delimiter, Quote);
    return SplitString(Text, Delimiter);
}

StringArray SplitStringCount(const QString &Text, const QString &Delimiter, const QString &Quote, int Count)
{
    StringArray result = SplitStringEx(Text, Delimiter, Quote);
    // A negative Count is treated as 0 and gives an empty array. With Count 3, a;b gains one empty
    // element and a;b;c;d loses its d.
    const qsizetype count = std::max(Count, 0);
    while (result.size() > count)
        result.removeLast();
    while (result.size() < count)
        result.append(QString());
    return result;
}

QByteArray DelimiterFromKeyword(const QString &Text)
{
    QString keyword = Text;
    // Only blanks at the end are dropped, so a text of blanks alone becomes empty and then means
    // one blank.
    while (keyword.endsWith(QLatin1Char(' ')))
        keyword.chop(1);
    if (keyword.isEmpty() || keyword == QLatin1String("SPACE"))
        return QByteArray(" ");
    if (keyword == QLatin1String("TAB"))
        return QByteArray("\t");
    if (keyword == QLatin1String("CR+LF"))
        return QByteArray("\r\n");
    if (keyword == QLatin1String("CR"))
        return QByteArray("\r");
    if (keyword == QLatin1String("LF"))
        return QByteArray("\n");
    return StringToAnsi(keyword);
}

// Walks text and mask together and remembers the last "*" and where its run began. For abcbd and
// a*bd, the first b fits but c does not fit d; the star then takes b and c in turn, and bd matches
// at the end.
bool WildcardMatch(QStringView Text, QStringView Mask, Qt::CaseSensitivity Sensitivity)
{
    const auto same = [Sensitivity](QChar MaskChar, QChar TextChar) {
        return MaskChar == TextChar ||
               (Sensitivity == Qt::CaseInsensitive && MaskChar.toCaseFolded() == TextChar.toCaseFolded());
    };
    qsizetype t = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starText = 0;
    while (t < Text.size()) {
        // The star is tested before the literal comparison; otherwise a "*" in the text would use
        // it up as an ordinary character. It starts by taking nothing.
        if (m < Mask.size() && Mask[m] == u'*') {
            starMask = m++;
            starText = t;
        } else if (m < Mask.size() && (Mask[m] == u'?' || same(Mask[m], Text[t]))) {
            ++m;
            ++t;
        } else if (starMask >= 0) {
            // The last "*" takes one more character.
            m = starMask + 1;
            // Going back to the last star is enough: what stood before it has already matched at
            // the earliest place, so a longer run for an earlier star could gain nothing.
            t = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up; stars left in the mask can stand for nothing, anything else means no
    // match.
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}

bool IsBlobTypeName(const QString &TypeName)
{
    static const QSet<QString> names = {
        "RAW",          "MEMO",           "LONGMEMO",      "BYTEA",    "BLOB",        "IMAGE",
        "MEDIUMBLOB",   "TINYBLOB",       "LONGBLOB",      "LONGCHAR", "LONGVARCHAR", "BLOB BINARY",
        "BINARY",       "SQL_VARIANT",    "XML",           "TEXT",     "NTEXT",       "LONGTEXT",
        "VARCHAR(MAX)", "VARBINARY(MAX)", "NVARCHAR(MAX)", "NCLOB",    "CLOB"};
    return names.contains(TypeName);
}

// Looks for the whole name in the groups first and only then for parts of it, so a listed name is
// never judged by what it contains.
TZelFieldType TypeNameClass(const QString &TypeName)
{
    struct Group
    {
        TZelFieldType type;
        QSet<QString> names;
    };
    static const Group groups[] = {
        {zftString, {"C",          "CHAR",          "VARCHAR",     "BINARY",      "VARBINARY",
                     "STRING",     "BINARY VARYNG", "CHAR VARYNG", "CHARACTER",   "CHARACTER VARYNG",
                     "FIXEDCHAR",  "RAW",           "MEMO",        "BLOB",        "CBLOB",
                     "MEDIUMBLOB", "TINYBLOB",      "LONGBLOB",    "BLOB BINARY", "TEXT",
                     "LONGTEXT",   "VARCHAR2"}},
        {zftWideString,
         {"NVARCHAR", "NVARCHAR2", "NATIONAL CHARACTER", "NATIONAL CHAR", "NATIONAL CHARACTER VARYNG",
          "NATIONAL CHAR VARYNG", "NTEXT", "NCHAR", "NCLOB", "XML", "WIDESTRING"}},
        {zftFloat,
         {"FLOAT", "NUMBER", "N", "REAL", "DECIMAL", "NUMERIC", "MONEY", "CURRENCY", "DEC",
          "DOUBLE PRECISION", "DOUBLE", "SMALLMONEY", "BCD", "FMTBCD"}},
        {zftInteger, {"INTEGER", "INT", "INT32", "INT64", "WORD", "BIGINT"}},
        {zftSmallInt, {"SMALLINT"}},
        {zftTinyInt, {"TINYINT", "BIT"}},
    };
    for (const Group &group : groups) {
        if (group.names.contains(TypeName))
            return group.type;
    }
    // The order of these tests matters because the words contain each other: TIMESTAMP holds TIME,
    // and SMALLDATETIME holds both DATE and TIME. DATETIME reaches the DATE test and gives
    // zftDate.
    if (TypeName.contains(QLatin1String("TIMESTAMP")))
        return zftTimeStamp;
    if (TypeName.contains(QLatin1String("SMALLDATETIME")))
        return zftSmallDateTime;
    if (TypeName.contains(QLatin1String("DATE")))
        return zftDate;
    if (TypeName.contains(QLatin1String("TIME")) || TypeName.contains(QLatin1String("DURATION")))
        return zftTime;
    // Compared as a whole, since a search for this single letter would hit many other names.
    if (TypeName == QLatin1String("D"))
        return zftDate;
    return zftString;
}

QString PlatformSuffix()
{
    return QStringLiteral(" (64bit)");
}

QString FormatCount(qint64 Value)
{
    // The sign is taken off first so that it does not count as a digit when grouping.
    QString digits = QString::number(Value < 0 ? -Value : Value);
    const QChar separator = RegionalSettings().ThousandSeparator;
    // Works from the right, so an insertion does not move the places still to come: 1234567 gets
    // separators at 4 and then at 1. Stopping at 0 keeps 123 without one in front.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return Value < 0 ? QLatin1Char('-') + digits : digits;
}

QString ValueForLog(const QString &Value)
{
    constexpr qsizetype longest = 300;
    if (Value.size() <= longest)
        return Value;
    // A surrogate pair is not cut in half.
    qsizetype cut = longest;
    // If the last character kept is the first half of a pair, the cut moves to 299. The length
    // reported is still that of the whole value, in UTF-16 units.
    if (Value.at(cut - 1).isHighSurrogate())
        --cut;
    return Value.left(cut) + QStringLiteral("... (%1 characters)").arg(Value.size());
}

} // namespace ferrolin
