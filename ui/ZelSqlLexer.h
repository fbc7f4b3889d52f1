#pragma once

// The SQL highlighter of the program's editors: the key words and functions of the SQL dialect the
// tools module holds for the current target, in the module's colours.

#include <Qsci/qscilexersql.h>

#include <QByteArray>

namespace ferrolin {

class TZelSqlLexer : public QsciLexerSQL
{
    Q_OBJECT

public:
    explicit TZelSqlLexer(QObject *Parent = nullptr);

    const char *keywords(int Set) const override;

private:
    mutable QByteArray FKeywords;
    mutable QByteArray FFunctions;
};

} // namespace ferrolin
