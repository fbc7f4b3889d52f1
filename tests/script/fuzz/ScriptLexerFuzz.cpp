// The fuzz harness of the script tokenizer (support/FuzzDriver.h). One input is a script as UTF-8
// bytes: it is tokenized as the compiler reads it (a malformed token raises a script error and
// nothing else) and scanned as an editor colours it (never raising, every piece inside the text, in
// order, none over another). A long round under libFuzzer: fuzz_script_lexer -runs=1000000
// -timeout=20 corpus.

#include "script/ScriptError.h"
#include "script/ScriptLexer.h"
#include "support/FuzzDriver.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace ferrolin;
using namespace ferrolin::test;

namespace {

struct
{
    // Refused by the tokenizer with a script error.
    long long Refused = 0;
    long long Pieces = 0;
} Tally;

[[noreturn]] void Fail(const char *What, const QString &Source)
{
    std::fprintf(stderr, "fuzz_script_lexer: %s for the script:\n%s\n", What, qPrintable(Source));
    std::abort();
}

// Scripts of every kind of token, comments and texts left open among them.
std::vector<QByteArray> Seeds()
{
    return {
        "begin\n  Result := UpperCase([name]) + ' ' + \"city\";\nend;",
        "x := 12.5e-3 + $FF * 7 div 2 mod 3; // a comment\n{ another }\n(* and one more *)",
        "if [a] <> 'it''s' then y := #13#$0A#65 else y := '';",
        "for i := 1 to 10 do begin s := s + IntToStr(i) ** 2; end;",
        "x := 'open\ny := [open\nz := \"open\n{ open",
        "(* open",
        "a ! b ? c @ d ~ e",
        "'\xC3\xA9t\xC3\xA9' + '\xE2\x82\xAC' + '\xF0\x9F\x98\x80'",
        "$FFFFFFFFFFFFFFFFFFFF + 99999999999999999999999 + #99999 + 1e999999",
    };
}

} // namespace

const TFuzzHarness ferrolin::test::FuzzHarness{
    .Name = "fuzz_script_lexer",
    .Busy = "the tokenizer",
    .Seeds = &Seeds,
    .Counts = {{"refused by the tokenizer", &Tally.Refused}, {"pieces scanned", &Tally.Pieces}}};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(Data), qsizetype(Size));
    try {
        const std::vector<TScriptToken> tokens = TokenizeScript(source);
        if (tokens.empty() || tokens.back().Kind != stkEnd)
            Fail("the tokens do not end with the end token", source);
    } catch (const EScriptError &) {
        ++Tally.Refused;
    }
    qsizetype end = 0;
    for (const TScriptSpan &span : ScanScriptSpans(source)) {
        if (span.Start < end || span.Length < 0 || span.Start + span.Length > source.size())
            Fail("a piece lies before the one ahead of it or outside the text", source);
        end = span.Start + span.Length;
        ++Tally.Pieces;
    }
    return 0;
}
