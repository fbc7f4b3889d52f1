#pragma once

// A data reader with a database source of its own (tables of fixed rows, a table list, a
// connection that can fail) and a fixed clock, and a fixture that records what the reader
// delivers and logs.

#include "reader/DataReader.h"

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
        for (TDataSourceType Kind : {dsODBC, dsAccess}) {
            TSourceKind Entry = SourceKindOf(Kind);
            Entry.Read = [this](TSourceReader &Source) { ReadTable(Source); };
            Entry.ListTables = [this](TSourceReader &, QStringList &List) { ListTables(List); };
            UseSourceKind(Entry);
        }
        for (TDataSourceType Kind : {dsMySql, dsPostgreSQL, dsInterbase, dsSqLite, dsSqlServerCE}) {
            TSourceKind Entry = SourceKindOf(Kind);
            Entry.Connect = [this](TSourceReader &, QString &Error) {
                Error = ConnectError;
                return ConnectError.isEmpty();
            };
            Entry.Read = [this](TSourceReader &Source) { ReadTable(Source); };
            Entry.ListTables = [this](TSourceReader &, QStringList &List) { ListTables(List); };
            UseSourceKind(Entry);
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
    void ReadTable(TSourceReader &Source)
    {
        const QString Name =
            Source.Connection().IsTable ? Source.Connection().Table : QStringLiteral("query");
        TablesRead << Name;
        const std::vector<QStringList> &Rows = TableRows[Name];
        Source.ResetCounters();
        Source.SetFirstRecordInFile();
        const qsizetype Columns = Rows.empty() ? 1 : Rows.front().size();
        Source.SetArraysLength(Columns);
        for (qsizetype c = 0; c < Columns; ++c)
            Source.SetColumnName(c, QStringLiteral("c%1").arg(c + 1));
        Source.StatusInfo().Max = CountRows ? qint64(Rows.size()) : 0;
        TTrValues &Row = Source.Row();
        for (const QStringList &Values : Rows) {
            if (Source.Aborted())
                break;
            for (qsizetype c = 0; c < Columns; ++c) {
                Row[c].StrValue = Values.value(c);
                Row[c].ValueIsNull = Values.value(c).isEmpty();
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
            SeenRow Seen;
            for (const TTrValue &V : Row)
                Seen.Values << (V.ValueIsNull ? QStringLiteral("~") : V.StrValue);
            const TReaderConnection &C = Reader.Connection();
            Seen.First = C.FirstRecord;
            Seen.Last = C.LastRecord;
            Seen.FirstFile = C.FirstRecordFile;
            Seen.LastFile = C.LastRecordFile;
            Seen.File = QFileInfo(C.SourceFile).fileName();
            Rows.push_back(Seen);
            if (RejectAll)
                Reader.SetRejectRecord();
        };
    }

    // A file in the test's folder; returns its full name.
    QString WriteFile(const QString &Name, const QByteArray &Bytes)
    {
        const QString Path = Dir + QLatin1Char('/') + Name;
        QDir().mkpath(QFileInfo(Path).path());
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
        return Path;
    }

    // Source fields F1..Fn.
    static TFieldMaps Fields(int Count)
    {
        TFieldMaps F(Count);
        for (int i = 0; i < Count; ++i)
            F[i].FieldName = QStringLiteral("[F%1]").arg(i + 1);
        return F;
    }

    static TReaderConnection TextSource(const QString &File, const QString &Delimiter = QStringLiteral(","),
                                        const QString &Quote = QString())
    {
        TReaderConnection C;
        C.ConnectionType = dsText;
        C.SourceFile = File;
        C.Delimited = true;
        C.Delimiter = Delimiter;
        C.Quote = Quote;
        C.LineTerminator = QStringLiteral("{CR}+{LF},{LF}");
        C.FileEncoding = ftUTF8;
        C.ReadAllData = true;
        C.ReadAllTables = true;
        return C;
    }

    void Configure(const TReaderConnection &C, int FieldCount)
    {
        Reader.SetConnection(C);
        Reader.SetSourceFields(Fields(FieldCount));
    }

    QStringList Values() const
    {
        QStringList All;
        for (const SeenRow &R : Rows)
            All << R.Values.join(QLatin1Char('|'));
        return All;
    }

    bool Logged(const QString &Line) const { return Log.contains(Line); }
    bool LoggedStart(const QString &Start) const
    {
        for (const QString &L : Log)
            if (L.startsWith(Start))
                return true;
        return false;
    }

    QString Dir = makeTempDir();
    FakeReader Reader;
    std::vector<SeenRow> Rows;
    QStringList Log;
    bool RejectAll = false;
};

} // namespace ferrolin::test
