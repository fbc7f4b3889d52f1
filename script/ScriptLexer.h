#pragma once

// Splits a script into tokens: names and keywords (case-insensitive), numbers (decimal, with
// fraction or exponent, and $hexadecimal), texts in single quotes with '' and #13 / #$0D character
// codes run together, source-field references in square brackets or double quotes, and the
// operators and punctuation. Comments: //, { } and (* *).

#include <QString>

#include <vector>

namespace ferrolin {

enum TScriptTokenKind : int
{
    stkEnd,
    stkName,
    stkInteger,
    stkFloat,
    stkText,
    // [NAME]: a source field's value; "NAME": the value in double quotes.
    stkFieldRef,
    stkQuotedFieldRef,
    stkSymbol
};

struct TScriptToken
{
    TScriptTokenKind Kind = stkEnd;
    // The name upper-cased, the symbol, the text's value or the reference as written.
    QString Text;
    qint64 IntValue = 0;
    double FloatValue = 0;
    int Line = 1;
    int Column = 1;
    // Position and length of the token in the source.
    qsizetype Start = 0;
    qsizetype Length = 0;
};

// The tokens of Source, ending with one stkEnd token; raises EScriptError on a malformed token.
std::vector<TScriptToken> TokenizeScript(const QString &Source);

// What an editor colours: the pieces of a text as the tokenizer reads them, comments included, with
// positions and lengths in characters. A text that does not compile is read as far as it goes: an
// unterminated comment runs to the end, an unterminated text or field reference to the end of its
// line, a character the language does not know is a symbol of its own.
enum TScriptSpanKind : int
{
    sskName,
    sskNumber,
    sskText,
    sskFieldRef,
    sskComment,
    sskSymbol
};

struct TScriptSpan
{
    TScriptSpanKind Kind = sskSymbol;
    qsizetype Start = 0;
    qsizetype Length = 0;

    bool operator==(const TScriptSpan &) const = default;
};

std::vector<TScriptSpan> ScanScriptSpans(const QString &Source);

} // namespace ferrolin
