#include "platform/dbaccess/DbAccess.h"

#include "platform/dbaccess/DbFirebird.h"
#include "platform/dbaccess/DbMariaDb.h"
#include "platform/dbaccess/DbPostgres.h"
#include "platform/dbaccess/DbSqlite.h"

#include <QHash>

namespace ferrolin {

TDbQuery::~TDbQuery() = default;

void TDbQuery::SetColumns(std::vector<TDbColumn> Columns)
{
    FColumns = std::move(Columns);
    FValues.assign(FColumns.size(), QString());
    FNulls.assign(FColumns.size(), true);
}

TDbStatement::~TDbStatement() = default;

void TDbStatement::SetParameters(const QString &Sql, QStringList Names)
{
    FSql = Sql;
    FParamNames = std::move(Names);
    FParamTexts.assign(static_cast<size_t>(FParamNames.size()), QString());
}

void TDbStatement::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= ParamCount())
        throw EDbError(QStringLiteral("Parameter %1 is out of range: the statement has %2 parameter(s)")
                           .arg(Index)
                           .arg(ParamCount()));
}

TDbLoader::~TDbLoader() = default;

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
    }
    throw EDbError(QStringLiteral("Unknown database kind"));
}

QString TDbConnection::QuoteName(const QString &Name) const
{
    QString Quoted = Name;
    Quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + Quoted + QLatin1Char('"');
}

namespace {

bool IsNameStart(QChar C)
{
    return C.isLetter() || C == QLatin1Char('_');
}

bool IsNamePart(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('$');
}

// Index just past a quoted run that starts at Start with the quote Open and ends with Close (a
// doubled Close stays inside); the text's end when it never closes.
qsizetype SkipQuoted(const QString &Sql, qsizetype Start, QChar Close)
{
    qsizetype I = Start + 1;
    while (I < Sql.size()) {
        if (Sql.at(I) == Close) {
            if (I + 1 < Sql.size() && Sql.at(I + 1) == Close && Close != QLatin1Char(']')) {
                I += 2;
                continue;
            }
            return I + 1;
        }
        ++I;
    }
    return Sql.size();
}

} // namespace

TParsedStatement ParseStatementParameters(const QString &Sql, TMarkerStyle Style)
{
    TParsedStatement Result;
    QHash<QString, int> ByName;
    const auto AddMarker = [&](int Param) {
        Result.MarkerParams.push_back(Param);
        switch (Style) {
        case TMarkerStyle::Question:
            Result.Text += QLatin1Char('?');
            break;
        case TMarkerStyle::Numbered:
            Result.Text += QLatin1Char('?') + QString::number(Param + 1);
            break;
        case TMarkerStyle::Dollar:
            Result.Text += QLatin1Char('$') + QString::number(Param + 1);
            break;
        }
    };
    qsizetype I = 0;
    const qsizetype N = Sql.size();
    Result.Text.reserve(N);
    while (I < N) {
        const QChar C = Sql.at(I);
        qsizetype End = I + 1;
        if (C == QLatin1Char('\'') || C == QLatin1Char('"') || C == QLatin1Char('`')) {
            End = SkipQuoted(Sql, I, C);
        } else if (C == QLatin1Char('[')) {
            End = SkipQuoted(Sql, I, QLatin1Char(']'));
        } else if (C == QLatin1Char('-') && I + 1 < N && Sql.at(I + 1) == QLatin1Char('-')) {
            End = Sql.indexOf(QLatin1Char('\n'), I);
            End = End < 0 ? N : End;
        } else if (C == QLatin1Char('/') && I + 1 < N && Sql.at(I + 1) == QLatin1Char('*')) {
            End = Sql.indexOf(QLatin1String("*/"), I + 2);
            End = End < 0 ? N : End + 2;
        } else if (C == QLatin1Char(':') && I + 1 < N && Sql.at(I + 1) == QLatin1Char(':')) {
            End = I + 2;
        } else if (C == QLatin1Char(':') && I + 1 < N && IsNameStart(Sql.at(I + 1)) &&
                   (I == 0 || Sql.at(I - 1) != QLatin1Char(':'))) {
            End = I + 1;
            while (End < N && IsNamePart(Sql.at(End)))
                ++End;
            const QString Name = Sql.mid(I + 1, End - I - 1);
            const QString Key = Name.toUpper();
            auto Found = ByName.constFind(Key);
            int Param;
            if (Found == ByName.constEnd()) {
                Param = static_cast<int>(Result.Names.size());
                Result.Names << Name;
                ByName.insert(Key, Param);
            } else {
                Param = Found.value();
            }
            AddMarker(Param);
            I = End;
            continue;
        } else if (C == QLatin1Char('?')) {
            const int Param = static_cast<int>(Result.Names.size());
            Result.Names << QString::number(Param + 1);
            AddMarker(Param);
            I = End;
            continue;
        }
        Result.Text += QStringView(Sql).mid(I, End - I);
        I = End;
    }
    return Result;
}

QStringList SplitQualifiedName(const QString &Name)
{
    QStringList Parts;
    QString Part;
    QChar Close;
    const QString Text = Name.trimmed();
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (!Close.isNull()) {
            if (C == Close) {
                if (I + 1 < Text.size() && Text.at(I + 1) == Close) {
                    Part += C;
                    ++I;
                } else {
                    Close = QChar();
                }
            } else {
                Part += C;
            }
        } else if (C == QLatin1Char('"') || C == QLatin1Char('`')) {
            Close = C;
        } else if (C == QLatin1Char('[')) {
            Close = QLatin1Char(']');
        } else if (C == QLatin1Char('.')) {
            Parts << Part;
            Part.clear();
        } else {
            Part += C;
        }
    }
    Parts << Part;
    return Parts;
}

std::vector<TDbColumn> ChooseLoaderColumns(const std::vector<TDbColumn> &All, const QString &Table,
                                           const QStringList &Columns, Qt::CaseSensitivity NameCase)
{
    if (All.empty())
        throw EDbError(QStringLiteral("The table %1 does not exist").arg(Table));
    if (Columns.isEmpty())
        return All;
    std::vector<TDbColumn> Chosen;
    for (const QString &Name : Columns) {
        auto It = std::find_if(All.begin(), All.end(),
                               [&](const TDbColumn &C) { return C.Name.compare(Name, NameCase) == 0; });
        if (It == All.end())
            throw EDbError(QStringLiteral("The table %1 has no column %2").arg(Table, Name));
        Chosen.push_back(*It);
    }
    return Chosen;
}

QString TimeStampText(const TSQLTimeStamp &Value)
{
    QString Text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                       .arg(Value.Year, 4, 10, QLatin1Char('0'))
                       .arg(Value.Month, 2, 10, QLatin1Char('0'))
                       .arg(Value.Day, 2, 10, QLatin1Char('0'))
                       .arg(Value.Hour, 2, 10, QLatin1Char('0'))
                       .arg(Value.Minute, 2, 10, QLatin1Char('0'))
                       .arg(Value.Second, 2, 10, QLatin1Char('0'));
    if (Value.Fraction != 0)
        Text += QLatin1Char('.') + QStringLiteral("%1").arg(Value.Fraction % 1000, 3, 10, QLatin1Char('0'));
    return Text;
}

TDbValueClass ValueClassOfTypeName(const QString &TypeName)
{
    const QString T = TypeName.trimmed().toUpper();
    const auto Is = [&](std::initializer_list<const char *> Names) {
        for (const char *Name : Names)
            if (T == QLatin1String(Name))
                return true;
        return false;
    };
    if (Is({"BIGINT", "INT8", "INT64", "BIGSERIAL", "SERIAL8"}))
        return TDbValueClass::LargeInt;
    if (Is({"INTEGER", "INT", "INT4", "INT2", "SMALLINT", "TINYINT", "MEDIUMINT", "SERIAL", "SMALLSERIAL",
            "YEAR"}))
        return TDbValueClass::Integer;
    if (Is({"NUMERIC", "DECIMAL"}))
        return TDbValueClass::Numeric;
    if (Is({"REAL", "FLOAT", "FLOAT4", "FLOAT8", "DOUBLE", "DOUBLE PRECISION", "D_FLOAT"}))
        return TDbValueClass::Float;
    if (Is({"BOOLEAN", "BOOL", "BIT"}))
        return TDbValueClass::Boolean;
    if (Is({"DATE"}))
        return TDbValueClass::Date;
    if (Is({"TIME", "TIME WITHOUT TIME ZONE", "TIME WITH TIME ZONE", "TIMETZ"}))
        return TDbValueClass::Time;
    if (Is({"TIMESTAMP", "DATETIME", "TIMESTAMP WITHOUT TIME ZONE", "TIMESTAMP WITH TIME ZONE",
            "TIMESTAMPTZ"}))
        return TDbValueClass::DateTime;
    if (Is({"TEXT", "MEDIUMTEXT", "LONGTEXT", "TINYTEXT", "CLOB", "MEMO"}))
        return TDbValueClass::Memo;
    if (Is({"BLOB", "BYTEA", "LONGBLOB", "MEDIUMBLOB", "TINYBLOB", "VARBINARY", "BINARY"}))
        return TDbValueClass::Blob;
    return TDbValueClass::Text;
}

} // namespace ferrolin
