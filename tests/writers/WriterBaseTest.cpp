/*
 * Exercises the writer base through a connection record that carries no logon. Where a test needs
 * a connection it sets that first, then the field list, and then starts a load or asks a question
 * about the fields. The writer keeps the address of the caller's vector, so a field changed after
 * SetFieldsList is seen by the next call without handing the list over again.
 */
#include "writers/WriterBase.h"

#include "NamedFields.h"

#include <gtest/gtest.h>

using namespace ferrolin;
using ferrolin::test::Named;

namespace {

TWriterConnection Config(TDataTargetType Kind, TTransformationType Type = ttADD)
{
    TWriterConnection w;
    w.ConnectionType = Kind;
    w.TransformationType = Type;
    w.TargetTable = "T";
    return w;
}

// The base with the state it keeps for its descendants in view.
class TOpenWriter : public TWriterBase
{
public:
    using TWriterBase::FFieldsList;
    using TWriterBase::FKeyCount;
    using TWriterBase::Load;
};

TEST(WriterInterface, KeyFieldNeededForEveryTransformationButAdd)
{
    for (TTransformationType type : {ttADDONLY, ttADDUPDATE, ttUPDATE, ttDELETE}) {
        TOpenWriter w;
        w.SetConnection(Config(dtODBC, type));
        TZELFieldDefs fields = Named({"a", "b"});
        w.SetFieldsList(fields, "T");
        QString error;
        EXPECT_FALSE(w.StartLoad({}, error));
        EXPECT_EQ(error.toStdString(), "No Update Key Field Was specified");
        // The writer refused to start but stays usable: the key set here, in the caller's own
        // vector, is enough for the second StartLoad to succeed and count one key.
        fields[1].Key = true;
        error.clear();
        TWriterLoadSettings settings;
        settings.SqlAfter = QStringList{"after"};
        EXPECT_TRUE(w.StartLoad(settings, error));
        EXPECT_EQ(w.FKeyCount, 1);
        EXPECT_EQ(w.Load().SqlAfter, QStringList{"after"});
    }
}

TEST(WriterInterface, StoredProcedureTargetIsAlwaysAdded)
{
    TWriterConnection c = Config(dtODBC, ttUPDATE);
    // For a table, ttUPDATE without a key field would be refused; the procedure type turns it into
    // ttADD, so StartLoad passes below with no key.
    c.TableType = ttStoredProcedure;
    TWriterBase w;
    w.SetConnection(c);
    TZELFieldDefs fields = Named({"a"});
    w.SetFieldsList(fields, "P");
    EXPECT_EQ(w.Transformation(), ttADD);
    QString error;
    EXPECT_TRUE(w.StartLoad({}, error)) << error.toStdString();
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
    // Compares addresses: the writer points to the caller's vector and makes no copy, so the
    // vector has to stay alive while the writer uses it.
    EXPECT_EQ(w.FFieldsList, &fields);
}

TEST(WriterInterface, CheckDataVisitsEveryField)
{
    TWriterBase w;
    w.SetConnection(Config(dtODBC));
    TZELFieldDefs fields = Named({"a", "b", "c"});
    for (TZELFieldDef &f : fields)
        f.Length = 1;
    w.SetFieldsList(fields, "T");
    int reports = 0;
    w.onWriteToLog = [&](const TLogMessage &) { ++reports; };
    // With every Length at 1, the first and third fields fail and "b" passes. Two reports prove
    // that the check goes on after its first failure.
    fields[0].StrValue = "too long";
    fields[2].StrValue = "also too long";
    EXPECT_FALSE(w.CheckData(fields));
    EXPECT_EQ(reports, 2);
}

TEST(WriterInterface, MappedFieldQueries)
{
    TWriterBase w;
    TZELFieldDefs fields = Named({"a", "b", "c"});
    fields[1].MappingType = fmtSqlFunction;
    fields[2].MappingType = fmtCalculation;
    fields[2].IsBlob = true;
    w.SetFieldsList(fields, "T");
    EXPECT_TRUE(w.IsMappedField("a"));
    EXPECT_FALSE(w.IsMappedField("A"));
    // A field filled by an SQL function does not count as mapped, whereas a calculated one does.
    EXPECT_FALSE(w.IsMappedField("b"));
    EXPECT_TRUE(w.IsMappedField("c"));
    EXPECT_TRUE(w.HasSqlFunctionFields());
    // The calculated field "c" is mapped and a blob, yet is not counted here; the flag on "a" is
    // what changes the answer.
    EXPECT_FALSE(w.HasMappedBlobs());
    fields[0].IsBlob = true;
    EXPECT_TRUE(w.HasMappedBlobs());
}

TEST(WriterInterface, ScriptVariablesGoThroughTheHandler)
{
    TWriterBase w;
    EXPECT_EQ(w.ReplaceScriptVariables("select 1").toStdString(), "select 1");
    w.OnReplaceVariables = [](const QString &V) { return V + " -- replaced"; };
    EXPECT_EQ(w.ReplaceScriptVariables("select 1").toStdString(), "select 1 -- replaced");
}

} // namespace
