/*
 * Chooses the session for a connection's kind and holds what sessions share: a cursor over rows
 * copied into memory, the default returning clause and the stop check. Creation first asks the
 * kind's dialect whether it is unavailable, then which access layer serves it.
 */
#include "query/SqlSession.h"

#include "foundation/ZelException.h"
#include "query/SqlSessionKinds.h"

namespace ferrolin {

namespace {

class TBufferedCursor : public TSqlCursor
{
public:
    // Reads Source to its end, so the copy holds no reference to it and Source may be destroyed
    // afterwards.
    explicit TBufferedCursor(TSqlCursor &Source)
    {
        FColumns = Source.Columns();
        while (Source.Next()) {
            TRow row;
            for (int c = 0; c < Source.ColumnCount(); ++c) {
                row.Nulls.push_back(Source.IsNull(c));
                row.Texts.push_back(Source.Text(c));
            }
            FRows.push_back(std::move(row));
        }
    }

    bool Next() override { return ++FRow < qsizetype(FRows.size()); }
    bool IsNull(int Column) const override { return FRows[size_t(FRow)].Nulls[size_t(Column)]; }
    QString Text(int Column) const override { return FRows[size_t(FRow)].Texts[size_t(Column)]; }

private:
    struct TRow
    {
        std::vector<bool> Nulls;
        std::vector<QString> Texts;
    };
    std::vector<TRow> FRows;
    // Before the first row: with two rows, Next moves to 0 and 1, then returns false at 2. IsNull
    // and Text do not check this index.
    qsizetype FRow = -1;
};

} // namespace

TSqlCursor::~TSqlCursor() = default;
TSqlCommand::~TSqlCommand() = default;
TSqlSession::~TSqlSession() = default;

std::unique_ptr<TSqlCursor> BufferedCursor(TSqlCursor &Source)
{
    return std::make_unique<TBufferedCursor>(Source);
}

QString TSqlSession::ReturningClause(const QStringList &Keys) const
{
    // Keys are joined unquoted, as given: a and b yield " returning a, b".
    return QStringLiteral(" returning ") + Keys.join(QStringLiteral(", "));
}

void TSqlSession::CheckStopRequested() const
{
    // Calling an empty std::function would throw, so an unset one counts as no stop.
    if (StopRequested && StopRequested())
        throw EZelError(QStringLiteral("Stopped before the statement reached the database"));
}

QString SqlUnavailableText(TDataSourceType Kind)
{
    const char *text = DbDialectOf(Kind).Unavailable;
    return text ? QString::fromLatin1(text) : QString();
}

std::unique_ptr<TSqlSession> TSqlSession::Create(const TReaderConnection &C)
{
    const QString unavailable = SqlUnavailableText(C.ConnectionType);
    // Must precede the switch, where None also leads to ODBC.
    if (!unavailable.isEmpty())
        throw EZelError(unavailable);
    switch (DbDialectOf(C.ConnectionType).Access) {
    case TSqlAccess::Native:
        return CreateNativeSession(C);
    case TSqlAccess::Oracle:
        return CreateOracleSession(C);
    case TSqlAccess::Odbc:
    case TSqlAccess::None:
        break;
    }
    return CreateOdbcSession(C);
}

} // namespace ferrolin
