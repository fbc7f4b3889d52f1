// Reads one select statement of a native database source through the data reader into a consumer
// that only counts the rows, and prints the rows and the seconds it took; bench/dbaccess-vs-native.sh
// times it next to the database's own client.
//
// Usage: NativeSourceCount KIND SERVER PORT DATABASE USER PASSWORD SELECT
//        (KIND: POSTGRESQL, MYSQL, SQLITE or INTERBASE; the password may also come from the
//        environment variable FERROLIN_BENCH_PASSWORD when the argument is "-")
#include "reader/DataReader.h"

#include "foundation/ZelException.h"
#include "foundation/ZelSettings.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

using namespace ferrolin;

int main(int argc, char **argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s KIND SERVER PORT DATABASE USER PASSWORD SELECT\n", argv[0]);
        return 1;
    }
    SetRegionalSettings(TFormatSettings::fixedEnglish());
    const QString Kind = QString::fromUtf8(argv[1]).toUpper();
    TReaderConnection C;
    C.ConnectionType = Kind == QLatin1String("POSTGRESQL") ? dsPostgreSQL
                       : Kind == QLatin1String("MYSQL")    ? dsMySql
                       : Kind == QLatin1String("SQLITE")   ? dsSqLite
                                                           : dsInterbase;
    C.Server = QString::fromUtf8(argv[2]);
    C.Port = QString::fromUtf8(argv[3]).toInt();
    C.DataBase = QString::fromUtf8(argv[4]);
    C.UserName = QString::fromUtf8(argv[5]);
    C.Password = QString::fromUtf8(argv[6]);
    if (C.Password == QLatin1String("-"))
        C.Password = QString::fromUtf8(std::getenv("FERROLIN_BENCH_PASSWORD"));
    C.SelectStatement = QString::fromUtf8(argv[7]);
    C.IsTable = false;
    C.ReadAllData = true;
    C.ReadAllTables = true;

    TDataReader Reader;
    qint64 Rows = 0;
    qint64 Cells = 0;
    Reader.onSetData = [&](const TTrValues &Row) {
        ++Rows;
        for (const TTrValue &V : Row)
            Cells += V.ValueIsNull ? 0 : 1;
    };
    QString Failure;
    Reader.SetOnWriteToLog([&](const TLogMessage &M) {
        if (M.Status == QLatin1String("Error"))
            Failure = M.MessageText;
    });
    Reader.SetConnection(C);
    QElapsedTimer Timer;
    Timer.start();
    try {
        Reader.ReadData();
    } catch (const EZelError &E) {
        Failure = E.message();
    }
    const double Seconds = double(Timer.nsecsElapsed()) / 1e9;
    if (!Failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", Failure.toUtf8().constData());
        return 2;
    }
    std::printf("%lld %.3f %lld\n", static_cast<long long>(Rows), Seconds, static_cast<long long>(Cells));
    return 0;
}
