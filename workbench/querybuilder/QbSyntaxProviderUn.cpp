/*
 * Turns a syntax and server version into the SQL forms the builder writes, and finds the syntax
 * for a dialect number or a connection. One table, indexed by TQbSyntaxKind, supplies captions,
 * dialects and version lists. For a connection, QueryDialectNumber gives a number,
 * SyntaxOfDialectNumber makes a provider of it, and Form starts from the dialect's default form
 * and changes what the chosen version writes differently. Versions are positions in the table's
 * lists, so the table, Form and the number mapping must change together.
 */
#include "workbench/querybuilder/QbSyntaxProviderUn.h"

#include "foundation/DbDialect.h"
#include "foundation/ZelToolsConnectionStrings.h"

#include <QRegularExpression>

#include <vector>

namespace ferrolin {

namespace {

// One entry per syntax, in the order of TQbSyntaxKind: its caption, its dialect, its server
// versions (null after the last) and the version chosen when none is given.
struct TSyntaxEntry
{
    const char *Caption;
    TQuerySyntax Dialect;
    const char *Versions[5];
    // An index into Versions, not a version number: 2 for SQL Server is "SQL Server 2005".
    int DefaultVersion;
};

const TSyntaxEntry syntaxEntries[SyntaxKindCount] = {
    {"Universal", qsAnsi, {}, 0},
    {"ANSI SQL/92", qsAnsi, {}, 0},
    {"Microsoft SQL Server", qsSqlServer, {"SQL Server 7", "SQL Server 2000", "SQL Server 2005"}, 2},
    {"Microsoft Access", qsAccess, {"MS Jet 3", "MS Jet 4"}, 1},
    {"Oracle", qsOracle, {"Oracle 7", "Oracle 8", "Oracle 9", "Oracle 10"}, 3},
    {"MySQL", qsMySql, {}, 0},
    {"PostgreSQL", qsPostgreSql, {}, 0},
    {"Interbase", qsFirebird, {}, 0},
    {"Firebird", qsFirebird, {"Firebird v.1", "Firebird v.1.5", "Firebird v.2.0"}, 1},
    {"Informix", qsInformix, {"Informix 8", "Informix 9", "Informix 10"}, 2},
    {"SQLite", qsSqlite, {}, 0},
    {"ANSI SQL/89", qsAnsi, {}, 0},
    {"Sybase", qsSybase, {"ASA", "ASE"}, 0},
    {"ANSI SQL/2003", qsAnsi, {}, 0},
    {"DB2", qsDb2, {}, 0},
};

} // namespace

const QStringList &SyntaxProviderCaptions()
{
    static const QStringList captions = [] {
        QStringList list;
        for (const TSyntaxEntry &e : syntaxEntries)
            list << QString::fromLatin1(e.Caption);
        return list;
    }();
    return captions;
}

const QStringList &ServerVersionCaptions(TQbSyntaxKind Kind)
{
    // Built once for all kinds, so the references handed out stay valid. Null entries are skipped,
    // which leaves an empty list for a kind without versions.
    static const std::vector<QStringList> versions = [] {
        std::vector<QStringList> lists;
        for (const TSyntaxEntry &e : syntaxEntries) {
            QStringList list;
            for (const char *v : e.Versions)
                if (v)
                    list << QString::fromLatin1(v);
            lists.push_back(list);
        }
        return lists;
    }();
    return versions[size_t(Kind)];
}

int DefaultServerVersion(TQbSyntaxKind Kind)
{
    return syntaxEntries[Kind].DefaultVersion;
}

TQuerySyntax TQbSyntaxProvider::Dialect() const
{
    // Detected counts only for Universal with detection on. Universal without it falls through to
    // its table entry, which is ANSI.
    if (Kind == skUniversal && ServerDetection)
        return Detected;
    return syntaxEntries[Kind].Dialect;
}

void TQbSyntaxProvider::SetVersion(int Value)
{
    // The range is that of the current Kind, so Kind must be set before this is called. For
    // Firebird, with three versions, 7 becomes 1; for a kind without versions any value becomes 0.
    Version = Value >= 0 && Value < ServerVersionCaptions(Kind).size() ? Value : DefaultServerVersion(Kind);
}

void TQbSyntaxProvider::SetMySqlVersion(const QString &Text)
{
    // Minor and release are optional, and a group that did not match reads as 0: "8.0" becomes
    // "8.0.0" and "5.7.44-log" becomes "5.7.44". A text that does not begin with a number leaves
    // the version as it was.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = number.match(Text);
    if (!m.hasMatch())
        return;
    MySqlVersion = QStringLiteral("%1.%2.%3")
                       .arg(m.captured(1).toInt())
                       .arg(m.captured(2).toInt())
                       .arg(m.captured(3).toInt());
}

namespace {

// MySQL's version as one number: 4.1.0 is 40100.
int mySqlNumber(const QString &Version)
{
    // Parts that are absent or not numeric count as 0, so a short version still compares
    // correctly: "8.0.31" is 80031 and "5" is 50000.
    const QStringList parts = Version.split(u'.');
    return parts.value(0).toInt() * 10000 + parts.value(1).toInt() * 100 + parts.value(2).toInt();
}

} // namespace

TQbSqlForm TQbSyntaxProvider::Form(bool QuoteAll) const
{
    TQbSqlForm form = DefaultSqlForm(Dialect(), QuoteAll);
    const QList<TQbUnionOp> unionOnly{uoUnion, uoUnionAll};
    switch (Kind) {
    case skSqlServer:
        // TOP takes an expression in brackets, and EXCEPT and INTERSECT came, with 2005.
        if (Version < 2) {
            form.Limit = lfTop;
            form.UnionOps = unionOnly;
        }
        break;
    case skOracle:
        // The JOIN forms came with Oracle 9.
        form.OuterJoinPlus = Version < 2;
        break;
    case skMySql: {
        // Below 4.0.0 there are no set operators at all, and from 8.0.31 there are four. A version
        // between them, such as 5.0.0 with 50000, keeps the operators of the default form.
        const int number = mySqlNumber(MySqlVersion);
        if (number < 40000)
            form.UnionOps.clear();
        else if (number >= 80031)
            form.UnionOps = {uoUnion, uoUnionAll, uoExcept, uoIntersect};
        break;
    }
    case skFirebird:
        // ROWS and derived tables came with Firebird 2.0; before it, FIRST.
        if (Version < 2) {
            form.Limit = lfFirst;
            form.SortedMember = umNone;
        }
        break;
    case skSybase:
        // Version 1 is ASE; ASA keeps the default operators.
        if (Version == 1)
            form.UnionOps = unionOnly;
        break;
    case skAnsi89:
        form.UnionOps = unionOnly;
        break;
    default:
        break;
    }
    return form;
}

TQbSyntaxProvider SyntaxOfDialectNumber(int ADialect)
{
    // Starts as Universal without detection, which is what an unknown number returns; number 4
    // only switches detection on.
    TQbSyntaxProvider p;
    const auto kind = [&](TQbSyntaxKind Kind, int Version = 0) {
        p.Kind = Kind;
        p.Version = Version;
    };
    switch (ADialect) {
    case 0:
        kind(skAnsi92);
        break;
    case 1:
        kind(skAnsi89);
        break;
    case 3:
        kind(skAnsi2003);
        break;
    case 4:
        p.ServerDetection = true;
        break;
    case 10:
    case 11:
    case 12:
        // The tens give the kind and the rest the index in its version list: 12 gives 2, "SQL
        // Server 2005". Oracle, Informix and Sybase work the same way, so their lists must keep
        // their order.
        kind(skSqlServer, ADialect - 10);
        break;
    case 20:
    case 21:
    case 22:
    case 23: {
        static const char *const versions[] = {"3.0.0", "4.0.0", "4.1.0", "5.0.0"};
        kind(skMySql);
        p.MySqlVersion = QString::fromLatin1(versions[ADialect - 20]);
        break;
    }
    case 30:
        kind(skPostgreSql);
        break;
    case 40:
        kind(skSqlite);
        break;
    case 50:
    case 51:
    case 52:
    case 53:
        kind(skOracle, ADialect - 50);
        break;
    case 60:
    case 61:
    case 62:
        kind(skInformix, ADialect - 60);
        break;
    case 70:
    // Access numbers do not follow the list: 70 and 72 are Jet 3, and the other four are Jet 4.
    case 72:
        kind(skAccess, 0);
        break;
    case 71:
    case 73:
    case 74:
    case 75:
        kind(skAccess, 1);
        break;
    case 90:
        kind(skInterbase);
        break;
    case 100:
    case 101:
        kind(skSybase, ADialect - 100);
        break;
    default:
        break;
    }
    return p;
}

int QueryDialectNumber(const TReaderConnection &C)
{
    // A kind with a number of its own settles the matter; a negative one means that the connection
    // text has to be examined.
    const int known = DbDialectOf(C.ConnectionType).QueryDialect;
    if (known >= 0)
        return known;
    const QString text = ReaderOleDbConnectionString(C);
    QString provider;
    for (const auto &[key, value] : OleDbConnectionAttributes(text))
        if (key.compare(QLatin1String("Provider"), Qt::CaseInsensitive) == 0)
            provider = value.toUpper();
    // Universal with server detection, unless something below recognises the connection.
    int number = 4;
    if (provider.contains(QLatin1String("SQLOLEDB")) || provider.contains(QLatin1String("SQLNCLI")))
        number = 12;
    else if (provider.contains(QLatin1String("JET")))
        number = 75;
    else if (provider.contains(QLatin1String("ORA")))
        number = 53;
    else if (provider.contains(QLatin1String("MYSQLPROV")))
        number = 23;
    // A password is no part of what the connection reaches.
    const QString upper = MaskConnectionPasswords(text).toUpper();
    // These tests come last and override the provider's: a Jet provider gives 75, but with "Excel"
    // in the text the result is 0. "ACCESS" is tried first, so a text with both words gives 75.
    if (upper.contains(QLatin1String("ACCESS")))
        number = 75;
    else if (upper.contains(QLatin1String("FOXPRO")))
        number = 0;
    else if (upper.contains(QLatin1String("EXCEL")))
        number = 0;
    return number;
}

bool QuotesAllIdentifiers(const TReaderConnection &C)
{
    // The password is masked first here too, so one that happens to contain "excel" does not
    // switch quoting on.
    return MaskConnectionPasswords(ReaderOleDbConnectionString(C)).toUpper().contains(QLatin1String("EXCEL"));
}

} // namespace ferrolin
