// A source kind's routine driven through a view of its own, without a reader, reads what it reads
// for the reader: the same columns, rows, rejected texts and log lines.

#include "ReaderFixture.h"
#include "SourceReadFixture.h"

#include "foundation/ZelSettings.h"

#include <algorithm>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

class SourceRead : public ReaderTest
{
protected:
    SourceRead() { SetRegionalSettings(TFormatSettings::fixedEnglish()); }
};

// Each case runs twice with the same settings: first the routine alone on the view, checked
// against the listed rows, then through the reader, checked against the view.
TEST_F(SourceRead, ARoutineReadsTheSameWithoutAReader)
{
    struct TCase
    {
        const char *Name;
        TDataSourceType Kind;
        const char *File;
        QByteArray Text;
        quint32 RowLimit; // 0: every row
        QStringList Rows;
        bool Rejects;
    };
    // In the first case the element 7 is no object and is rejected, and the third has no id,
    // giving "~|y". With a limit of 2 the third object is not delivered. The second Order lacks
    // Qty, so that column is null.
    const TCase cases[] = {
        {"json objects, one element no object",
         dsJson,
         "a.json",
         R"([{"id": 1, "name": "x"}, 7, {"name": "y"}])",
         0,
         {"1|x", "~|y"},
         true},
        {"json at the row limit",
         dsJson,
         "b.json",
         R"([{"id": 1}, {"id": 2}, {"id": 3}])",
         2,
         {"1", "2"},
         false},
        {"xml records",
         dsXML,
         "c.xml",
         "<?xml version=\"1.0\"?>\n<Orders><Order><Id>1</Id><Qty>5</Qty></Order>"
         "<Order><Id>2</Id></Order></Orders>\n",
         0,
         {"1|5", "2|~"},
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TReaderConnection settings;
        settings.ConnectionType = c.Kind;
        settings.SourceFile = WriteFile(QString::fromLatin1(c.File), c.Text);
        settings.Xml.TableTag = QStringLiteral("Orders");
        settings.Xml.RecordTag = QStringLiteral("Order");
        settings.Xml.IgnoreTags = true;
        // The record limit counts only while ReadAllData is false, so a RowLimit of 0 becomes a
        // read of everything.
        settings.ReadAllData = c.RowLimit == 0;
        settings.NoOfRecordsToRead = c.RowLimit;
        settings.ReadAllTables = true;

        TestSourceRead view(settings);
        // The view itself stops at no limit, so the shortened result of the limit case comes from
        // the routine and its sink.
        SourceKindOf(c.Kind).Read(view);
        EXPECT_EQ(view.Rows, c.Rows);
        EXPECT_EQ(!view.Rejected.empty(), c.Rejects);

        // The fixture gathers rows and log lines across reads; clearing leaves those of this case.
        Rows.clear();
        Log.clear();
        Reader.SetConnection(settings);
        ASSERT_TRUE(Reader.ReadData());
        EXPECT_EQ(Values(), view.Rows);
        QStringList names;
        for (const TTrValue &v : Reader.FReadData)
            names << v.FieldName;
        EXPECT_EQ(view.ColumnNames(), names);
        // The reader logs its driver's lines besides the routine's.
        for (const QString &line : view.Lines)
            EXPECT_TRUE(Logged(line)) << line.toStdString();
        // Only the end of a log line is compared, because the view keeps just the reason while the
        // reader's line has other text before it.
        for (const QString &reason : view.Rejected)
            EXPECT_TRUE(std::any_of(Log.begin(), Log.end(), [&](const QString &L) {
                return L.endsWith(reason);
            })) << reason.toStdString();
    }
}

} // namespace
