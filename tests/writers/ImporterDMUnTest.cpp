#include "writers/ImporterDMUn.h"

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

TWriterConnection Config(TDataTargetType Kind, TTransformationType Type = ttADD)
{
    TWriterConnection W;
    W.ConnectionType = Kind;
    W.TransformationType = Type;
    W.TargetTable = "T";
    return W;
}

TZELFieldDefs Named(std::initializer_list<const char *> Names)
{
    TZELFieldDefs Fields;
    int No = 0;
    for (const char *Name : Names) {
        TZELFieldDef F;
        F.FieldName = Name;
        F.FieldNo = ++No;
        F.MappingType = fmtMappedTo;
        F.DataType = "STRING";
        F.ValFieldType = zftString;
        Fields.push_back(F);
    }
    return Fields;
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
    for (TTransformationType Type : {ttADDONLY, ttADDUPDATE, ttUPDATE, ttDELETE}) {
        TOpenWriter W;
        W.SetConnection(Config(dtODBC, Type));
        TZELFieldDefs Fields = Named({"a", "b"});
        W.SetFieldsList(Fields, "T");
        QString Error;
        EXPECT_FALSE(W.StartLoad(Error));
        EXPECT_EQ(Error.toStdString(), "No Update Key Field Was specified");
        Fields[1].Key = true;
        Error.clear();
        W.ExecutionAborted = true;
        EXPECT_TRUE(W.StartLoad(Error));
        EXPECT_EQ(W.FKeyCount, 1);
        EXPECT_FALSE(W.ExecutionAborted);
    }
}

TEST(WriterInterface, StoredProcedureTargetIsAlwaysAdded)
{
    TWriterConnection C = Config(dtODBC, ttUPDATE);
    C.TableType = ttStoredProcedure;
    TImporterDM W;
    W.SetConnection(C);
    TZELFieldDefs Fields = Named({"a"});
    W.SetFieldsList(Fields, "P");
    EXPECT_EQ(W.Connection().TransformationType, ttADD);
    QString Error;
    EXPECT_TRUE(W.StartLoad(Error)) << Error.toStdString();
}

TEST(WriterInterface, SetFieldsListNumbersFieldsAndUpperCasesFormats)
{
    TOpenWriter W;
    W.SetConnection(Config(dtODBC));
    TZELFieldDefs Fields = Named({"a", "b"});
    Fields[1].Format = "yyyy-mm-dd";
    W.SetFieldsList(Fields, "T");
    EXPECT_EQ(Fields[0].ArrayID, 0);
    EXPECT_EQ(Fields[1].ArrayID, 1);
    EXPECT_EQ(Fields[1].Format.toStdString(), "YYYY-MM-DD");
    EXPECT_EQ(W.FFieldsList, &Fields);
}

TEST(WriterInterface, CheckDataVisitsEveryField)
{
    TImporterDM W;
    W.SetConnection(Config(dtODBC));
    TZELFieldDefs Fields = Named({"a", "b", "c"});
    for (TZELFieldDef &F : Fields)
        F.Length = 1;
    W.SetFieldsList(Fields, "T");
    int Reports = 0;
    W.onWriteToLog = [&](const TLogMessage &) { ++Reports; };
    Fields[0].StrValue = "too long";
    Fields[2].StrValue = "also too long";
    EXPECT_FALSE(W.CheckData(Fields));
    EXPECT_EQ(Reports, 2);
}

TEST(WriterInterface, MappedFieldQueries)
{
    TImporterDM W;
    TZELFieldDefs Fields = Named({"a", "b", "c"});
    Fields[1].MappingType = fmtSqlFunction;
    Fields[2].MappingType = fmtCalculation;
    Fields[2].IsBlob = true;
    W.SetFieldsList(Fields, "T");
    EXPECT_TRUE(W.IsMappedField("a"));
    EXPECT_FALSE(W.IsMappedField("A"));
    EXPECT_FALSE(W.IsMappedField("b"));
    EXPECT_TRUE(W.IsMappedField("c"));
    EXPECT_TRUE(W.HasSqlFunctionFields());
    EXPECT_FALSE(W.HasMappedBlobs());
    Fields[0].IsBlob = true;
    EXPECT_TRUE(W.HasMappedBlobs());
}

TEST(WriterInterface, ScriptVariablesGoThroughTheHandler)
{
    TImporterDM W;
    EXPECT_EQ(W.ReplaceScriptVariables("select 1").toStdString(), "select 1");
    W.OnReplaceVariables = [](const QString &V) { return V + " -- replaced"; };
    EXPECT_EQ(W.ReplaceScriptVariables("select 1").toStdString(), "select 1 -- replaced");
}

// The host application receives each row as one TAB-separated line of the values.
TEST(ApplicationTarget, RowsReachTheHostAsOneLine)
{
    TImporterDM W;
    W.SetConnection(Config(dtApplication));
    TZELFieldDefs Target = Named({"a", "b", "c"});
    W.SetFieldsList(Target, "T");
    QStringList Lines;
    W.onWriteData = [&](const QString &Line) { Lines << Line; };

    // The engine validates its own copy of each field; the writer copies it into its list.
    TZELFieldDefs Row = Target;
    Row[0].StrValue = "one";
    Row[1].StrValue = "";
    Row[2].StrValue = "th\"ree";
    EXPECT_TRUE(W.CheckData(Row));
    EXPECT_TRUE(W.LoadData());
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_EQ(Lines[0].toStdString(), "one\t\tth\"ree");
    EXPECT_EQ(Target[2].StrValue.toStdString(), "th\"ree");

    TZELFieldDef Stray = Row[0];
    Stray.FieldNo = 9; // outside the list: ignored
    EXPECT_TRUE(W.AssignFieldValue(Stray));
}

TEST(ApplicationTarget, WithoutReceiverNoRowCountsAsWritten)
{
    TImporterDM W;
    W.SetConnection(Config(dtApplication));
    TZELFieldDefs Target = Named({"a"});
    W.SetFieldsList(Target, "T");
    std::vector<TLogMessage> Log;
    W.onWriteToLog = [&](const TLogMessage &M) { Log.push_back(M); };
    W.SourceRecordNo = 4;
    EXPECT_FALSE(W.LoadData());
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Status.toStdString(), "Error");
    EXPECT_EQ(Log[0].MessageText.toStdString(),
              "Record/Line:4 Insert failed: no host application receives the rows");
}

// The host application takes rows only: other operations write nothing and say so.
TEST(ApplicationTarget, OperationsWithoutStatementsFailWithoutWriting)
{
    TImporterDM W;
    W.SetConnection(Config(dtApplication, ttADDUPDATE));
    TZELFieldDefs Target = Named({"a"});
    Target[0].Key = true;
    W.SetFieldsList(Target, "T");
    std::vector<TLogMessage> Log;
    W.onWriteToLog = [&](const TLogMessage &M) { Log.push_back(M); };
    QString Error;
    ASSERT_TRUE(W.StartLoad(Error));
    EXPECT_FALSE(W.CheckUpdateKey());
    EXPECT_FALSE(W.UpdateData()); // the row whose key could not be checked
    EXPECT_FALSE(W.UpdateData());
    EXPECT_FALSE(W.DeleteData());
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[0].MessageText.toStdString(), "Count failed:  the statement is not prepared");
    EXPECT_EQ(Log[1].MessageText.toStdString(), "Update failed:  the statement is not prepared");
    EXPECT_EQ(Log[2].MessageText.toStdString(), "Delete failed:  the statement is not prepared");
    EXPECT_TRUE(W.FinishLoad(Error));
}

} // namespace
