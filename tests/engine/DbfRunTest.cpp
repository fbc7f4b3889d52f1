// A package whose source is a select statement over a folder of dBASE tables, run into SQLite
// through the "SQLite3" ODBC driver as the unattended runner runs it.

#include "SourceRunFixture.h"
#include "support/DbfFixture.h"

using namespace ferrolin;

namespace {

class DbfRun : public test::TSourceRunTest
{};

TEST_F(DbfRun, ASelectStatementWithAJoinIntoSqlite)
{
    test::TDbfTestTable people;
    people.Fields = {{"ID", 'N', 3}, {"NAME", 'C', 6}};
    people.Records = {
        {QByteArray("  1") + "Ada   "}, {QByteArray("  2") + "Alan  "}, {QByteArray("  3") + "Grace "}};
    Write("people.dbf", people.Bytes());
    test::TDbfTestTable badges;
    badges.Fields = {{"PERSON", 'N', 3}, {"ACTIVE", 'L', 1}};
    badges.Records = {{QByteArray("  1") + "T"}, {QByteArray("  2") + "F"}, {QByteArray("  3") + "T"}};
    Write("badges.dbf", badges.Bytes());
    Run({"DBF",
         {"Directory=" + Dir, "SourceIsTable=False",
          "SelectStatement=select p.id, p.name from people p join badges b on b.person = p.id "
          "where b.active order by p.name desc"},
         "[ID]",
         "[NAME]",
         {"1|Ada", "3|Grace"},
         {}},
        {"[ID]", "[NAME]"});
}

// The statement's ODBC escapes run as the dBASE driver runs them; a value past the longest one
// fails the run before a row is written.
TEST_F(DbfRun, EscapesAndTheLongestValue)
{
    test::TDbfTestTable people;
    people.Fields = {{"ID", 'N', 3}, {"NAME", 'C', 6}, {"BORN", 'D', 8}};
    people.Records = {{QByteArray("  1") + "Ada   " + "18151210"},
                      {QByteArray("  2") + "Alan  " + "19120623"}};
    Write("people.dbf", people.Bytes());
    Run({"DBF",
         {"Directory=" + Dir, "SourceIsTable=False",
          "SelectStatement=select id, {fn UCASE(name)} as name from people.dbf where born > {d "
          "'1900-01-01'}"},
         "[ID]",
         "[NAME]",
         {"2|ALAN"},
         {}},
        {"[ID]", "[NAME]"});
    Run({"DBF",
         {"Directory=" + Dir, "SourceIsTable=False",
          "SelectStatement=select id, case when id = 2 then randomblob(1000000000) else name end as name "
          "from people order by id"},
         "[ID]",
         "[NAME]",
         {},
         {},
         "A value of the dBASE statement would be longer than 16 MiB"},
        {"[ID]", "[NAME]"});
}

} // namespace
