// The basic text functions: case, replacing, parts, padding, repeating, spaces and word capitals.

#include "ZelFunctionCases.h"

using namespace ferrolin;
using ferrolin::test::ZelFunctionTest;

namespace {

// Runs tables of short scripts through the interpreter and compares the text of each value, or the
// reason of the script error, with the expected one. The first test covers results and refusals
// under the English settings that the fixture installs before each test. The second swaps in
// Turkish settings to show that case conversion follows the locale in force. Scripts and expected
// texts are read as UTF-8, so letters beyond ASCII stand in them directly.
TEST_F(ZelFunctionTest, StringFunctions)
{
    // Replace goes left to right without overlap: in 'aaa' the first two letters become b and the
    // third stays, giving ba. SubString counts from 1 and raises a lower start to 1 without
    // shortening the length, so start -5 with length 2 still gives ab. Padding lengths are in
    // UTF-16 units: going from 1 unit to 5 leaves 4, room for two emoji pairs. MakeString counts
    // characters instead, so a count of 2 gives two whole pairs.
    ExpectResults({
        // Case by the locale: every letter, also beyond the Basic Multilingual Plane.
        {"UpperCase('straße ǆ é')", "STRASSE Ǆ É"},
        {"uppercase('abc')", "ABC"},
        {"UpperCase('𐐨x')", "𐐀X"},
        {"LowerCase('ÄÖÜ 𐐀')", "äöü 𐐨"},
        {"UpperCase('')", ""},
        {"UpperCase('ÄÖÜ 12345 ÄÖÜ')", "ÄÖÜ 12345 ÄÖÜ"},
        {"LowerCase('Straße Nummer 12 ÄÖÜ')", "straße nummer 12 äöü"},
        {"UpperCase(12.5)", "12.5"},
        {"Replace('aaa', 'aa', 'b')", "ba"},
        {"Replace('Hello', 'hello', 'x')", "Hello"},
        {"Replace('abc', '', 'x')", "abc"},
        {"Replace('a😀b😀', '😀', '-')", "a-b-"},
        {"Replace('', 'a', 'b')", ""},
        {"SubString('abcdef', 0, 2)", "ab"},
        {"SubString('abcdef', 2, 3)", "bcd"},
        {"SubString('abcdef', -5, 2)", "ab"},
        {"SubString('abcdef', 4, 100)", "def"},
        {"SubString('abcdef', 7, 1)", ""},
        {"SubString('abcdef', 3, 0)", ""},
        {"SubString('abcdef', 3, -1)", ""},
        {"SubString('', 1, 1)", ""},
        {"SubString('abcdef', '2', '3')", "bcd"},
        // Positions count UTF-16 units: a pair is two of them.
        {"SubString('a😀b', 2, 2)", "😀"},
        {"SubString('a😀b', 4, 1)", "b"},
        {"RightString('abcdef', 2)", "ef"},
        {"RightString('abc', 5)", "abc"},
        {"RightString('abc', 0)", ""},
        {"RightString('abc', -1)", ""},
        {"LeftString('abcdef', 2)", "ab"},
        {"LeftString('abc', 9)", "abc"},
        {"LeftString('abc', -2)", ""},
        {"AddCharLeft('0', '42', 5)", "00042"},
        {"AddCharLeft('0', '42', 1)", "42"},
        {"AddCharLeft('0', '42', -3)", "42"},
        {"AddCharRight('*', 'ab', 4)", "ab**"},
        {"AddCharLeft('xy', 'a', 3)", "xxa"},
        {"AddCharLeft(0, 7, 3)", "007"},
        {"AddCharLeft('', 'abc', 2)", "abc"},
        {"AddCharLeft('😀', 'a', 5)", "😀😀a"},
        {"MakeString('ab', 3)", "aaa"},
        {"MakeString('x', 0)", ""},
        {"MakeString('x', -4)", ""},
        {"MakeString('😀', 2)", "😀😀"},
        {"DeleteSpaces('two  spaces')", "two spaces"},
        {"DeleteSpaces('   a    b  ')", " a b "},
        {"DeleteSpaces(' '#9' ')", " \t "},
        {"DeleteSpaces('')", ""},
        // Catalogue example; only the blank starts a word.
        {"ProperCase('proper case')", "Proper Case"},
        {"FirstUp('proper case')", "Proper Case"},
        {"ProperCase('JOHN O''BRIEN-SMITH')", "John O'brien-smith"},
        {"ProperCase('a'#9'b  c')", "A\tb  C"},
        {"ProperCase('élan vital')", "Élan Vital"},
        {"ProperCase('𐐀𐐀 𐐨')", "𐐀𐐨 𐐀"},
        // A capital that would take two letters stays one.
        {"ProperCase('ßen')", "ßen"},
        {"ProperCase('')", ""},
    });
    // An empty Char is refused only when there is something to fill; the results above accept it
    // for a text that is already long enough. Going from 1 unit to 4 leaves 3, which two-unit
    // characters cannot fill evenly. The messages quote the length or count in full, so it must
    // not be narrowed to 32 bits before the limit is checked.
    ExpectErrors({
        {"UpperCase(Null)", "UpperCase: Could not convert variant of type (Null) into type (String)"},
        {"SubString('abc', 'x', 1)",
         "SubString: Could not convert variant of type (String) into type (Int64)"},
        {"LeftString('abc', Null)", "LeftString: Could not convert variant of type (Null) into type (Int64)"},
        {"AddCharLeft('0', '1', 100000000000)",
         "AddCharLeft: Length 100000000000 is above the longest text of 16777216 characters"},
        {"AddCharRight('0', '1', 16777217)",
         "AddCharRight: Length 16777217 is above the longest text of 16777216 characters"},
        {"AddCharLeft('', 'a', 3)", "AddCharLeft: No character to pad with: Char is empty"},
        {"AddCharLeft('😀', 'a', 4)",
         "AddCharLeft: Cannot pad to 4 units with a character of two UTF-16 units"},
        {"MakeString('x', 99999999999)",
         "MakeString: Count 99999999999 is above the longest text of 16777216 characters"},
        {"MakeString('', 2)", "MakeString: No character to repeat: Char is empty"},
        {"Replace('a', 'b')", "Wrong number of arguments for 'Replace': 3 expected, 2 given"},
    });
}

// Plain letters take the locale's rules as well: Turkish has a dotted capital i and a dotless
// small one.
TEST_F(ZelFunctionTest, CaseFollowsTheLocaleAlsoForPlainLetters)
{
    TFormatSettings turkish = TFormatSettings::fixedEnglish();
    turkish.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    // These settings live outside the fixture and outlast this test. Nothing is restored here
    // because the fixture's SetUp puts the English ones back before its next test.
    SetRegionalSettings(turkish);
    ExpectResults({
        {"UpperCase('istanbul')", "İSTANBUL"},
        {"LowerCase('ISPARTA')", "ısparta"},
    });
}

} // namespace
