/*
 * Checks the SQL texts and parameter positions that TStatementBuilder makes from a connection and
 * a field list, with no database involved. Single texts come back from the Create...Statement
 * calls, while CreateStatements builds the set that the transformation type needs and leaves it in
 * InsertSQL, CountSQL, UpdateSQL and DeleteSQL. Positions are written back into the field
 * definitions, so the tests pass a list that they can inspect afterwards. Texts are compared
 * whole, down to the blanks.
 */
#include "writers/StatementBuilder.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// Expression is the text that an SQL function puts into the statement in place of a parameter, so
// it stays empty for the other mappings.
TZELFieldDef Field(const QString &Name, int No, TFieldMapingType Mapping, bool Key = false,
                   const QString &Expression = QString())
{
    TZELFieldDef f;
    f.FieldName = Name;
    f.FieldNo = No;
    f.MappingType = Mapping;
    f.Key = Key;
    f.Expression = Expression;
    return f;
}

// A key field, a key SQL function, an unmapped field, a plain field and an SQL function.
TZELFieldDefs SampleFields()
{
    // D has number 7 but list index 3, so a parameter named by number, :F7, can be told from one
    // counted by position.
    return {Field("A", 1, fmtMappedTo, true), Field("B", 2, fmtSqlFunction, true, "getdate()"),
            Field("C", 3, fmtNotMapped), Field("D", 7, fmtCalculation),
            Field("E", 5, fmtSqlFunction, false, "upper(x)")};
}

TWriterConnection Target(TDataTargetType Kind, const QString &Table, TTransformationType Type = ttADD)
{
    TWriterConnection w;
    w.ConnectionType = Kind;
    w.TargetTable = Table;
    w.TransformationType = Type;
    return w;
}

enum class Kind
{
    Insert,
    Count,
    Delete,
    Update
};

struct StatementCase
{
    Kind What;
    // True asks for ? placeholders, false for named ones such as :F1.
    bool ODBC;
    TDataTargetType Target;
    const char *Expected;
};

// GoogleTest finds this overload by its name and prints the expected SQL for a case instead of its
// raw bytes.
void PrintTo(const StatementCase &C, std::ostream *Out)
{
    *Out << C.Expected;
}

class StatementTexts : public testing::TestWithParam<StatementCase>
{};

TEST_P(StatementTexts, AreExactlyTheGeneratedForm)
{
    const StatementCase &c = GetParam();
    const TWriterConnection connection = Target(c.Target, "Orders");
    TStatementBuilder w(connection);
    TZELFieldDefs fields = SampleFields();
    // The start value must not show in the text: the ODBC form writes bare ? marks, and named
    // parameters take the field number.
    int n = -5;
    QString text;
    switch (c.What) {
    case Kind::Insert:
        text = w.CreateInsertStatement(fields, n, c.ODBC);
        break;
    case Kind::Count:
        text = w.CreateCountStatement(fields, c.ODBC);
        break;
    case Kind::Delete:
        text = w.CreateDeleteStatement(fields, c.ODBC);
        break;
    case Kind::Update:
        text = w.CreateUpdateStatement(fields, c.ODBC);
        break;
    }
    EXPECT_EQ(text.toStdString(), c.Expected);
}

// A and B are keys and go to the where clause, D and E go to SET, and C is left out of each text.
// B and E are written as SQL, so the insert has two placeholders for four columns. Quotes follow
// the target: brackets for Access, double quotes for PostgreSQL, backticks for MySQL. Blanks count
// too: after where the ODBC count has one, the named count two.
INSTANTIATE_TEST_SUITE_P(
    PerKindAndForm, StatementTexts,
    testing::Values(
        StatementCase{Kind::Insert, true, dtAccess,
                      "insert into Orders ([A],[B],[D],[E] ) values (?,getdate(),?,upper(x)  )"},
        StatementCase{Kind::Insert, false, dtPostgreSQL,
                      "insert into Orders (\"A\",\"B\",\"D\",\"E\" ) values (:F1,getdate(),:F7,upper(x)  )"},
        StatementCase{Kind::Count, true, dtAccess,
                      "select count(*) as rec_count from Orders where [A]=? AND [B]=getdate()"},
        StatementCase{Kind::Count, false, dtMySql,
                      "select count(*) as rec_count from Orders where  `A`=:F1 AND `B`=getdate()"},
        StatementCase{Kind::Delete, true, dtAccess, "delete from Orders where  [A]=? AND [B]=getdate()"},
        StatementCase{Kind::Delete, false, dtAccess, "delete from Orders where  [A]=:F1 AND [B]=getdate()"},
        StatementCase{Kind::Update, true, dtAccess,
                      "update Orders SET [D]=?,[E]=upper(x)  Where [A]=? AND [B]=getdate()"},
        StatementCase{Kind::Update, false, dtPostgreSQL,
                      "update Orders SET  \"D\"=:F7,\"E\"=upper(x)  Where  \"A\"=:F1 AND \"B\"=getdate()"}));

TEST(StatementBuilder, RecordsParameterPositions)
{
    const TWriterConnection connection = Target(dtAccess, "Orders", ttADDUPDATE);
    TStatementBuilder w(connection);
    TZELFieldDefs fields = SampleFields();
    // 42 marks a position as not written, so a value left alone can be told from a 0 or -1 that
    // the builder stored.
    for (TZELFieldDef &f : fields)
        f.InsertPID = f.CountPID = f.UpdatePID = f.DeletePID = 42;
    int n = 0;
    EXPECT_TRUE(w.CreateStatements(fields, n, true).isEmpty());
    // n ends as the number of insert parameters, here A and D.
    EXPECT_EQ(n, 2);
    // Insert: the plain fields in list order; the unmapped field -1; SQL functions untouched.
    EXPECT_EQ(fields[0].InsertPID, 0);
    EXPECT_EQ(fields[3].InsertPID, 1);
    EXPECT_EQ(fields[2].InsertPID, -1);
    EXPECT_EQ(fields[1].InsertPID, 42);
    EXPECT_EQ(fields[4].InsertPID, 42);
    // Count: the key parameter only. Update: SET parameters first, then the key parameters.
    EXPECT_EQ(fields[0].CountPID, 0);
    EXPECT_EQ(fields[3].CountPID, 42);
    // The update has the form SET D=?, E=upper(x) Where A=? AND B=getdate(), so D is bound first
    // and A second, the reverse of the insert.
    EXPECT_EQ(fields[3].UpdatePID, 0);
    EXPECT_EQ(fields[0].UpdatePID, 1);
    // Not built for ttADDUPDATE.
    EXPECT_EQ(fields[0].DeletePID, 42);
    EXPECT_TRUE(w.DeleteSQL.isEmpty());
    EXPECT_FALSE(w.InsertSQL.isEmpty());
    EXPECT_FALSE(w.CountSQL.isEmpty());
    EXPECT_FALSE(w.UpdateSQL.isEmpty());
}

TEST(StatementBuilder, StatementsBuiltPerTransformationType)
{
    // A count statement is built for ttADDONLY and ttADDUPDATE but not for plain ttADD; ttUPDATE
    // and ttDELETE get their own statement and nothing else.
    const struct
    {
        TTransformationType Type;
        bool Insert, Count, Update, Delete;
    } cases[] = {{ttADD, true, false, false, false},
                 {ttADDONLY, true, true, false, false},
                 {ttADDUPDATE, true, true, true, false},
                 {ttUPDATE, false, false, true, false},
                 {ttDELETE, false, false, false, true}};
    for (const auto &c : cases) {
        const TWriterConnection connection = Target(dtODBC, "T", c.Type);
        // Each type gets a new builder, so a text from the type before cannot fill a member that
        // should be empty.
        TStatementBuilder w(connection);
        TZELFieldDefs fields = SampleFields();
        int n = 0;
        w.CreateStatements(fields, n, true);
        EXPECT_EQ(!w.InsertSQL.isEmpty(), c.Insert) << c.Type;
        EXPECT_EQ(!w.CountSQL.isEmpty(), c.Count) << c.Type;
        EXPECT_EQ(!w.UpdateSQL.isEmpty(), c.Update) << c.Type;
        EXPECT_EQ(!w.DeleteSQL.isEmpty(), c.Delete) << c.Type;
    }
}

TEST(StatementBuilder, EmptyListsAndNoKeys)
{
    const TWriterConnection connection = Target(dtODBC, "T");
    TStatementBuilder w(connection);
    TZELFieldDefs none;
    TZELFieldDefs noKeys = {Field("A", 1, fmtMappedTo)};
    // CreateInsertStatement sets n afresh, from 7 to 0 for an empty list, so a caller need not
    // clear it.
    int n = 7;
    EXPECT_EQ(w.CreateInsertStatement(none, n, true).toStdString(), "insert into T () values ( )");
    EXPECT_EQ(n, 0);
    // Without a key the condition is 1=1, which holds for each row: the count takes in the whole
    // table, and the delete and update below apply to all of it.
    EXPECT_EQ(w.CreateCountStatement(noKeys, true).toStdString(),
              "select count(*) as rec_count from T where 1=1");
    EXPECT_EQ(w.CreateDeleteStatement(noKeys, false).toStdString(), "delete from T where 1=1");
    EXPECT_EQ(w.CreateUpdateStatement(noKeys, true).toStdString(), "update T SET \"A\"=?  Where 1=1");
    EXPECT_EQ(w.CreateUpdateStatement(none, true).toStdString(), "update T SET  Where 1=1");
}

TEST(StatementBuilder, ProcedureCallInBothForms)
{
    TWriterConnection c = Target(dtPostgreSQL, "load_row");
    // With this table type TargetTable names a procedure, and the insert text becomes a call to
    // it.
    c.TableType = ttStoredProcedure;
    const TWriterConnection connection = c;
    TStatementBuilder w(connection);
    // Numbers 4 to 6 become positions 0 to 2, so list order counts here. The unmapped d takes no
    // placeholder and gets -1.
    TZELFieldDefs fields = {Field("a", 4, fmtMappedTo), Field("b", 5, fmtMappedTo),
                            Field("c", 6, fmtMappedTo), Field("d", 7, fmtNotMapped)};
    // The call keeps its ? marks in the named form as well; names such as :F4 do not appear.
    for (bool odbc : {true, false}) {
        int n = 0;
        EXPECT_EQ(w.CreateInsertStatement(fields, n, odbc).toStdString(), "{CALL load_row(?,?,?  )}");
        EXPECT_EQ(n, 3);
        EXPECT_EQ(fields[2].InsertPID, 2);
        EXPECT_EQ(fields[3].InsertPID, -1);
    }
}

TEST(StatementBuilder, UserDefinedTextsReplaceTheGeneratedOnesButKeepPositions)
{
    TWriterConnection c = Target(dtODBC, "T", ttADDUPDATE);
    c.UseUserDefinedSQL = true;
    // White space at both ends, tabs and line ends included, is cut off before the text is stored.
    c.SqlInsert = "  insert into T2 values (?, ?)\r\n";
    c.SqlCount = "\tselect 1 from T2 where k=? ";
    c.SqlUpdate = "update T2 set d=? where a=?";
    const TWriterConnection connection = c;
    TStatementBuilder w(connection);
    // Positions still come from this list and not from the user's text: A 0 and D 1 for the
    // insert, D 0 and A 1 for the update. The user's placeholders therefore have to stand in that
    // order, as in d=? before a=?.
    TZELFieldDefs fields = SampleFields();
    int n = 0;
    w.CreateStatements(fields, n, true);
    EXPECT_EQ(w.InsertSQL.toStdString(), "insert into T2 values (?, ?)");
    EXPECT_EQ(w.CountSQL.toStdString(), "select 1 from T2 where k=?");
    EXPECT_EQ(w.UpdateSQL.toStdString(), "update T2 set d=? where a=?");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(fields[3].InsertPID, 1);
    EXPECT_EQ(fields[0].UpdatePID, 1);
}

TEST(StatementBuilder, BdeColumnPrefixInNamedForm)
{
    // Not const, because the test assigns to it while the builder is in use. The builder goes on
    // reading this object, so it has to outlive the builder.
    TWriterConnection connection = Target(dtBDE, "T");
    TStatementBuilder w(connection);
    TZELFieldDefs fields = {Field("A", 1, fmtMappedTo, true)};
    int n = 0;
    EXPECT_EQ(w.CreateInsertStatement(fields, n, false).toStdString(),
              "insert into T (T.\"A\" ) values (:F1  )");
    EXPECT_EQ(w.CreateCountStatement(fields, false).toStdString(),
              "select count(*) as rec_count from T where  T.\"A\"=:F1");
    // UseConnectionQuotes takes no argument and finds the new kind in the connection the builder
    // was made with, so it must follow the assignment. With dtODBC the prefix T. goes and the
    // double quotes stay.
    connection = Target(dtODBC, "T");
    w.UseConnectionQuotes();
    EXPECT_EQ(w.CreateInsertStatement(fields, n, false).toStdString(),
              "insert into T (\"A\" ) values (:F1  )");
}

// Names cannot end their quotes early or carry SQL of their own.
TEST(StatementBuilder, NamesAreQuotedSafely)
{
    // A closing quote inside a column name is doubled: a]b gives [a]]b]. Table names go by their
    // form: plain dotted ones such as db.t stay bare, fully quoted ones are taken as they are, and
    // the rest are quoted whole. The last name only begins with a quoted part, so it counts as one
    // name and its inner quotes are doubled.
    const struct
    {
        TDataTargetType Kind;
        const char *Table;
        const char *Column;
        const char *Expected;
    } cases[] = {
        {dtAccess, "Orders", "a]b", "insert into Orders ([a]]b] ) values (?  )"},
        {dtPostgreSQL, "public.orders", "x\") values (1); drop table t; --",
         "insert into public.orders (\"x\"\") values (1); drop table t; --\" ) values (?  )"},
        {dtMySql, "db.t", "c`d", "insert into db.t (`c``d` ) values (?  )"},
        {dtAccess, "[dbo].[Order Items]", "A", "insert into [dbo].[Order Items] ([A] ) values (?  )"},
        {dtPostgreSQL, "\"My \"\"Table\"\"\"", "A", "insert into \"My \"\"Table\"\"\" (\"A\" ) values (?  )"},
        {dtAccess, "Order Items", "A", "insert into [Order Items] ([A] ) values (?  )"},
        {dtPostgreSQL, "t; drop table x", "A", "insert into \"t; drop table x\" (\"A\" ) values (?  )"},
        {dtPostgreSQL, "\"a\" ; drop", "A", "insert into \"\"\"a\"\" ; drop\" (\"A\" ) values (?  )"},
    };
    for (const auto &c : cases) {
        const TWriterConnection connection = Target(c.Kind, c.Table);
        TStatementBuilder w(connection);
        TZELFieldDefs fields = {Field(c.Column, 1, fmtMappedTo)};
        int n = 0;
        // The whole statement is compared, so a name that ended its quotes early would show up as
        // extra text.
        EXPECT_EQ(w.CreateInsertStatement(fields, n, true).toStdString(), c.Expected) << c.Table;
    }
}

} // namespace
