#pragma once

// A data reader with a database source of its own (tables of fixed rows, a table list, a
// connection that can fail) and a fixed clock, and a fixture that records what the reader
// delivers and logs.

#include "reader/DataReader.h"
#include "reader/RowSink.h"

#include "foundation/ZelException.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <map>
#include <vector>

namespace ferrolin::test {

class FakeReader : public TDataReader
{
public:
    using TDataReader::Delimiter;
    using TDataReader::DelimiterL;
    using TDataReader::FReadData;
    using TDataReader::LFQuoteDelimiter;
    using TDataReader::LQuoteDelimiter;
    using TDataReader::Quote;
    using TDataReader::QuoteL;

    // The database kinds read the tables below; each keeps its own drive and place.
    FakeReader()
    {
        for (TDataSourceType kind : {dsODBC, dsAccess}) {
            TSourceKind entry = SourceKindOf(kind);
            entry.Read = [this](TSourceRead &Source) { ReadTable(Source); };
            entry.ListTables = [this](TSourceRead &, QStringList &List) { ListTables(List); };
            UseSourceKind(entry);
        }
        for (TDataSourceType kind : {dsMySql, dsPostgreSQL, dsInterbase, dsSqLite, dsSqlServerCE}) {
            TSourceKind entry = SourceKindOf(kind);
            entry.Connect = [this](TSourceRead &, QString &Error) {
                Error = ConnectError;
                return ConnectError.isEmpty();
            };
            entry.Read = [this](TSourceRead &Source) { ReadTable(Source); };
            entry.ListTables = [this](TSourceRead &, QStringList &List) { ListTables(List); };
            UseSourceKind(entry);
        }
    }

    // Rows of each table; the query of a select statement reads the table named "query".
    std::map<QString, std::vector<QStringList>> TableRows;
    QStringList Listed;
    bool ListFails = false;
    QString ConnectError;
    // The source counts its rows first, so Max holds the number of rows.
    bool CountRows = false;
    // Each row advances the clock by this many seconds.
    double SecondsPerRow = 0;
    QStringList TablesRead;
    qint64 Delivered = 0;

    TDateTime Start = 46000.5;
    TDateTime Clock = Start;
    TDateTime Now() const override { return Clock; }

private:
    void ReadTable(TSourceRead &Source)
    {
        const QString name =
            Source.Connection().IsTable ? Source.Connection().Table : QStringLiteral("query");
        TablesRead << name;
        const std::vector<QStringList> &rows = TableRows[name];
        Source.ResetCounters();
        Source.SetFirstRecordInFile();
        const qsizetype columns = rows.empty() ? 1 : rows.front().size();
        TRowSink sink(Source);
        sink.DefineColumns(columns, TColumnNaming::Rule, TColumnIds::FromZero);
        for (qsizetype c = 0; c < columns; ++c)
            sink.DefineColumn(c, QStringLiteral("c%1").arg(c + 1));
        Source.StatusInfo().Max = CountRows ? qint64(rows.size()) : 0;
        TTrValues &row = Source.Row();
        for (const QStringList &values : rows) {
            if (Source.Aborted())
                break;
            for (qsizetype c = 0; c < columns; ++c) {
                row[c].StrValue = values.value(c);
                row[c].ValueIsNull = values.value(c).isEmpty();
            }
            ++Delivered;
            Clock = Start + Delivered * SecondsPerRow / 86400.0;
            Source.ProcessRecord();
            Source.StatusInfo().Position = Source.CurRecNo() + 1;
        }
    }

    void ListTables(QStringList &List) const
    {
        if (ListFails)
            throw EZelError(QStringLiteral("Table list failed: no such schema"));
        List = Listed;
    }
};

// One delivered row: its values ("~" for null) and the record flags it carried.
struct SeenRow
{
    QStringList Values;
    int First = 0;
    int Last = 0;
    int FirstFile = 0;
    int LastFile = 0;
    QString File;
};

class ReaderTest : public testing::Test
{
protected:
    ReaderTest()
    {
        Reader.SetOnWriteToLog(
            [this](const TLogMessage &M) { Log << M.Status + QStringLiteral(": ") + M.MessageText; });
        Reader.onSetData = [this](const TTrValues &Row) {
            SeenRow seen;
            for (const TTrValue &v : Row)
                seen.Values << (v.ValueIsNull ? QStringLiteral("~") : v.StrValue);
            const TReaderConnection &c = Reader.Connection();
            seen.First = c.FirstRecord;
            seen.Last = c.LastRecord;
            seen.FirstFile = c.FirstRecordFile;
            seen.LastFile = c.LastRecordFile;
            seen.File = QFileInfo(c.SourceFile).fileName();
            Rows.push_back(seen);
            if (RejectAll)
                Reader.SetRejectRecord();
        };
    }

    // A file in the test's folder; returns its full name.
    QString WriteFile(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = Dir + QLatin1Char('/') + Name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    // Source fields F1..Fn.
    static TFieldMaps Fields(int Count)
    {
        TFieldMaps f(Count);
        for (int i = 0; i < Count; ++i)
            f[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);
        return f;
    }

    static TReaderConnection TextSource(const QString &File, const QString &Delimiter = QStringLiteral(","),
                                        const QString &Quote = QString())
    {
        TReaderConnection c;
        c.ConnectionType = dsText;
        c.SourceFile = File;
        c.TextLayout.Delimited = true;
        c.TextLayout.Delimiter = Delimiter;
        c.TextLayout.Quote = Quote;
        c.LineTerminator = QStringLiteral("{CR}+{LF},{LF}");
        c.TextLayout.FileEncoding = ftUTF8;
        c.ReadAllData = true;
        c.ReadAllTables = true;
        return c;
    }

    void Configure(const TReaderConnection &C, int FieldCount)
    {
        Reader.SetConnection(C);
        Reader.SetSourceFields(Fields(FieldCount));
    }

    QStringList Values() const
    {
        QStringList all;
        for (const SeenRow &r : Rows)
            all << r.Values.join(QLatin1Char('|'));
        return all;
    }

    bool Logged(const QString &Line) const { return Log.contains(Line); }
    bool LoggedStart(const QString &Start) const
    {
        for (const QString &l : Log)
            if (l.startsWith(Start))
                return true;
        return false;
    }

    QString Dir = makeTempDir();
    FakeReader Reader;
    std::vector<SeenRow> Rows;
    QStringList Log;
    bool RejectAll = false;
};

// A file named .mdb in a new folder that holds no Access database, for the driver to refuse.
inline QString writeBrokenAccessFile()
{
    QFile file(makeTempDir() + QStringLiteral("/broken.mdb"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    return file.fileName();
}

} // namespace ferrolin::test
