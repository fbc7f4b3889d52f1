#pragma once

// The syntax providers of the query builder: the fifteen SQL syntaxes it offers, each with the
// server versions it knows, and the forms of SQL (row limits, outer joins, set operators, quotes)
// the chosen version writes. The dialect number a caller opens the builder with selects a syntax
// and version; a connection gives its dialect number by its kind, its OLE DB provider and its
// connection text.

#include "workbench/querybuilder/QueryModelUn.h"

#include "foundation/ZelTypesConnections.h"

#include <QString>
#include <QStringList>

namespace ferrolin {

// In the order of the builder's syntax list.
enum TQbSyntaxKind : int
{
    skUniversal,
    skAnsi92,
    skSqlServer,
    skAccess,
    skOracle,
    skMySql,
    skPostgreSql,
    skInterbase,
    skFirebird,
    skInformix,
    skSqlite,
    skAnsi89,
    skSybase,
    skAnsi2003,
    skDb2
};
constexpr int SyntaxKindCount = skDb2 + 1;

const QStringList &SyntaxProviderCaptions();
// The items of a kind's version list (the item index is the version); empty for kinds without
// versions and for MySQL, whose version is a text.
const QStringList &ServerVersionCaptions(TQbSyntaxKind Kind);
// The version chosen when the one given is outside the list.
int DefaultServerVersion(TQbSyntaxKind Kind);

struct TQbSyntaxProvider
{
    TQbSyntaxKind Kind = skUniversal;
    // The item of ServerVersionCaptions.
    int Version = 0;
    // MySQL's version as "major.minor.release".
    QString MySqlVersion = QStringLiteral("4.1.0");
    // Universal: the dialect follows the server once connected (Detected).
    bool ServerDetection = false;
    TQuerySyntax Detected = qsAnsi;

    bool operator==(const TQbSyntaxProvider &) const = default;

    TQuerySyntax Dialect() const;
    // Sets Version, the kind's default for one outside its list.
    void SetVersion(int Value);
    // Takes a version text as MySQL servers report it ("5.7.44-log", "8.0"), kept normalised.
    void SetMySqlVersion(const QString &Text);
    // The forms the server's version writes.
    TQbSqlForm Form(bool QuoteAll) const;
};

// The syntax of a dialect number (0 ANSI SQL/92, 1 ANSI SQL/89, 3 ANSI SQL/2003, 4 Universal with
// server detection, 10-12 SQL Server 7-2005, 20-23 MySQL 3-5, 30 PostgreSQL, 40 SQLite, 50-53
// Oracle 7-10, 60-62 Informix 8-10, 70-75 Access, 90 InterBase, 100-101 Sybase ASA and ASE; any
// other number: Universal).
TQbSyntaxProvider SyntaxOfDialectNumber(int ADialect);

// The dialect number of a connection: by its kind for the database-access kinds, Oracle and the BDE;
// for the others by the OLE DB provider's name and then by the whole connection text.
int QueryDialectNumber(const TReaderConnection &C);
// Excel takes every identifier in quotes.
bool QuotesAllIdentifiers(const TReaderConnection &C);

} // namespace ferrolin
