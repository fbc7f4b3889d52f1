/*
 * Decides whether a name in the builder's SQL needs quotes, and turns a driver's database name
 * into a dialect. QuoteSqlName asks IsPlainName, which checks the characters first, then two
 * sources of reserved words, and last whether the server would keep the name's letter case. Which
 * quotes and which folding apply comes from the dialect's record, so no dialect is treated
 * specially here. The word set and the name table are constant once built.
 */
#include "workbench/querybuilder/QuerySyntaxUn.h"

#include "foundation/ZelToolsIdentifiers.h"

#include <QSet>

namespace ferrolin {

// Matches the trimmed, upper-cased name against the start of each entry and takes the first hit,
// so " MariaDB 10" gives qsMySql. An empty or unknown name falls back to qsAnsi.
TQuerySyntax QuerySyntaxOfDbmsName(const QString &DbmsName)
{
    const QString name = DbmsName.trimmed().toUpper();
    struct TEntry
    {
        const char *Start;
        TQuerySyntax Dialect;
    };
    // By the start of the name, as drivers report them ("Microsoft SQL Server", "MariaDB", "DB2/LINUXX8664").
    static const TEntry entries[] = {{"MICROSOFT SQL SERVER", qsSqlServer},
                                     {"SQL SERVER", qsSqlServer},
                                     {"ACCESS", qsAccess},
                                     {"MS JET", qsAccess},
                                     {"ORACLE", qsOracle},
                                     {"MYSQL", qsMySql},
                                     {"MARIADB", qsMySql},
                                     {"POSTGRESQL", qsPostgreSql},
                                     {"FIREBIRD", qsFirebird},
                                     {"INTERBASE", qsFirebird},
                                     {"SQLITE", qsSqlite},
                                     {"DB2", qsDb2},
                                     {"INFORMIX", qsInformix},
                                     {"IDS", qsInformix},
                                     {"ADAPTIVE SERVER", qsSybase},
                                     {"SYBASE", qsSybase},
                                     {"SQL ANYWHERE", qsSybase}};
    // The comparison is case-sensitive and the name is in upper case by now, so an entry with a
    // small letter in it would never match.
    for (const TEntry &e : entries)
        if (name.startsWith(QLatin1String(e.Start)))
            return e.Dialect;
    return qsAnsi;
}

bool IsQueryKeyword(const QString &Word)
{
    // The words that are reserved in one of the dialects and may well be a column's name.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"ADD",          "ALL",        "ALTER",        "AND",          "ANY",
              "AS",           "ASC",        "BETWEEN",      "BY",           "CASE",
              "CAST",         "CHECK",      "COLUMN",       "CONSTRAINT",   "CREATE",
              "CROSS",        "CURRENT",    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
              "CURRENT_USER", "DATABASE",   "DATE",         "DEFAULT",      "DELETE",
              "DESC",         "DISTINCT",   "DROP",         "ELSE",         "END",
              "EXCEPT",       "EXISTS",     "FALSE",        "FETCH",        "FOR",
              "FOREIGN",      "FROM",       "FULL",         "GRANT",        "GROUP",
              "HAVING",       "IN",         "INDEX",        "INNER",        "INSERT",
              "INTERSECT",    "INTO",       "IS",           "JOIN",         "KEY",
              "LEFT",         "LEVEL",      "LIKE",         "LIMIT",        "MINUS",
              "NATURAL",      "NOT",        "NULL",         "NUMBER",       "OF",
              "OFFSET",       "ON",         "OR",           "ORDER",        "OUTER",
              "PRIMARY",      "REFERENCES", "RIGHT",        "ROW",          "ROWNUM",
              "ROWS",         "SELECT",     "SESSION",      "SET",          "SIZE",
              "SOME",         "TABLE",      "THEN",         "TIME",         "TIMESTAMP",
              "TO",           "TOP",        "TRUE",         "UNION",        "UNIQUE",
              "UPDATE",       "USER",       "USING",        "VALUE",        "VALUES",
              "VIEW",         "WHEN",       "WHERE",        "WITH"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    // The set holds upper-case words, so the word is raised before the lookup and "Order" is found
    // as "ORDER".
    return words.contains(Word.toUpper());
}

bool IsPlainName(TQuerySyntax Dialect, const QString &Name)
{
    if (Name.isEmpty())
        return false;
    // Only ASCII letters, digits and the underscore pass, and a digit may not come first: "Col1"
    // is plain, while "1Col", "Unit Price" and any name with an accented letter need quotes.
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    // A name the server would fold into another spelling is not plain either. Where names fold to
    // upper case, "ORDERS" may stand bare, but "Orders" would be looked up as "ORDERS" and so
    // needs its quotes.
    return !IsQueryKeyword(Name) && !IsSqlReservedWord(Name) &&
           FoldName(DbDialectOf(Dialect).Fold, Name) == Name;
}

QString QuoteSqlName(TQuerySyntax Dialect, const QString &Name, bool QuoteAll)
{
    if (!QuoteAll && IsPlainName(Dialect, Name))
        return Name;
    return DbDialectOf(Dialect).QuotedName(Name);
}

} // namespace ferrolin
