#pragma once

// The program-wide values the tool routines set once at start (computer and user name, reserved
// words, regional and date settings, grid defaults) and the look-ups in the machine's own
// configuration (Oracle home, Oracle network aliases).

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace ferrolin {

// Start-up of the tool routines: platform settings, XML parser set-up, computer and user name,
// the reserved words of "sql_reserved_words.txt" beside the executable, date settings. Runs once;
// later calls do nothing.
void InitZelTools();

// The computer's network name, or "Unknown".
const QString &ComputerName();
// The name of the user running the program, or "Unknown".
const QString &CurrentUserName();
// The values start-up derives from the platform's answers: empty answers, and user names longer
// than 32 characters, give "Unknown"; host names keep up to 64 characters.
QString ComputerNameFrom(const QByteArray &HostName);
QString UserNameFrom(const QByteArray &LoginName);

// SQL Server names found so far; the metadata helper fills it on first use.
QStringList &SqlServerNameList();

// Display defaults of the data grids of the SQL log and the workbench.
inline constexpr bool GridRowSizingAllowed = false;
inline constexpr int GridRowHeight = 0;
inline constexpr bool GridFilterInTitle = false;
inline constexpr int GridFontSize = 8;

// The decimal point numbers are handed over with, and the user's own decimal separator.
inline constexpr QChar DecimalPoint = QLatin1Char('.');
QChar LocaleDecimalSeparator();

// The words of a reserved-word file, one per line (byte-order mark honoured, else the 8-bit code
// page; blanks kept); empty when the file does not exist.
QStringList ReadReservedWordFile(const QString &FileName);

// The Oracle home: $ORACLE_HOME, or empty.
QString GetOracleHome();

// The alias text of the first "tnsnames.ora" found in $TNS_ADMIN, then under the Oracle home in
// network/admin, net8/admin, net80/admin, net81/admin; empty when there is none. EZelError when the
// file cannot be read.
QString GetTnsAliases();

// A "tnsnames.ora" text without blanks, line breaks, "#" comments and parenthesised descriptions:
// for a usual file every alias followed by "=".
QString NormalizeTnsText(const QString &Text);

// The BDE administrator does not exist on this platform: false with Error saying so.
bool RunBdeAdministrator(QString &Error);

} // namespace ferrolin
