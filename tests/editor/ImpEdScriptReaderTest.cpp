/*
 * Reads golden packages into the editor's model and checks where each value lands: source and
 * target connections, source columns, mapping rows and the SQL run before and after. Some tests
 * pass a golden text as it is to SetScript; others change a few lines, store them in Script and
 * call ParseScript. Two of them then call EncodeScript to see what is written back. The rest cover
 * what surrounds the lines: warnings, the target and source callbacks, a value that cannot be
 * read, a second package read over the first, and opening by file name.
 */
#include "EditorFixture.h"

#include "engine/ZelPackageText.h"

namespace ferrolin::test {
namespace {

// Adds two helpers to the shared editor fixture: one to vary a golden package, one to read lines
// without joining them into a text first.
class PackageReader : public EditorFixture
{
protected:
    // A golden package's lines with one line replaced.
    static QStringList Edited(const char *Name, const QString &Line, const QString &Replacement)
    {
        QStringList lines = SplitPackageLines(GoldenText(Name));
        // Compares whole lines and takes the first match, so Line must be the complete text, such
        // as "HeaderLines=1", and not just the key.
        const qsizetype index = lines.indexOf(Line);
        EXPECT_GE(index, 0) << Line.toStdString();
        lines[index] = Replacement;
        return lines;
    }

    // Sets the lines and parses them. An error thrown while parsing passes through to the test,
    // which the bad number test relies on.
    void Read(const QStringList &Lines)
    {
        Editor.Script = Lines;
        Editor.ParseScript();
    }
};

TEST_F(PackageReader, TextSourceIntoSqlite)
{
    Editor.SetScript(GoldenText("text_to_sqlite.qpk"));
    const TReaderConnection &r = Editor.FRConnection;
    const TWriterConnection &w = Editor.FWConnection;
    EXPECT_EQ(w.Description, QStringLiteral("Orders from a text file"));
    EXPECT_EQ(r.ConnectionType, dsText);
    EXPECT_EQ(r.TextLayout.Delimiter, QStringLiteral(","));
    EXPECT_EQ(r.TextLayout.FileEncoding, ftUTF8);
    EXPECT_EQ(r.HeaderLines, 1u);
    EXPECT_EQ(r.SourceFile, QStringLiteral("<CommonDocumentsDir>/orders.csv"));
    EXPECT_EQ(Editor.FFilter, QStringLiteral("[AMOUNT] > 0"));
    EXPECT_TRUE(Editor.FWriteRejected);
    EXPECT_EQ(Editor.SourceFieldNames(),
              (QStringList{QStringLiteral("[ID]"), QStringLiteral("[CUSTOMER]"), QStringLiteral("[AMOUNT]"),
                           QStringLiteral("[ORDERED]")}));
    // The first width belongs to no source field, so four fields give five widths.
    EXPECT_EQ(Editor.ColWidths, (std::vector<int>{TImpEdModel::NewColWidths[0], 76, 146, 76, 146}));

    EXPECT_EQ(w.ConnectionType, dtSqLite);
    EXPECT_EQ(w.Logon.Database, QStringLiteral("/var/lib/ferrolin/orders.db"));
    // For a SQLite target the database is a file, and both members hold its path.
    EXPECT_EQ(w.TargetFile, w.Logon.Database);
    EXPECT_EQ(w.TransformationType, ttADDUPDATE);
    EXPECT_EQ(w.Sql.Separator, QStringLiteral("GO"));
    EXPECT_EQ(w.BatchSize, 500);
    EXPECT_TRUE(w.CommitData);
    EXPECT_EQ(Editor.FRejectedDelimeter, QStringLiteral("TAB"));

    ASSERT_EQ(Editor.FieldsList.size(), 4u);
    ASSERT_EQ(Editor.FieldDefs.size(), 4u);
    const TMappingRow &customer = Editor.FieldsList[1];
    EXPECT_EQ(customer.MappingType, QStringLiteral("Calculated"));
    // The line break inside the calculation must come back as a real one.
    EXPECT_EQ(customer.Expression, QStringLiteral("Concat(Trim([CUSTOMER]), ' ')\r\n+ Upper([CUSTOMER])"));
    // The value itself contains "=", so the line may be split only at the first one.
    EXPECT_EQ(customer.Default, QStringLiteral("unknown=none"));
    EXPECT_EQ(customer.IfNull, QStringLiteral("Set To Default"));
    EXPECT_EQ(customer.Notes, QStringLiteral("trimmed, then upper-cased"));
    EXPECT_EQ(Editor.FieldsList[3].DateFormat, QStringLiteral("YYYY-MM-DD HH:NN:SS"));
    // The target field must agree with the row of the same index, with the mapping type as an enum
    // value instead of a text.
    EXPECT_EQ(Editor.FieldDefs[0].MappingType, fmtMappedTo);
    EXPECT_EQ(Editor.FieldDefs[0].MappedTo, QStringLiteral("[ID]"));
    EXPECT_TRUE(Editor.FieldDefs[0].Key);
    EXPECT_EQ(Editor.CurrentRow, 0);

    // The lines are kept as written: the indent of the second stays, and the separator "GO"
    // remains a line of its own.
    EXPECT_EQ(Editor.SqlBefore, (QStringList{QStringLiteral("DELETE FROM orders"),
                                             QStringLiteral("    WHERE id < 0"), QStringLiteral("GO")}));
    EXPECT_EQ(Editor.SqlAfter,
              QStringList{QStringLiteral("UPDATE orders SET amount = 0 WHERE amount IS NULL")});
}

TEST_F(PackageReader, OdbcSourceIntoProcedure)
{
    Editor.SetScript(GoldenText("odbc_to_postgres.qpk"));
    const TReaderConnection &r = Editor.FRConnection;
    const TWriterConnection &w = Editor.FWConnection;
    // The statement spans several lines, one of them empty, and holds "PORT=5" and
    // "Database=other" inside its text. A reader that looked for keys anywhere would take the port
    // or the database from here.
    EXPECT_EQ(r.SelectStatement, QStringLiteral("SELECT id, name\r\n  FROM customers\r\n\r\n"
                                                " WHERE region = 'PORT=5' -- Database=other\r\n"));
    // Key texts inside values are not keys.
    EXPECT_EQ(r.Logon.Port, 0);
    EXPECT_EQ(r.Logon.Database, QStringLiteral("sales"));
    EXPECT_EQ(r.Logon.Server, QStringLiteral("Sales DSN"));
    // A semicolon is part of the password and must not end it; the target's password below does
    // the same with "=".
    EXPECT_EQ(r.Logon.Password, QStringLiteral("secret;word"));
    EXPECT_EQ(Editor.FFilter, QStringLiteral("[ID] > 10\r\nand [NAME] <> ''"));
    EXPECT_EQ(r.TextLayout.Delimiter, QStringLiteral(" "));
    EXPECT_EQ(r.Tls.Mode, 1);
    // Above 2147483647, so it fits a 32-bit number only if that is unsigned.
    EXPECT_EQ(r.NoOfRecordsToRead, 4000000000u);
    EXPECT_EQ(r.Xml.RootNode, QStringLiteral("root,node"));
    EXPECT_EQ(r.XMLTransformation, QStringLiteral("<xsl:value-of select=\"concat(a, b)\"/>\r\n"));
    EXPECT_TRUE(r.CrossTable);
    EXPECT_TRUE(Editor.FAbortOnError);
    EXPECT_FALSE(Editor.FWriteRejected);
    // A column name may hold "=" and ",", and a column without a name still keeps its place in the
    // list.
    EXPECT_EQ(Editor.SourceFieldNames(),
              (QStringList{QStringLiteral("[ID]"), QStringLiteral("[A=B,C]"), QString()}));

    EXPECT_EQ(w.Description, QStringLiteral("Customers from ODBC, PORT=1 in a description"));
    EXPECT_EQ(w.Tls.Mode, 1);
    EXPECT_EQ(w.Logon.Port, 5432);
    EXPECT_EQ(w.Logon.Password, QStringLiteral("pg=pass"));
    EXPECT_EQ(w.TableType, ttStoredProcedure);
    EXPECT_EQ(w.SqlInsert, QStringLiteral("INSERT INTO customers (id, name)\r\nVALUES (:id, :name)"));
    EXPECT_EQ(Editor.FRejectedQualifier, QStringLiteral("'"));

    // p_name and P_Name are different columns: each gets its own block, without a warning.
    ASSERT_EQ(Editor.FieldsList.size(), 3u);
    EXPECT_EQ(Editor.FieldsList[1].MappingType, QStringLiteral("Script"));
    EXPECT_EQ(Editor.FieldsList[1].Notes, QStringLiteral("a note\twith a tab"));
    EXPECT_EQ(Editor.FieldsList[2].MappingType, QStringLiteral("Sql Function"));
    // No warning may come from the two names that differ only in case.
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(Editor.SqlBefore.isEmpty());
    EXPECT_TRUE(Editor.SqlAfter.isEmpty());
}

TEST_F(PackageReader, EmptyRejectedDelimiterReadsAsTab)
{
    // The unedited lines, kept for the comparison at the end: an empty delimiter is read as TAB
    // and written as "RejectedDelimiter=TAB", so the saved package equals the golden one and not
    // the edited input.
    const QStringList golden = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
    Read(Edited("text_to_sqlite.qpk", QStringLiteral("RejectedDelimiter=TAB"),
                QStringLiteral("RejectedDelimiter=")));
    EXPECT_EQ(Editor.FRejectedDelimeter, QStringLiteral("TAB"));
    Editor.EncodeScript();
    EXPECT_EQ(Editor.Script, golden);
}

// The engine runs the first of two blocks for one target field; the editor shows the same one and
// says so.
TEST_F(PackageReader, DuplicateFieldBlockTakesTheFirstAndWarns)
{
    QStringList lines = SplitPackageLines(GoldenText("text_to_sqlite.qpk"));
    const qsizetype sqlBefore = lines.indexOf(QStringLiteral("SqlBefore"));
    lines.insert(sqlBefore - 1, QStringLiteral("Field=id"));
    lines.insert(sqlBefore, QStringLiteral("Mapping=Not Mapped"));
    Read(lines);
    // Had the second block won, this would be "Not Mapped".
    EXPECT_EQ(Editor.FieldsList[0].MappingType, QStringLiteral("Mapped To"));
    EXPECT_EQ(Editor.FieldsList[0].MappedTo, QStringLiteral("[ID]"));
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Status, QStringLiteral("Warning"));
    EXPECT_EQ(Log[0].FieldName, QStringLiteral("id"));
    EXPECT_TRUE(Log[0].MessageText.contains(QStringLiteral("2 field blocks")))
        << Log[0].MessageText.toStdString();
}

TEST_F(PackageReader, LogonKeysOnlyWithParseConnection)
{
    // With this off, the logon keys of the package are passed over and the values set here
    // survive. The target table and the mapping rows are still read from the package.
    Editor.FParseConnection = false;
    Editor.FRConnection.Logon.Password = QStringLiteral("kept");
    Editor.FWConnection.Logon.Server = QStringLiteral("kept-server");
    Editor.FWConnection.ConnectionType = dtPostgreSQL;
    Editor.SetScript(GoldenText("odbc_to_postgres.qpk"));
    EXPECT_EQ(Editor.FRConnection.Logon.Password, QStringLiteral("kept"));
    // Never set here and not read either, so it stays empty, although the package names "sales".
    EXPECT_TRUE(Editor.FRConnection.Logon.Database.isEmpty());
    EXPECT_EQ(Editor.FWConnection.Logon.Server, QStringLiteral("kept-server"));
    EXPECT_EQ(Editor.FWConnection.TargetTable, QStringLiteral("public.upsert_customer"));
    EXPECT_EQ(Editor.FieldsList.size(), 3u);

    // An event-log source reads them all the same.
    Read(Edited("odbc_to_postgres.qpk", QStringLiteral("DataSourceType=ODBC"),
                QStringLiteral("DataSourceType=EVENTLOG")));
    EXPECT_EQ(Editor.FRConnection.Logon.Password, QStringLiteral("secret;word"));
    EXPECT_EQ(Editor.FRConnection.Logon.Server, QStringLiteral("Sales DSN"));

    // A BrightPearl source reads its account from "Database=" and nothing else of the logon.
    Editor.FRConnection = TReaderConnection();
    Read(Edited("odbc_to_postgres.qpk", QStringLiteral("DataSourceType=ODBC"),
                QStringLiteral("DataSourceType=cBRIGHTPEARL")));
    EXPECT_EQ(Editor.FRConnection.ConnectionType, dsBrightPearl);
    EXPECT_EQ(Editor.FRConnection.Logon.Database, QStringLiteral("sales"));
    // This proves something only because the reader connection was replaced before the read; the
    // event-log run had left "secret;word" in it.
    EXPECT_TRUE(Editor.FRConnection.Logon.Password.isEmpty());
}

TEST_F(PackageReader, HandWrittenLines)
{
    // Takes a golden package and roughens it as a person typing might: a key in lower case with
    // blanks before it, a value in lower case, and a line left out.
    QStringList lines = SplitPackageLines(GoldenText("unknown_lf.qpk"));
    lines.replaceInStrings(QStringLiteral("DataSourceType=EXCEL"), QStringLiteral("DataSourceType=SQLITE"));
    lines.replaceInStrings(QStringLiteral("Database="), QStringLiteral("  database=/data/src.db"));
    lines.replaceInStrings(QStringLiteral("UseUnicode=False"), QStringLiteral("useunicode=true"));
    lines.removeAll(QStringLiteral("LineTerminator={CR}+{LF}"));
    // A filter as files have always held it: one line, not escaped.
    const QString oldFilter = QStringLiteral("Filter=Pos('\\n', [PATH]) > 0, 1");
    lines.replaceInStrings(QStringLiteral("Filter="), oldFilter);
    Read(lines);
    const TReaderConnection &r = Editor.FRConnection;
    EXPECT_EQ(r.ConnectionType, dsSqLite);
    // A SQLite source takes its file from the "Database=" line.
    EXPECT_EQ(r.SourceFile, QStringLiteral("/data/src.db"));
    EXPECT_TRUE(r.Driver.UseUnicode);
    EXPECT_TRUE(Editor.FWConnection.Driver.UseUnicode);
    // The line was removed above, so this is the default.
    EXPECT_EQ(r.LineTerminator, QStringLiteral("{CR}+{LF}"));
    EXPECT_EQ(Editor.FWConnection.ConnectionType, dtNone);
    // Skips the 7 characters of "Filter=". The filter holds a backslash followed by n, two
    // characters that must not turn into a line break.
    EXPECT_EQ(Editor.FFilter, oldFilter.mid(7));
    Editor.EncodeScript();
    // Writing back must not escape the backslash either, or the line would change with a save.
    EXPECT_TRUE(Editor.Script.contains(oldFilter));
}

TEST_F(PackageReader, TargetChoosesWhatHappensAfterTheLines)
{
    int dialogs = 0;
    int loads = 0;
    // These two handlers only count their calls, except that loading also fails every time, so the
    // test sees how an error from the source is reported next to those of the target.
    Editor.OnTargetProperties = [&] { ++dialogs; };
    Editor.OnLoadBuf = [&] {
        ++loads;
        throw EZelError(QStringLiteral("Source File: /data/book.xlsx not found!"));
    };
    // An unknown target: no properties dialog and no mapping table, yet the source is still loaded
    // and its error shown.
    Read(SplitPackageLines(GoldenText("unknown_lf.qpk")));
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(Editor.FieldsListOpen);

    // The same package with an ODBC target opens the target properties instead of asking for the
    // target's fields.
    Read(Edited("unknown_lf.qpk", QStringLiteral("DataTargetType=UNKNOWN"),
                QStringLiteral("DataTargetType=ODBC")));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(TargetFieldRequests, 0);

    // Here the target's fields are asked for and the table is not found, which does not keep the
    // source from being loaded.
    Read(Edited("text_to_sqlite.qpk", QStringLiteral("TargetTable=orders"),
                QStringLiteral("TargetTable=missing")));
    EXPECT_EQ(loads, 3);
    // One error from each of the first two reads and two from the third, where the target's comes
    // before the source's.
    EXPECT_EQ(Errors, (QStringList{QStringLiteral("Source File: /data/book.xlsx not found!"),
                                   QStringLiteral("Source File: /data/book.xlsx not found!"),
                                   QStringLiteral("Failed to get list of fields:\r\nTable missing not found"),
                                   QStringLiteral("Source File: /data/book.xlsx not found!")}));
}

TEST_F(PackageReader, BadNumberStopsAtItsLine)
{
    const QStringList lines =
        Edited("text_to_sqlite.qpk", QStringLiteral("HeaderLines=1"), QStringLiteral("HeaderLines=one"));
    try {
        Read(lines);
        // Reached only if the bad number was accepted, which must fail the test.
        ADD_FAILURE();
    } catch (const EZelError &error) {
        // The message quotes the line in upper case, so the search text is in upper case too.
        EXPECT_TRUE(error.message().contains(QStringLiteral("HEADERLINES=ONE")))
            << error.message().toStdString();
    }
    // Parsing stores values as it goes and undoes nothing: lines before the bad one have taken
    // effect, the source file after it has not, and the target was never asked for its fields.
    EXPECT_EQ(Editor.FWConnection.Description, QStringLiteral("Orders from a text file"));
    EXPECT_EQ(Editor.FRConnection.TextLayout.FileEncoding, ftUTF8);
    EXPECT_TRUE(Editor.FRConnection.SourceFile.isEmpty());
    EXPECT_EQ(TargetFieldRequests, 0);
}

// Reading replaces the package: nothing of the previous one's columns or mapping rows remains.
TEST_F(PackageReader, ReadingReplacesThePreviousPackage)
{
    // The first package leaves four source columns and four mapping rows behind, which the second
    // has to remove, since it has one column and no mapping table.
    Editor.SetScript(GoldenText("text_to_sqlite.qpk"));
    Editor.SetScript(GoldenText("unknown_lf.qpk"));
    EXPECT_EQ(Editor.SourceFieldNames(), QStringList{QStringLiteral("COLUMN A")});
    // One width for the single column and the leading one.
    EXPECT_EQ(Editor.ColWidths.size(), 2u);
    EXPECT_FALSE(Editor.FieldsListOpen);
    EXPECT_TRUE(Editor.FieldsList.empty());
    // The line break follows the file that was read, so that a package with bare line feeds can
    // keep them.
    EXPECT_EQ(Editor.LineBreak, QStringLiteral("\n"));
}

TEST_F(PackageReader, OpensCleanedFileNames)
{
    const QString dir = makeTempDir();
    ASSERT_TRUE(QFile::copy(GoldenPath("unknown_lf.qpk"), dir + QStringLiteral("/book.qpk")));
    // Must be set before the open, which looks up the folder placeholder, and is unset right after
    // it so that later tests in the process do not see it.
    qputenv("FERROLIN_COMMON_DOCUMENTS", dir.toUtf8());
    Editor.OpenPackageFile(QStringLiteral("\"<CommonDocumentsDir>/book.qpk\""));
    qunsetenv("FERROLIN_COMMON_DOCUMENTS");
    EXPECT_EQ(Editor.FRConnection.SourceFile, QStringLiteral("/data/book.xlsx"));
    // Quotes and placeholder are resolved just to find the file; the name is kept as it was given.
    EXPECT_EQ(Editor.TemplateFileName, QStringLiteral("\"<CommonDocumentsDir>/book.qpk\""));
    EXPECT_THROW(Editor.OpenPackageFile(dir + QStringLiteral("/missing.qpk")), EZelError);
}

} // namespace
} // namespace ferrolin::test
