// Sources that cannot be read, through the unattended runner: a file that is damaged or missing, a
// sheet, range, table or tag that the source does not have, and inputs past a format's limits each
// fail the run (exit 2) with an error that names them; none ends as a run without errors.

#include "support/FormatFixtures.h"
#include "support/TestEnv.h"
#include "support/WorkbookFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

// Package keys as name and value.
using TKeys = QList<std::pair<QString, QString>>;

// Each test gets its own temporary directory with sample.db, which SetUp builds by feeding the
// example schema to sqlite3. A test turns the sample package held in Package into a variant
// through SourcePackage, writes it with Write and runs the runner on it with Start. It judges the
// run by exit code, console output and Ferl.log in the same directory. Start waits for its child
// to end, so the steps run strictly one after another.
class FerrolinRunSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dir = makeTempDir();
        QFile sample(sourceDir() + "/examples/customers.qpk");
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        Package = QString::fromUtf8(sample.readAll());
        QFile schema(sourceDir() + "/examples/customers.sql");
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        Start("sqlite3", {"sample.db"}, schema.readAll());
    }

    // The returned process has already ended, and the reference is valid only until the next
    // Start, which replaces Process. Read exit code and output before starting anything else.
    QProcess &Start(const QString &Program, const QStringList &Args, const QByteArray &Input)
    {
        Process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variable and the working directory name the same place, so relative names such as
        // sample.db and source.qpk resolve there and the test looks for Ferl.log there.
        env.insert("FERROLIN_COMMON_DOCUMENTS", Dir);
        Process->setProcessEnvironment(env);
        Process->setWorkingDirectory(Dir);
        Process->start(Program, Args);
        Process->write(Input);
        // Ends the child's standard input once the text is written; sqlite3 takes its script from
        // there and needs the end of input to finish.
        Process->closeWriteChannel();
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void.
        EXPECT_TRUE(Process->waitForFinished(120000));
        return *Process;
    }

    // A failed ASSERT here ends only this helper, not the calling test. Truncating matters because
    // source.qpk is rewritten for each case and a shorter package would otherwise keep the tail of
    // a longer one.
    void Write(const QString &Name, const QByteArray &Bytes) const
    {
        QFile file(Dir + "/" + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Bytes);
    }

    // The sample package with the source keys given (name, value) in place of its own.
    QString SourcePackage(const TKeys &Keys) const
    {
        // Works on a copy, so the keys of one case never carry over into the next.
        QString text = Package;
        for (const auto &[key, value] : Keys) {
            // Matches from the start of a line up to, but not including, its line ending:
            // "SourceFile=customers.csv" becomes "SourceFile=people.xlsx" and the line break
            // stays. Without the multiline option, ^ would match only at the start of the text.
            const QRegularExpression line("^" + QRegularExpression::escape(key) + "=[^\r\n]*",
                                          QRegularExpression::MultilineOption);
            // A key the sample lacks would make the replacement do nothing, and the case would run
            // with an unchanged setting.
            EXPECT_TRUE(text.contains(line)) << key.toStdString();
            text.replace(line, key + "=" + value);
        }
        return text;
    }

    // The sheet People of a workbook: a header line and one customer.
    QString People(const QString &Name) const
    {
        const QString file = Dir + "/" + Name;
        // The destructor writes the file as this function returns, so the workbook is on disk
        // before the caller edits or reads it.
        TTestWorkbook book(file);
        lxw_worksheet *sheet = book.AddSheet("People");
        const char *header[] = {"id", "name", "city", "joined", "status"};
        const char *row[] = {"1", "Ada", "London", "10/12/2015", "gold"};
        for (int c = 0; c < 5; ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), header[c], nullptr);
            worksheet_write_string(sheet, 1, lxw_col_t(c), row[c], nullptr);
        }
        // A name local to the sheet, covering the header and the one record. The range case asks
        // for "Customer" and so misses it by one letter.
        workbook_define_name(book.Book(), "People!Customers", "=People!$A$1:$E$2");
        return file;
    }

    QString Dir;
    QString Package;
    std::unique_ptr<QProcess> Process;
};

TEST_F(FerrolinRunSources, ASourceThatCannotBeReadFailsTheRun)
{
    People("people.xlsx");
    // A second row numbered far past the last row a sheet can have.
    People("far.xlsx");
    // The row element and its first cell are renumbered together: row 2 and A2 become 2000000000
    // and A2000000000, while B2 to E2 keep their references. The number still fits a signed 32-bit
    // integer, so the expected error is about the sheet's row limit and not about parsing a
    // number.
    EditZipMember(Dir + "/far.xlsx", "xl/worksheets/sheet1.xml", [](QByteArray Sheet) {
        return Sheet.replace("<row r=\"2\"", "<row r=\"2000000000\"").replace("A2\"", "A2000000000\"");
    });
    // Begins like a zip archive but holds no readable one, whereas text.xlsx below does not even
    // begin like one; the two cases expect different messages.
    Write("damaged.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'));
    Write("text.xlsx", "id,name\r\n1,Ada\r\n");
    // Two billion records of no bytes from a file of a few hundred.
    Write("constant.qvd",
          QvdFile({{"id", 0, 0, 0, 1, QByteArray("\x01\x07\x00\x00\x00", 5)}}, 0, 2147483647, QByteArray()));
    // Table and record tags are both correct here, so each XML case fails by the one tag it
    // misspells.
    Write("people.xml", "<People><Person><id>1</id><name>Ada</name></Person></People>");
    // Keys shared by the workbook cases. SourcePackage applies pairs in order, so a later
    // SourceTables such as "Peple" replaces the "People" set here.
    const TKeys excel = {{"DataSourceType", "EXCEL"},
                         {"SourceIsTable", "True"},
                         {"SourceTables", "People"},
                         {"HeaderLines", "1"}};
    const TKeys xml = {{"DataSourceType", "XML"}, {"SourceFile", "people.xml"}, {"XMLIgnoreTags", "True"}};
    // The database exists, made by SetUp; only the table asked for is absent.
    const QString database = "DRIVER=SQLite3;Database=" + Dir + "/sample.db";
    const struct
    {
        const char *What;
        TKeys Keys;
        // Literal text, escaped before the search, that an Error line of the run log must contain.
        QString Message;
    } cases[] = {
        {"a damaged workbook", excel + TKeys{{"SourceFile", "damaged.xlsx"}},
         "damaged.xlsx\" cannot be read"},
        {"a text file named as a workbook", excel + TKeys{{"SourceFile", "text.xlsx"}},
         "text.xlsx\" is not a workbook"},
        {"a misspelled sheet", excel + TKeys{{"SourceFile", "people.xlsx"}, {"SourceTables", "Peple"}},
         "people.xlsx\" has no sheet \"Peple\""},
        {"a range the sheet does not have",
         excel + TKeys{{"SourceFile", "people.xlsx"}, {"SourceTables", "People.Customer"}},
         "has no range \"Customer\" on the sheet \"People\""},
        {"a missing workbook", excel + TKeys{{"SourceFile", "missing.xlsx"}},
         "Could not find any File(s) to read"},
        {"a row past the last a sheet can have", excel + TKeys{{"SourceFile", "far.xlsx"}},
         "the row number 2000000000 is past the last row a sheet can have (1,048,576)"},
        {"QVD records of no bytes",
         {{"DataSourceType", "QVD"}, {"SourceFile", "constant.qvd"}},
         "constant.qvd\" is damaged: its 2147483647 records have a record size of 0 bytes"},
        {"a missing text file", {{"SourceFile", "missing.csv"}}, "Could not find any File(s) to read"},
        {"a missing JSON file",
         {{"DataSourceType", "JSON"}, {"SourceFile", "missing.json"}},
         "Could not find any File(s) to read"},
        {"an XML table tag the file does not have",
         xml + TKeys{{"XMLTableTag", "Peple"}, {"XMLRecordTag", "Person"}}, "has no element \"Peple\""},
        {"an XML record tag the table does not have",
         xml + TKeys{{"XMLTableTag", "People"}, {"XMLRecordTag", "Persn"}},
         "has no element \"Persn\" inside \"People\""},
        {"a missing QVX file",
         {{"DataSourceType", "QVX"}, {"SourceFile", "missing.qvx"}},
         "Could not find any File(s) to read"},
        {"a dBASE table the folder does not have",
         {{"DataSourceType", "DBF"},
          {"Directory", Dir},
          {"SourceIsTable", "True"},
          {"SourceTables", "nosuch"}},
         "nosuch"},
        {"a table the ODBC database does not have",
         {{"DataSourceType", "ODBC"},
          {"OdbcDsnName", database},
          {"SourceIsTable", "True"},
          {"SourceTables", "no_such_table"}},
         "no_such_table"},
        {"a table the SQLite database does not have",
         {{"DataSourceType", "SQLITE"},
          {"Database", Dir + "/sample.db"},
          {"SourceIsTable", "True"},
          {"SourceTables", "no_such_table"}},
         "no_such_table"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Without this, a message left by an earlier case could satisfy the check for this one.
        QFile::remove(Dir + "/Ferl.log");
        Write("source.qpk", SourcePackage(c.Keys).toUtf8());
        QProcess &run = Start(binaryDir() + "/bin/ferrolin-run", {"source.qpk"}, {});
        const QString output = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        // Exit code 2 stands for a run that started and failed; a package that cannot be loaded
        // gives 1.
        EXPECT_EQ(run.exitCode(), 2) << output.toStdString();
        EXPECT_TRUE(output.contains("the run failed")) << output.toStdString();
        EXPECT_TRUE(output.contains("Inserted: 0")) << output.toStdString();
        QFile log(Dir + "/Ferl.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        // The message must stand on the same line as a leading "Error" and tab, so the same words
        // in another kind of log line do not count. The pattern spells out the line start as start
        // of text or a newline because it has no multiline option.
        EXPECT_TRUE(logged.contains(
            QRegularExpression("(^|\n)Error\t[^\r\n]*" + QRegularExpression::escape(c.Message))))
            << logged.toStdString();
    }
}

} // namespace
