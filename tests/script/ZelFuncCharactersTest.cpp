// Character filters, deleting parts of a text, padding and affixes.

#include "ZelFunctionCases.h"

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

// Evaluates calls that filter, cut, pad and affix text, and compares each outcome with a literal.
// A row pairs a script expression with the text of its value or, in the second table, with the
// reason of the error it raises. The rows sit at the edges of each function: empty text, counts of
// zero or less, positions outside the text, and characters beyond one UTF-16 unit. Backslashes are
// doubled for C++ alone, so the script sees a single one in the suffix rows.
TEST_F(ZelFunctionTest, CharacterFunctions)
{
    // Positions count from 1: start 2 with count 3 takes b, c and d out of 'abcdef' and leaves
    // 'aef'. A start of 0 or 7 lies outside and changes nothing, while a count that runs past the
    // end is cut short, so 5 and 10 leave 'abcd'. The character filters respect letter case, but
    // the affix functions ignore it, for 'Ä' and 'ä' too. An affix is looked for in the text form
    // first: 12 already begins with 1 and stays 12, whereas 2 and 1 are added to 3.
    ExpectResults({
        {"DeleteCharacters('a-b c-d', '- ')", "abcd"},
        {"DeleteCharacters('aabb', 'aa')", "bb"},
        {"DeleteCharacters('', 'x')", ""},
        {"DeleteCharacters('abc', '')", "abc"},
        {"DeleteCharacters('Abc', 'a')", "Abc"},
        // A surrogate pair is one character: deleting one never leaves half of another.
        {"DeleteCharacters('a😀b😁', '😀')", "ab😁"},
        {"KeepCharacters('a1b2', '0123456789')", "12"},
        {"KeepCharacters('x😀y😁', '😀y')", "😀y"},
        {"KeepCharacters('abc', '')", ""},
        {"DeleteLeadingCharacters('00120', '0')", "120"},
        {"DeleteTrailingCharacters('00120', '0')", "0012"},
        {"DeleteLeadingCharacters('000', '0')", ""},
        {"DeleteTrailingCharacters('', '0')", ""},
        {"DeleteLeadingCharacters('😀😀a😀', '😀')", "a😀"},
        {"DeleteTrailingCharacters('😁a😀😀', '😀')", "😁a"},
        {"Delete('abcdef', 2, 3)", "aef"},
        {"Delete('abcdef', '$2', '0x2')", "adef"},
        {"Delete('abcdef', 0, 2)", "abcdef"},
        {"Delete('abcdef', 7, 1)", "abcdef"},
        {"Delete('abcdef', 5, 10)", "abcd"},
        {"Delete('abcdef', 2, 0)", "abcdef"},
        {"Delete('abcdef', 2, -1)", "abcdef"},
        {"LeftDelete('abc', 0)", "abc"},
        {"LeftDelete('abc', 2)", "c"},
        {"LeftDelete('abc', 5)", ""},
        {"LeftDelete('abc', -1)", "abc"},
        {"RightDelete('abc', 5)", ""},
        {"RightDelete('abc', 1)", "ab"},
        {"RightDelete('abc', 0)", "abc"},
        {"RightDelete('abc', -2)", "abc"},
        {"LeftPad('7', 3, '0')", "007"},
        {"RightPad('ab', 4, '.')", "ab.."},
        {"LeftPad('abcd', 2, 'x')", "abcd"},
        {"LeftPad('é', 3, 'ü')", "üüé"},
        {"EnsurePrefix('abc', 'AB')", "abc"},
        {"EnsurePrefix('abc', 'x')", "xabc"},
        {"EnsurePrefix('abc', '')", "abc"},
        {"EnsurePrefix('äbc', 'Ä')", "äbc"},
        {"EnsureNoPrefix('abc', 'x')", "abc"},
        {"EnsureNoPrefix('abc', 'A')", "bc"},
        {"EnsureNoPrefix('ÄBC', 'ä')", "BC"},
        {"EnsureNoPrefix('a', 'abc')", "a"},
        {"EnsureNoSuffix('REPORT.TXT', '.txt')", "REPORT"},
        {"EnsureNoSuffix('REPORT.TXT', '.csv')", "REPORT.TXT"},
        {"EnsureNoSuffix('a', 'abc')", "a"},
        {"EnsureSuffix('path', '\\')", "path\\"},
        {"EnsureSuffix('path\\', '\\')", "path\\"},
        {"EnsureSuffix('x😀', '😀')", "x😀"},
        // The joins are the language's addition: two numbers add up.
        {"EnsurePrefix(2, 1)", "3"},
        {"EnsureSuffix(2, 1)", "3"},
        {"EnsurePrefix(12, 1)", "12"},
    });
    // A reason starts with the function's name, except for a wrong argument count, which has its
    // own wording.
    ExpectErrors({
        {"Delete('abcdef', 2.5, 1)", "Delete: '2.5' is not a valid integer value"},
        {"Delete('abcdef', 2, 'many')", "Delete: 'many' is not a valid integer value"},
        {"LeftDelete('abc', 1.5)", "LeftDelete: '1.5' is not a valid integer value"},
        {"RightDelete('abc', 'x')",
         "RightDelete: Could not convert variant of type (String) into type (Int64)"},
        {"DeleteCharacters(Null, 'a')",
         "DeleteCharacters: Could not convert variant of type (Null) into type (String)"},
        {"LeftPad('a', 3, '')", "LeftPad: No character to pad with: Char is empty"},
        {"RightPad('a', 1e12, 'x')",
         "RightPad: Length 1000000000000 is above the longest text of 16777216 characters"},
        {"EnsurePrefix(5, 'x')",
         "EnsurePrefix: Could not convert variant of type (String) into type (Double)"},
        {"EnsurePrefix('abc')", "Wrong number of arguments for 'EnsurePrefix': 2 expected, 1 given"},
    });
}

} // namespace
