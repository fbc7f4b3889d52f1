/*
 * Checks how TImporterDM prepares and runs a load, apart from the SQL it builds. A load sets the
 * connection, then the field list, then calls StartLoad, passes rows through CheckData and
 * LoadData or the update and delete calls, and ends with FinishLoad. The writer keeps the address
 * of the caller's field vector, so tests change fields after registering them and see the effect.
 * Results are observed through return values and the callbacks onWriteData and onWriteToLog, with
 * no database involved.
 */
#include "writers/ImporterDMUn.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TWriterConnection Config(TDataTargetType Kind, TTransformationType Type = ttADD)
{
    TWriterConnection w;
    w.ConnectionType = Kind;
    w.TransformationType = Type;
    w.TargetTable = "T";
    return w;
}

// FieldNo counts from 1 here, while the ArrayID that SetFieldsList assigns counts from 0.
TZELFieldDefs Named(std::initializer_list<const char *> Names)
{
    TZELFieldDefs fields;
    int no = 0;
    for (const char *name : Names) {
        TZELFieldDef f;
        f.FieldName = name;
        f.FieldNo = ++no;
        f.MappingType = fmtMappedTo;
        f.DataType = "STRING";
        f.ValFieldType = zftString;
        fields.push_back(f);
    }
    return fields;
}

// The base with the state it keeps for its descendants in view.
class TOpenWriter : public TImporterDM
{
public:
    using TImporterDM::FFieldsList;
    using TImporterDM::FKeyCount;
};

TEST(WriterInterface, KeyFieldNeededForEveryTransformationButAdd)
{
    for (TTransformationType type : {ttADDONLY, ttADDUPDATE, ttUPDATE, ttDELETE}) {
        TOpenWriter w;
        w.SetConnection(Config(dtODBC, type));
        TZELFieldDefs fields = Named({"a", "b"});
        w.SetFieldsList(fields, "T");
        QString error;
        EXPECT_FALSE(w.StartLoad(error));
        EXPECT_EQ(error.toStdString(), "No Update Key Field Was specified");
        // The writer sees this change without another SetFieldsList because it works on this very
        // vector.
        fields[1].Key = true;
        error.clear();
        // StartLoad must clear an abort left over from an earlier run.
        w.ExecutionAborted = true;
        EXPECT_TRUE(w.StartLoad(error));
        EXPECT_EQ(w.FKeyCount, 1);
        EXPECT_FALSE(w.ExecutionAborted);
    }
}

TEST(WriterInterface, StoredProcedureTargetIsAlwaysAdded)
{
    TWriterConnection c = Config(dtODBC, ttUPDATE);
    c.TableType = ttStoredProcedure;
    TImporterDM w;
    w.SetConnection(c);
    TZELFieldDefs fields = Named({"a"});
    w.SetFieldsList(fields, "P");
    // The configured ttUPDATE has been replaced by ttADD, which is why StartLoad below succeeds
    // although no field is a key.
    EXPECT_EQ(w.Connection().TransformationType, ttADD);
    QString error;
    EXPECT_TRUE(w.StartLoad(error)) << error.toStdString();
}

TEST(WriterInterface, SetFieldsListNumbersFieldsAndUpperCasesFormats)
{
    TOpenWriter w;
    w.SetConnection(Config(dtODBC));
    TZELFieldDefs fields = Named({"a", "b"});
    fields[1].Format = "yyyy-mm-dd";
    w.SetFieldsList(fields, "T");
    EXPECT_EQ(fields[0].ArrayID, 0);
    EXPECT_EQ(fields[1].ArrayID, 1);
    EXPECT_EQ(fields[1].Format.toStdString(), "YYYY-MM-DD");
    // The list is held by address, not copied, so the vector must outlive the writer's use of it.
    EXPECT_EQ(w.FFieldsList, &fields);
}

TEST(WriterInterface, CheckDataVisitsEveryField)
{
    TImporterDM w;
    w.SetConnection(Config(dtODBC));
    TZELFieldDefs fields = Named({"a", "b", "c"});
    for (TZELFieldDef &f : fields)
        f.Length = 1;
    w.SetFieldsList(fields, "T");
    int reports = 0;
    w.onWriteToLog = [&](const TLogMessage &) { ++reports; };
    // With Length 1 the first and third values are too long and the empty second one passes. Two
    // reports show that the check goes on after the first failure.
    fields[0].StrValue = "too long";
    fields[2].StrValue = "also too long";
    EXPECT_FALSE(w.CheckData(fields));
    EXPECT_EQ(reports, 2);
}

TEST(WriterInterface, MappedFieldQueries)
{
    TImporterDM w;
    TZELFieldDefs fields = Named({"a", "b", "c"});
    fields[1].MappingType = fmtSqlFunction;
    fields[2].MappingType = fmtCalculation;
    fields[2].IsBlob = true;
    w.SetFieldsList(fields, "T");
    EXPECT_TRUE(w.IsMappedField("a"));
    // Field names are compared with case.
    EXPECT_FALSE(w.IsMappedField("A"));
    EXPECT_FALSE(w.IsMappedField("b"));
    EXPECT_TRUE(w.IsMappedField("c"));
    EXPECT_TRUE(w.HasSqlFunctionFields());
    // The blob c is a calculation: it counts as mapped for IsMappedField but not for
    // HasMappedBlobs, which turns true only once the fmtMappedTo field a is a blob.
    EXPECT_FALSE(w.HasMappedBlobs());
    fields[0].IsBlob = true;
    EXPECT_TRUE(w.HasMappedBlobs());
}

TEST(WriterInterface, ScriptVariablesGoThroughTheHandler)
{
    TImporterDM w;
    // Without a handler the text passes through unchanged.
    EXPECT_EQ(w.ReplaceScriptVariables("select 1").toStdString(), "select 1");
    w.OnReplaceVariables = [](const QString &V) { return V + " -- replaced"; };
    EXPECT_EQ(w.ReplaceScriptVariables("select 1").toStdString(), "select 1 -- replaced");
}

// The host application receives each row as one TAB-separated line of the values.
TEST(ApplicationTarget, RowsReachTheHostAsOneLine)
{
    TImporterDM w;
    w.SetConnection(Config(dtApplication));
    TZELFieldDefs target = Named({"a", "b", "c"});
    w.SetFieldsList(target, "T");
    QStringList lines;
    w.onWriteData = [&](const QString &Line) { lines << Line; };

    // The engine validates its own copy of each field; the writer copies it into its list.
    TZELFieldDefs row = target;
    row[0].StrValue = "one";
    row[1].StrValue = "";
    row[2].StrValue = "th\"ree";
    EXPECT_TRUE(w.CheckData(row));
    // LoadData takes no row; it sends the values that CheckData has just copied into target, so
    // the order of the two calls matters.
    EXPECT_TRUE(w.LoadData());
    ASSERT_EQ(lines.size(), 1);
    // An empty value keeps its place between two TABs, and the quote is neither escaped nor
    // doubled.
    EXPECT_EQ(lines[0].toStdString(), "one\t\tth\"ree");
    EXPECT_EQ(target[2].StrValue.toStdString(), "th\"ree");

    TZELFieldDef stray = row[0];
    stray.FieldNo = 9; // outside the list: ignored
    EXPECT_TRUE(w.AssignFieldValue(stray));
}

TEST(ApplicationTarget, WithoutReceiverNoRowCountsAsWritten)
{
    TImporterDM w;
    w.SetConnection(Config(dtApplication));
    TZELFieldDefs target = Named({"a"});
    w.SetFieldsList(target, "T");
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    w.SourceRecordNo = 4;
    // onWriteData is not set, so the row is reported as failed instead of being dropped silently.
    EXPECT_FALSE(w.LoadData());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Status.toStdString(), "Error");
    EXPECT_EQ(log[0].MessageText.toStdString(),
              "Record/Line:4 Insert failed: no host application receives the rows");
}

// The host application takes rows only: other operations write nothing and say so.
TEST(ApplicationTarget, OperationsWithoutStatementsFailWithoutWriting)
{
    TImporterDM w;
    w.SetConnection(Config(dtApplication, ttADDUPDATE));
    TZELFieldDefs target = Named({"a"});
    target[0].Key = true;
    w.SetFieldsList(target, "T");
    std::vector<TLogMessage> log;
    w.onWriteToLog = [&](const TLogMessage &M) { log.push_back(M); };
    QString error;
    // The missing statements do not stop the start; each operation reports its own failure later.
    ASSERT_TRUE(w.StartLoad(error));
    EXPECT_FALSE(w.CheckUpdateKey());
    // This call fails without a log entry, since the failed key check has already reported the
    // row. The next UpdateData stands for a new row and logs again, so four failing calls leave
    // three entries.
    EXPECT_FALSE(w.UpdateData()); // the row whose key could not be checked
    EXPECT_FALSE(w.UpdateData());
    EXPECT_FALSE(w.DeleteData());
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].MessageText.toStdString(), "Count failed:  the statement is not prepared");
    EXPECT_EQ(log[1].MessageText.toStdString(), "Update failed:  the statement is not prepared");
    EXPECT_EQ(log[2].MessageText.toStdString(), "Delete failed:  the statement is not prepared");
    // Failed rows do not make the end of the load fail.
    EXPECT_TRUE(w.FinishLoad(error));
}

} // namespace
