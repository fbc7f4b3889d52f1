#pragma once

// The key words of the editors: the SQL dialect's lists for the SQL highlighter and completion, the
// calculation language's catalogue and Python's, and the completion lists built from them.

#include "foundation/DbDialect.h"
#include "foundation/ZelTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ferrolin {

// What an editor's completion list offers: the texts inserted and the items shown, entry for entry
// ("\image{N}" in front of an item names its picture), and the characters that open it.
struct TCompletionProposal
{
    QStringList InsertList;
    QStringList ItemList;
    QString TriggerChars;
};

class TZelKeywords
{
public:
    TZelKeywords();

    // The SQL highlighter's dialect, from a connection kind.
    void SetSQLDialect(const TReaderConnection &Connection);
    TSqlDialect SQLDialect() const { return FSqlDialect; }
    // The key-word lists of the current dialect joined with ",", then "," and the table names.
    QString GetSQLKeywords() const;
    QString GetSQLKeywordsWithImages() const;
    // The key words the SQL highlighter shows in its key-word colour, in its own notation.
    QString SqlHighlighterKeywords() const;
    QString SqlHighlighterFunctions() const;

    void AssignKeywords(TCompletionProposal &Scp) const;
    void AssignPascalKeywords(TCompletionProposal &Scp);
    void AssignPythonKeywords(TCompletionProposal &Scp);

    // The calculation language's catalogue, for its completion list and highlighter; set at start.
    void SetFunctionCatalog(const std::vector<TZelFunction> &Catalog);
    // The key words of the general highlighter of the calculation editors.
    const QStringList &GeneralKeywords() const { return FGeneralKeywords; }

private:
    TSqlDialect FSqlDialect = sdPostgreSql;
    std::vector<TZelFunction> FCatalog;
    QStringList FGeneralKeywords;
};

// The key words of the process, shared by every editor.
TZelKeywords &ZelKeywords();

} // namespace ferrolin
