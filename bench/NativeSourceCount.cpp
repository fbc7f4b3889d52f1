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
    const QString kind = QString::fromUtf8(argv[1]).toUpper();
    TReaderConnection c;
    c.ConnectionType = kind == QLatin1String("POSTGRESQL") ? dsPostgreSQL
                       : kind == QLatin1String("MYSQL")    ? dsMySql
                       : kind == QLatin1String("SQLITE")   ? dsSqLite
                                                           : dsInterbase;
    c.Logon.Server = QString::fromUtf8(argv[2]);
    c.Logon.Port = QString::fromUtf8(argv[3]).toInt();
    c.Logon.Database = QString::fromUtf8(argv[4]);
    c.Logon.UserName = QString::fromUtf8(argv[5]);
    c.Logon.Password = QString::fromUtf8(argv[6]);
    if (c.Logon.Password == QLatin1String("-"))
        c.Logon.Password = QString::fromUtf8(std::getenv("FERROLIN_BENCH_PASSWORD"));
    c.SelectStatement = QString::fromUtf8(argv[7]);
    c.IsTable = false;
    c.ReadAllData = true;
    c.ReadAllTables = true;

    TDataReader reader;
    qint64 rows = 0;
    qint64 cells = 0;
    reader.onSetData = [&](const TTrValues &Row) {
        ++rows;
        for (const TTrValue &v : Row)
            cells += v.ValueIsNull ? 0 : 1;
    };
    QString failure;
    reader.SetOnWriteToLog([&](const TLogMessage &M) {
        if (M.Status == QLatin1String("Error"))
            failure = M.MessageText;
    });
    reader.SetConnection(c);
    QElapsedTimer timer;
    timer.start();
    try {
        reader.ReadData();
    } catch (const EZelError &e) {
        failure = e.message();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        return 2;
    }
    std::printf("%lld %.3f %lld\n", static_cast<long long>(rows), seconds, static_cast<long long>(cells));
    return 0;
}
