/*
 * Checks the SQL text and the parameter positions that TImporterDM builds from a field list. Each
 * test describes a target with a TWriterConnection, hands it to SetConnection, and then asks for
 * one statement or, through CreateStatements, for the set that the transformation type needs. The
 * texts come back as strings or stay in the writer's InsertSQL, CountSQL, UpdateSQL and DeleteSQL,
 * while the positions are written into the caller's fields. No test here opens a database, so
 * kind, table and type are enough of a connection.
 */
#include "writers/ImporterDMUn.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// No becomes FieldNo, which names the parameter in the named form (7 gives :F7). The position of a
// parameter comes from the list order instead.
TZELFieldDef Field(const QString &Name, int No, TFieldMapingType Mapping, bool Key = false,
                   const QString &Expression = QString())
{
    TZELFieldDef F;
    F.FieldName = Name;
    F.FieldNo = No;
    F.MappingType = Mapping;
    F.Key = Key;
    F.Expression = Expression;
    return F;
}

// A key field, a key SQL function, an unmapped field, a plain field and an SQL function.
TZELFieldDefs SampleFields()
{
    // D has number 7 but is the second parameter of the insert, so a mix-up of FieldNo and
    // position shows up: its marker is :F7, its InsertPID is 1.
    return {Field("A", 1, fmtMappedTo, true), Field("B", 2, fmtSqlFunction, true, "getdate()"),
            Field("C", 3, fmtNotMapped), Field("D", 7, fmtCalculation),
            Field("E", 5, fmtSqlFunction, false, "upper(x)")};
}

// Leaves TableType and UseUserDefinedSQL at their defaults; tests that call a procedure or bring
// their own SQL set them on the result before SetConnection.
TWriterConnection Target(TDataTargetType Kind, const QString &Table, TTransformationType Type = ttADD)
{
    TWriterConnection W;
    W.ConnectionType = Kind;
    W.TargetTable = Table;
    W.TransformationType = Type;
    return W;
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
    // True asks for positional ? markers, false for named ones made of :F and the field number.
    bool ODBC;
    TDataTargetType Target;
    const char *Expected;
};

// GoogleTest finds this overload through the namespace of StatementCase, so the two must stay
// together. A failing case is then listed with its expected SQL rather than as raw bytes.
void PrintTo(const StatementCase &C, std::ostream *Out)
{
    *Out << C.Expected;
}

class StatementTexts : public testing::TestWithParam<StatementCase>
{};

TEST_P(StatementTexts, AreExactlyTheGeneratedForm)
{
    const StatementCase &C = GetParam();
    TImporterDM W;
    W.SetConnection(Target(C.Target, "Orders"));
    TZELFieldDefs Fields = SampleFields();
    // The insert text must not depend on the count passed in. What N holds afterwards is checked
    // in the StatementBuilder tests.
    int N = -5;
    QString Text;
    switch (C.What) {
    case Kind::Insert:
        Text = W.CreateInsertStatement(Fields, N, C.ODBC);
        break;
    case Kind::Count:
        Text = W.CreateCountStatement(Fields, C.ODBC);
        break;
    case Kind::Delete:
        Text = W.CreateDeleteStatement(Fields, C.ODBC);
        break;
    case Kind::Update:
        Text = W.CreateUpdateStatement(Fields, C.ODBC);
        break;
    }
    // The comparison is exact, so the double blanks after where and before the closing parenthesis
    // belong to the expected form.
    EXPECT_EQ(Text.toStdString(), C.Expected);
}

// The same five fields run through each case. A and D become parameters, B and E put their SQL
// expression into the text, and C is left out. The keys A and B form the where clause, joined by
// AND, and never appear in SET, which leaves D and E there. Column quotes follow the target kind:
// brackets for dtAccess, backticks for dtMySql, double quotes for dtPostgreSQL.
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
    TImporterDM W;
    W.SetConnection(Target(dtAccess, "Orders", ttADDUPDATE));
    TZELFieldDefs Fields = SampleFields();
    // 42 is a value the builder does not produce for these fields, so a position left untouched
    // can be told from one set to 0 or -1.
    for (TZELFieldDef &F : Fields)
        F.InsertPID = F.CountPID = F.UpdatePID = F.DeletePID = 42;
    int N = 0;
    EXPECT_TRUE(W.CreateStatements(Fields, N, true).isEmpty());
    // Only A and D take a parameter; the SQL functions B and E are part of the text.
    EXPECT_EQ(N, 2);
    // Insert: the plain fields in list order; the unmapped field -1; SQL functions untouched.
    EXPECT_EQ(Fields[0].InsertPID, 0);
    EXPECT_EQ(Fields[3].InsertPID, 1);
    EXPECT_EQ(Fields[2].InsertPID, -1);
    EXPECT_EQ(Fields[1].InsertPID, 42);
    EXPECT_EQ(Fields[4].InsertPID, 42);
    // Count: the key parameter only. Update: SET parameters first, then the key parameters.
    EXPECT_EQ(Fields[0].CountPID, 0);
    EXPECT_EQ(Fields[3].CountPID, 42);
    EXPECT_EQ(Fields[3].UpdatePID, 0);
    // The update reads SET [D]=? first and Where [A]=? after it, so A moves from position 0 in the
    // insert to 1 here. Values must be bound by the position that belongs to the statement being
    // run.
    EXPECT_EQ(Fields[0].UpdatePID, 1);
    // Not built for ttADDUPDATE.
    EXPECT_EQ(Fields[0].DeletePID, 42);
    EXPECT_TRUE(W.DeleteSQL.isEmpty());
    EXPECT_FALSE(W.InsertSQL.isEmpty());
    EXPECT_FALSE(W.CountSQL.isEmpty());
    EXPECT_FALSE(W.UpdateSQL.isEmpty());
}

TEST(StatementBuilder, StatementsBuiltPerTransformationType)
{
    // Each row lists which of the four texts must be filled. The count statement belongs to
    // ttADDONLY and ttADDUPDATE alone; ttUPDATE and ttDELETE get a single statement without it.
    const struct
    {
        TTransformationType Type;
        bool Insert, Count, Update, Delete;
    } Cases[] = {{ttADD, true, false, false, false},
                 {ttADDONLY, true, true, false, false},
                 {ttADDUPDATE, true, true, true, false},
                 {ttUPDATE, false, false, true, false},
                 {ttDELETE, false, false, false, true}};
    for (const auto &C : Cases) {
        TImporterDM W;
        W.SetConnection(Target(dtODBC, "T", C.Type));
        TZELFieldDefs Fields = SampleFields();
        int N = 0;
        W.CreateStatements(Fields, N, true);
        EXPECT_EQ(!W.InsertSQL.isEmpty(), C.Insert) << C.Type;
        EXPECT_EQ(!W.CountSQL.isEmpty(), C.Count) << C.Type;
        EXPECT_EQ(!W.UpdateSQL.isEmpty(), C.Update) << C.Type;
        EXPECT_EQ(!W.DeleteSQL.isEmpty(), C.Delete) << C.Type;
    }
}

TEST(StatementBuilder, EmptyListsAndNoKeys)
{
    TImporterDM W;
    W.SetConnection(Target(dtODBC, "T"));
    TZELFieldDefs None;
    TZELFieldDefs NoKeys = {Field("A", 1, fmtMappedTo)};
    // The count is set afresh, not added to: the 7 must become 0 for an empty list.
    int N = 7;
    EXPECT_EQ(W.CreateInsertStatement(None, N, true).toStdString(), "insert into T () values ( )");
    EXPECT_EQ(N, 0);
    // Without a key field the condition is 1=1, which holds for every row, so the delete and
    // update texts below address the whole table. StartLoad refuses ttUPDATE and ttDELETE when no
    // key is marked.
    EXPECT_EQ(W.CreateCountStatement(NoKeys, true).toStdString(),
              "select count(*) as rec_count from T where 1=1");
    EXPECT_EQ(W.CreateDeleteStatement(NoKeys, false).toStdString(), "delete from T where 1=1");
    EXPECT_EQ(W.CreateUpdateStatement(NoKeys, true).toStdString(), "update T SET \"A\"=?  Where 1=1");
    EXPECT_EQ(W.CreateUpdateStatement(None, true).toStdString(), "update T SET  Where 1=1");
}

TEST(StatementBuilder, ProcedureCallInBothForms)
{
    TWriterConnection C = Target(dtPostgreSQL, "load_row");
    C.TableType = ttStoredProcedure;
    TImporterDM W;
    W.SetConnection(C);
    // The call carries no column names, so the list order alone decides which argument a value
    // becomes. The unmapped d takes no marker and gets -1.
    TZELFieldDefs Fields = {Field("a", 4, fmtMappedTo), Field("b", 5, fmtMappedTo),
                            Field("c", 6, fmtMappedTo), Field("d", 7, fmtNotMapped)};
    // A procedure call has ? markers in both forms; the named form does not switch to :F4 and so
    // on.
    for (bool ODBC : {true, false}) {
        int N = 0;
        EXPECT_EQ(W.CreateInsertStatement(Fields, N, ODBC).toStdString(), "{CALL load_row(?,?,?  )}");
        EXPECT_EQ(N, 3);
        EXPECT_EQ(Fields[2].InsertPID, 2);
        EXPECT_EQ(Fields[3].InsertPID, -1);
    }
}

TEST(StatementBuilder, UserDefinedTextsReplaceTheGeneratedOnesButKeepPositions)
{
    TWriterConnection C = Target(dtODBC, "T", ttADDUPDATE);
    C.UseUserDefinedSQL = true;
    // Blanks, tabs and line breaks around a user's text are trimmed; the text between them stays
    // as written.
    C.SqlInsert = "  insert into T2 values (?, ?)\r\n";
    C.SqlCount = "\tselect 1 from T2 where k=? ";
    C.SqlUpdate = "update T2 set d=? where a=?";
    TImporterDM W;
    W.SetConnection(C);
    TZELFieldDefs Fields = SampleFields();
    int N = 0;
    W.CreateStatements(Fields, N, true);
    EXPECT_EQ(W.InsertSQL.toStdString(), "insert into T2 values (?, ?)");
    EXPECT_EQ(W.CountSQL.toStdString(), "select 1 from T2 where k=?");
    EXPECT_EQ(W.UpdateSQL.toStdString(), "update T2 set d=? where a=?");
    // Count and positions still come from the field list, not from the user's text. The user's
    // markers must therefore follow the generated order: A then D in the insert, and in the update
    // D (position 0) before the key A (position 1).
    EXPECT_EQ(N, 2);
    EXPECT_EQ(Fields[3].InsertPID, 1);
    EXPECT_EQ(Fields[0].UpdatePID, 1);
}

TEST(StatementBuilder, BdeColumnPrefixInNamedForm)
{
    TImporterDM W;
    W.SetConnection(Target(dtBDE, "T"));
    TZELFieldDefs Fields = {Field("A", 1, fmtMappedTo, true)};
    int N = 0;
    EXPECT_EQ(W.CreateInsertStatement(Fields, N, false).toStdString(),
              "insert into T (T.\"A\" ) values (:F1  )");
    EXPECT_EQ(W.CreateCountStatement(Fields, false).toStdString(),
              "select count(*) as rec_count from T where  T.\"A\"=:F1");
    // The same writer is given another kind, and the T. prefix must vanish with it, so the column
    // form follows the current connection.
    W.SetConnection(Target(dtODBC, "T"));
    EXPECT_EQ(W.CreateInsertStatement(Fields, N, false).toStdString(),
              "insert into T (\"A\" ) values (:F1  )");
}

// Names cannot end their quotes early or carry SQL of their own.
TEST(StatementBuilder, NamesAreQuotedSafely)
{
    // A closing quote inside a column name is doubled, so a]b becomes [a]]b]. A table name stays
    // as it is when it is plain, dotted or already fully quoted; otherwise the whole name is
    // quoted. The last row starts with a quoted part but has more text after it, so it counts as
    // unquoted: its inner quotes are doubled and the whole is wrapped once more.
    const struct
    {
        TDataTargetType Kind;
        const char *Table;
        const char *Column;
        const char *Expected;
    } Cases[] = {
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
    for (const auto &C : Cases) {
        TImporterDM W;
        W.SetConnection(Target(C.Kind, C.Table));
        TZELFieldDefs Fields = {Field(C.Column, 1, fmtMappedTo)};
        int N = 0;
        EXPECT_EQ(W.CreateInsertStatement(Fields, N, true).toStdString(), C.Expected) << C.Table;
    }
}

} // namespace
