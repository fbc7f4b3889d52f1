/*
 * Holds the part of the database layer that does not depend on a client library: it picks the
 * backend for a kind, rewrites a statement's parameter markers, and keeps the bound values so that
 * an error can show them. A backend passes the names and text of a parsed statement to
 * SetParameters, which sizes the slots that the Remember methods fill and ParamText reads back.
 * The base classes also give defaults that a backend overrides where its server differs. The free
 * functions at the end split and quote names, build insert statements and classify column types.
 */
#include "platform/dbaccess/DbAccess.h"

#include "foundation/SqlScript.h"
#include "foundation/ZelToolsDates.h"
#include "platform/dbaccess/DbFirebird.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbSqlite.h"

#include <QHash>

#include <algorithm>

namespace ferrolin {

TDbQuery::~TDbQuery() = default;

void TDbQuery::SetColumns(std::vector<TDbColumn> Columns)
{
    // The sizes below come from FColumns, since Columns no longer holds the list once it is moved
    // from. Both vectors get one entry per column, so Text and IsNull accept the same indexes, and
    // each value is null until a row is read.
    FColumns = std::move(Columns);
    FValues.assign(FColumns.size(), QString());
    FNulls.assign(FColumns.size(), true);
}

TDbStatement::~TDbStatement() = default;

// Must run before a value is remembered: the Remember methods index these two vectors without a
// check. Calling it again drops the values remembered so far.
void TDbStatement::SetParameters(const QString &Sql, QStringList Names)
{
    FSql = Sql;
    FParamNames = std::move(Names);
    FParamTexts.assign(static_cast<size_t>(FParamNames.size()), QString());
    FParamNumbers.assign(static_cast<size_t>(FParamNames.size()), TNumber());
}

// Leaves the older text in FParamTexts as it is; Kind tells ParamText that the number is newer and
// the text has to be rewritten.
void TDbStatement::RememberNumber(int Index, qint64 Value)
{
    TNumber &n = FParamNumbers[static_cast<size_t>(Index)];
    n.Kind = TNumber::Integer;
    n.Int = Value;
}

void TDbStatement::RememberNumber(int Index, double Value)
{
    TNumber &n = FParamNumbers[static_cast<size_t>(Index)];
    n.Kind = TNumber::Float;
    n.Double = Value;
}

void TDbStatement::RememberText(int Index, QStringView Text)
{
    // With None, ParamText returns the stored text as it stands, so a number bound earlier to this
    // parameter can't replace it.
    FParamNumbers[static_cast<size_t>(Index)].Kind = TNumber::None;
    // Into the parameter's own text, which keeps its room from row to row.
    QString &text = FParamTexts[static_cast<size_t>(Index)];
    text.resize(Text.size());
    if (!Text.isEmpty())
        std::copy(Text.begin(), Text.end(), text.data());
}

void TDbStatement::RememberBound(int Index)
{
    FParamNumbers[static_cast<size_t>(Index)].Kind = TNumber::Bound;
}

// A backend that calls RememberBound overrides this, or its reports show an empty value.
QString TDbStatement::BoundText(int) const
{
    return QString();
}

// Writes the text of a number or a backend-kept value on the first call. It changes mutable
// members although it is const, so two threads must not call it at once on one statement. The
// reference is to the parameter's own slot, whose content changes with a later bind. Index is not
// checked here.
const QString &TDbStatement::ParamText(int Index) const
{
    TNumber &n = FParamNumbers[static_cast<size_t>(Index)];
    QString &text = FParamTexts[static_cast<size_t>(Index)];
    if (n.Kind == TNumber::Integer)
        text = QString::number(n.Int);
    else if (n.Kind == TNumber::Float)
        text = QString::number(n.Double, 'g', 17);
    else if (n.Kind == TNumber::Bound)
        text = BoundText(Index);
    // The text is now current, so a second call returns it without converting again.
    n.Kind = TNumber::None;
    return text;
}

void TDbStatement::CheckIndex(int Index) const
{
    // Indexes start at 0: with two parameters 0 and 1 pass, and 2 raises the error.
    if (Index < 0 || Index >= ParamCount())
        throw EDbError(QStringLiteral("Parameter %1 is out of range: the statement has %2 parameter(s)")
                           .arg(Index)
                           .arg(ParamCount()));
}

qint64 TDbBatch::Execute()
{
    throw EDbError(QStringLiteral("A batch of rows runs its rows when they are added"));
}

std::unique_ptr<TDbQuery> TDbBatch::Open()
{
    throw EDbError(QStringLiteral("A batch of rows returns no rows"));
}

// Only the first loss is kept: once Lost is set, later lanes are not even asked, so Refusal stays
// the reason that ended the load.
void TDbLanesLost::Check(TDbConnection &Lane)
{
    if (Lost || Lane.Alive())
        return;
    Lost = true;
    Refusal = Lane.Refusal();
}

void TDbLanesLost::Failed(const QString &Message)
{
    if (Lost)
        return;
    Lost = true;
    Refusal = Message.trimmed();
}

TDbLoader::~TDbLoader() = default;

void TDbLoader::SetDate(int Column, const TSQLTimeStamp &Value)
{
    // The text lives in this call's own buffer, so SetText has to copy or encode it before it
    // returns.
    QChar text[TimeStampTextRoom];
    SetText(Column, QStringView(text, TimeStampText(Value, TTimeStampForm::Date, text)));
}

QString TDbLoader::LanesNoteOf(int Lanes, const QString &Reason)
{
    if (Reason.isEmpty())
        return QString();
    if (Lanes == 1)
        return QStringLiteral("The rows are loaded on one connection: %1").arg(Reason);
    // Reason is filled in last, so a "%1" within its text stays as written.
    return QStringLiteral("The rows are loaded on %1 connections at once: %2").arg(Lanes).arg(Reason);
}

// The count rises before the callback runs, so a handler that reads RowsFailed finds this row
// included.
void TDbLoader::RowFailed(qint64 Tag, const QString &Message)
{
    ++FRowsFailed;
    if (OnRowFailed)
        OnRowFailed(Tag, Message);
}

TDbConnection::~TDbConnection() = default;

std::unique_ptr<TDbConnection> TDbConnection::Open(TDbKind Kind, const TDbLogon &Logon)
{
    switch (Kind) {
    case TDbKind::PostgreSQL:
        return std::make_unique<TPgConnection>(Logon);
    case TDbKind::MySql:
        return std::make_unique<TMariaDbConnection>(Logon);
    case TDbKind::SQLite:
        return std::make_unique<TSqliteConnection>(Logon);
    case TDbKind::Firebird:
        return std::make_unique<TFbConnection>(Logon);
    // These two kinds leave the switch and reach the throw, so a caller gets a connection or an
    // exception, never null.
    case TDbKind::Odbc:
    case TDbKind::Oracle:
        break;
    }
    throw EDbError(QStringLiteral("An ODBC or Oracle connection is opened from its connection settings"));
}

std::unique_ptr<TDbBatch> TDbConnection::PrepareBatch(const QStringList &, int, const TDbKeyedRows &)
{
    return nullptr;
}

// Goes through Query, which looks for markers; a backend whose Query would take a "?" in the text
// as a parameter has to override this.
std::unique_ptr<TDbQuery> TDbConnection::QueryText(const QString &Sql)
{
    return Query(Sql);
}

// Starts with a space so that it can be appended straight to an insert. Keys must hold at least
// one name, already quoted as needed, since they are joined unchanged.
QString TDbConnection::ReturningClause(const QStringList &Keys) const
{
    return QStringLiteral(" returning ") + Keys.join(QStringLiteral(", "));
}

void TDbConnection::CheckStopped() const
{
    if (Stopping())
        throw EDbError(QStringLiteral("Stopped before the statement reached the database"));
}

// Table goes in as the caller wrote it, while each column name is quoted: table sales with columns
// Id and Name gives, in the default quoting, insert into sales ("Id","Name") values (.
QString InsertStatementStart(const TDbConnection &Connection, const QString &Table,
                             const std::vector<TDbColumn> &Columns)
{
    QStringList names;
    for (const TDbColumn &column : Columns)
        names << Connection.QuoteName(column.Name);
    return QStringLiteral("insert into %1 (%2) values (").arg(Table, names.join(QLatin1Char(',')));
}

QString InsertStatement(const TDbConnection &Connection, const QString &Table,
                        const std::vector<TDbColumn> &Columns)
{
    QString sql = InsertStatementStart(Connection, Table, Columns);
    for (size_t i = 0; i < Columns.size(); ++i)
        sql += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return sql + QLatin1Char(')');
}

// Quotes Name as one part, with inner quotes doubled: a"b becomes "a""b". A dot ends up inside the
// quotes, so a qualified name has to be quoted part by part.
QString TDbConnection::QuoteName(const QString &Name) const
{
    QString quoted = Name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Rebuilds the text piece by piece between the markers. In the Dollar style, "a = :Id and b = :id
// and c = ?" becomes "a = $1 and b = $1 and c = $2", with Names "Id" and "2" and MarkerParams 0,
// 0, 1. In the Question style the repeated name gives two "?" marks, and MarkerParams tells the
// backend to bind parameter 0 to both.
TParsedStatement ParseStatementParameters(const QString &Sql, TMarkerStyle Style, TSqlSyntax Syntax)
{
    TParsedStatement result;
    QHash<QString, int> byName;
    result.Text.reserve(Sql.size());
    // The end of what has been taken over from Sql. A skipped marker leaves it alone, so its
    // characters are copied with the next piece.
    qsizetype copied = 0;
    for (const TSqlMarker &marker : FindSqlMarkers(Sql, Syntax)) {
        int param;
        if (marker.Name.isEmpty()) {
            param = static_cast<int>(result.Names.size());
            result.Names << QString::number(param + 1);
        } else if (marker.Name.front().isDigit()) {
            // A time or an array's slice ("12:30", "a[1:2]").
            continue;
        } else {
            // The upper-cased name serves only for the lookup; Names keeps the spelling met first.
            const QString key = marker.Name.toUpper();
            auto found = byName.constFind(key);
            if (found == byName.constEnd()) {
                param = static_cast<int>(result.Names.size());
                result.Names << marker.Name;
                byName.insert(key, param);
            } else {
                param = found.value();
            }
        }
        result.Text += QStringView(Sql).mid(copied, marker.Start - copied);
        copied = marker.Start + marker.Length;
        result.MarkerParams.push_back(param);
        // Taken before the marker is appended, so it points at the marker's first character in the
        // new text, not in Sql.
        result.MarkerOffsets.push_back(result.Text.size());
        switch (Style) {
        case TMarkerStyle::Question:
            result.Text += QLatin1Char('?');
            break;
        case TMarkerStyle::Numbered:
            result.Text += QLatin1Char('?') + QString::number(param + 1);
            break;
        case TMarkerStyle::Dollar:
            result.Text += QLatin1Char('$') + QString::number(param + 1);
            break;
        }
    }
    result.Text += QStringView(Sql).mid(copied);
    return result;
}

// Dots split only outside quotes: [a.b].c gives "a.b" and "c". The result has at least one part,
// an empty one for an empty name.
QStringList SplitQualifiedName(const QString &Name)
{
    QStringList parts;
    QString part;
    // The character that ends the quoted stretch being read; null outside quotes.
    QChar close;
    const QString text = Name.trimmed();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!close.isNull()) {
            if (c == close) {
                // A doubled closing quote stands for one character of the name, and the second is
                // skipped so that it doesn't end the quotes.
                if (i + 1 < text.size() && text.at(i + 1) == close) {
                    part += c;
                    ++i;
                } else {
                    close = QChar();
                }
            } else {
                part += c;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            close = c;
        } else if (c == QLatin1Char('[')) {
            close = QLatin1Char(']');
        } else if (c == QLatin1Char('.')) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

std::vector<TDbColumn> ChooseLoaderColumns(const std::vector<TDbColumn> &All, const QString &Table,
                                           const QStringList &Columns, Qt::CaseSensitivity NameCase)
{
    // Checked before Columns, so a missing table is reported as such and not as a missing column.
    if (All.empty())
        throw EDbError(QStringLiteral("The table %1 does not exist").arg(Table));
    if (Columns.isEmpty())
        return All;
    std::vector<TDbColumn> chosen;
    for (const QString &name : Columns) {
        auto it = std::find_if(All.begin(), All.end(),
                               [&](const TDbColumn &C) { return C.Name.compare(name, NameCase) == 0; });
        if (it == All.end())
            throw EDbError(QStringLiteral("The table %1 has no column %2").arg(Table, name));
        // Copies the table's own entry, so the name carries the table's spelling even when
        // NameCase ignores case.
        chosen.push_back(*it);
    }
    return chosen;
}

QString TimeStampText(const TSQLTimeStamp &Value)
{
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                       .arg(Value.Year, 4, 10, QLatin1Char('0'))
                       .arg(Value.Month, 2, 10, QLatin1Char('0'))
                       .arg(Value.Day, 2, 10, QLatin1Char('0'))
                       .arg(Value.Hour, 2, 10, QLatin1Char('0'))
                       .arg(Value.Minute, 2, 10, QLatin1Char('0'))
                       .arg(Value.Second, 2, 10, QLatin1Char('0'));
    // Fraction is in milliseconds and padded to three digits: 50 gives ".050", where ".50" would
    // mean half a second.
    if (Value.Fraction != 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(Value.Fraction % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

// Compares the whole name, so it must come without a length or precision: "NUMERIC" gives Numeric,
// but "NUMERIC(10,2)" matches nothing and falls to Text, as does any unlisted name.
TDbValueClass ValueClassOfTypeName(const QString &TypeName)
{
    const QString t = TypeName.trimmed().toUpper();
    const auto is = [&](std::initializer_list<const char *> Names) {
        for (const char *name : Names)
            if (t == QLatin1String(name))
                return true;
        return false;
    };
    if (is({"BIGINT", "INT8", "INT64", "BIGSERIAL", "SERIAL8"}))
        return TDbValueClass::LargeInt;
    if (is({"INTEGER", "INT", "INT4", "INT2", "SMALLINT", "TINYINT", "MEDIUMINT", "SERIAL", "SMALLSERIAL",
            "YEAR"}))
        return TDbValueClass::Integer;
    if (is({"NUMERIC", "DECIMAL"}))
        return TDbValueClass::Numeric;
    if (is({"REAL", "FLOAT", "FLOAT4", "FLOAT8", "DOUBLE", "DOUBLE PRECISION", "D_FLOAT"}))
        return TDbValueClass::Float;
    if (is({"BOOLEAN", "BOOL", "BIT"}))
        return TDbValueClass::Boolean;
    if (is({"DATE"}))
        return TDbValueClass::Date;
    if (is({"TIME", "TIME WITHOUT TIME ZONE", "TIME WITH TIME ZONE", "TIMETZ"}))
        return TDbValueClass::Time;
    if (is({"TIMESTAMP", "DATETIME", "TIMESTAMP WITHOUT TIME ZONE", "TIMESTAMP WITH TIME ZONE",
            "TIMESTAMPTZ"}))
        return TDbValueClass::DateTime;
    if (is({"TEXT", "MEDIUMTEXT", "LONGTEXT", "TINYTEXT", "CLOB", "MEMO"}))
        return TDbValueClass::Memo;
    if (is({"BLOB", "BYTEA", "LONGBLOB", "MEDIUMBLOB", "TINYBLOB", "VARBINARY", "BINARY"}))
        return TDbValueClass::Blob;
    return TDbValueClass::Text;
}

std::vector<TDbColumn> ReadTableKeys(TDbQuery &Rows)
{
    // A null flag arrives as empty text, which toInt reads as 0, so it counts as false. The word
    // matches only in the spelling "True".
    const auto isTrue = [](const QString &Text) {
        return Text == QLatin1String("True") || Text.toInt() != 0;
    };
    std::vector<TDbColumn> columns;
    while (Rows.Next()) {
        TDbColumn column;
        column.Name = Rows.Text(0);
        column.Key = isTrue(Rows.Text(1));
        column.AutoIncrement = isTrue(Rows.Text(2));
        columns.push_back(column);
    }
    return columns;
}

} // namespace ferrolin
