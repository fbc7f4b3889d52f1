// Backslash escaping, the regular-expression test and the XML text functions.

#include "ZelFunctionCases.h"

#include "script/ZelFuncRegex.h"

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

// Checks the backslash escapes, the regular-expression test and the XML helpers by evaluating
// calls and comparing their text or error. Several rows feed an encoder's result to its decoder,
// which must give the original back. The cache of compiled expressions is tested separately
// through the C++ function, without the interpreter.
TEST_F(ZelFunctionTest, EscapingFunctions)
{
    // Character 13 is written as \n and character 10 as \l, so a line end becomes \n\l. Unescaping
    // reads pairs from left to right: in \\l the first two characters make one backslash and the l
    // stays a letter. XML decoding is likewise a single pass, so &amp;lt; ends as &lt; and not as
    // <. A match of no characters counts as no match, which is why 'x*' is False for 'abc'.
    ExpectResults({
        {"EscapeString(#13#10)", "\\n\\l"},
        {"EscapeString('a\\b')", "a\\\\b"},
        {"EscapeString(#0#7#8#27#9#12#11)", "\\0\\a\\b\\e\\t\\f\\v"},
        {"EscapeString('it''s \"x\"? é😀')", "it's \"x\"? é😀"},
        {"EscapeString('')", ""},
        {"UnEscapeString('\\n\\l') = #13#10", "True"},
        {"UnEscapeString('\\''\\\"\\?')", "'\"?"},
        {"UnEscapeString('\\\\l')", "\\l"},
        // A pair of any other letter stays as it stands (the letter is case-sensitive).
        {"UnEscapeString('\\x')", "\\x"},
        {"UnEscapeString('\\N')", "\\N"},
        {"UnEscapeString('a\\')", "a\\"},
        {"UnEscapeString('\\')", "\\"},
        {"UnEscapeString('')", ""},
        {"UnEscapeString(EscapeString('a'#13#10#0#7#8#27#9#12#11'\\b''\"?😀')) = "
         "'a'#13#10#0#7#8#27#9#12#11'\\b''\"?😀'",
         "True"},
        {"RegularExpression('abc', 'x*')", "False"},
        {"RegularExpression('a1', '[0-9]+')", "True"},
        {"RegularExpression('ABC', 'b')", "False"},
        {"RegularExpression('', 'a?')", "False"},
        // Characters, not units: the dot takes a whole pair.
        {"RegularExpression('x😀y', '^x.y$')", "True"},
        // A lone surrogate in the text matches nothing and fails nothing.
        {"RegularExpression('a' + Chr($D800) + 'b', 'b')", "True"},
        {"RegularExpression('line1'#10'line2', '^line2')", "False"},
        {"EncodeXMLElement('42', 'v')", "<v>42</v>"},
        {"EncodeXMLElement('', 'v')", "<v/>"},
        {"DecodeXMLElement(EncodeXMLElement('a b', 'v'), 'v')", "a b"},
        {"DecodeXMLElement('<v>42</v>', 'v')", "42"},
        {"DecodeXMLElement('<v/>', 'v')", ""},
        {"DecodeXMLElement('<v a=\"1\">x</v>', 'v')", "x"},
        {"DecodeXMLElement('', 'v')", ""},
        {"DecodeXMLElement('plain', 'v')", "plain"},
        {"EncodeXMLAttribute('', 'n')", ""},
        {"EncodeXMLAttribute('x y', 'n')", "n=\"x y\""},
        {"EncodeXMLAttribute(5, 'n')", "n=\"5\""},
        {"DecodeXMLAttribute('n=\"x y\"', 'n')", "x y"},
        {"DecodeXMLAttribute(EncodeXMLAttribute('é😀', 'n'), 'n')", "é😀"},
        {"DecodeXMLAttribute('m=\"x\"', 'n')", "m=\"x"},
        {"EncodeXMLString('a<b & c')", "a&lt;b &amp; c"},
        {"EncodeXMLString('''\">')", "&apos;&quot;&gt;"},
        {"DecodeXMLString('&amp;lt;')", "&lt;"},
        {"DecodeXMLString('&lt;&gt;&apos;&quot;&amp;')", "<>'\"&"},
        {"DecodeXMLString('&#65;&LT;')", "&#65;&LT;"},
        {"DecodeXMLString('')", ""},
    });
    // The nested repeat can split 40 letters in 2^39 ways before the final '!' rules out a match.
    // Reaching the limit is an error and not False, so a script cannot mistake it for an answer.
    ExpectErrors({
        {"RegularExpression('abc', '(')",
         "RegularExpression: Error in regular expression at offset 1: missing closing parenthesis"},
        {"RegularExpression(Null, 'a')",
         "RegularExpression: Could not convert variant of type (Null) into type (String)"},
        // Backtracking without end stops at the match limit.
        {"RegularExpression(MakeString('a', 40) + '!', '^(a+)+$')",
         "RegularExpression: The regular expression needs more work than one match may take (match limit "
         "exceeded)"},
    });
}

// Uses 200 different expressions, each with a text only it matches, so an entry returned for the
// wrong expression would show as a wrong answer.
TEST_F(ZelFunctionTest, RegularExpressionsAreCompiledOncePerText)
{
    // Many distinct expressions fill the cache past its size; each still answers right.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(
            ZelRegularExpressionMatches(QStringLiteral("n%1").arg(i), QStringLiteral("^n%1$").arg(i)));
    // Returns to an early expression after the cache has overflowed; it must still refuse a text
    // that belongs to another one.
    EXPECT_FALSE(ZelRegularExpressionMatches(QStringLiteral("n1"), QStringLiteral("^n2$")));
    EXPECT_TRUE(ZelRegularExpressionMatches(QStringLiteral("n199"), QStringLiteral("^n199$")));
}

} // namespace
