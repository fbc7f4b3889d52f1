// The calculation editors' highlighters: the calculation language coloured by the script's own
// tokenizer and Python by QScintilla's lexer, both recoloured when the editors go black and white.

#include "editor/ScriptEditorSetup.h"
#include "ui/TextEditorFrameUn.h"
#include "ui/ZelEditorColors.h"

#include "support/QtTestApplication.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

using namespace ferrolin;

namespace {

// The kinds of piece that the tests tell apart. A case names a role instead of a colour, so one
// table row holds whatever palette is in force; ColourOf turns the role into the colour expected
// at that moment.
enum TRole
{
    Plain,
    KeyWord,
    Number,
    Text,
    Comment
};

// The colour the editor shows the character at Position (in characters) in.
QColor ColourAt(TTextEditorFrame &Frame, const QString &Source, qsizetype Position)
{
    QsciScintilla &editor = Frame.Editor();
    // Scintilla styles text lazily, usually when it paints, and these frames are never shown.
    // Styling from 0 to -1, the end of the document, makes sure the style read below exists.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    // Scintilla counts positions in bytes, Qt in UTF-16 units. In "x := 'é then' + 7" the 7 is at
    // index 16 but at byte 17, because é takes two bytes in UTF-8; without the conversion every
    // check after it would read the character before.
    const auto byte = static_cast<unsigned long>(Source.left(Position).toUtf8().size());
    const int style = int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, byte));
    // The style number means something only to the lexer that assigned it, so the colour is asked
    // of the frame's own lexer. A language must therefore have been set on the frame first.
    return Frame.Lexer()->color(style);
}

// Reads the shared palette at each call, so the answer follows its current state. Plain leaves the
// switch and is black in both languages.
QColor ColourOf(TRole Role, bool Python)
{
    const TZelEditorColors &colors = ZelEditorColors();
    switch (Role) {
    case KeyWord:
        return colors.KeywordColor();
    case Number:
        return colors.NumberColor();
    case Text:
        return colors.TextColor();
    case Comment:
        // Python's comments are red, as its numbers are.
        return Python ? colors.NumberColor() : colors.CommentColor();
    case Plain:
        break;
    }
    return QColor(Qt::black);
}

struct TPieceCase
{
    const char *Source;
    // A piece of the source: each of its characters but blanks shows in the colour of Role.
    const char *Piece;
    TRole Role;
};

// Loads each source into the same frame and compares the piece character by character, so a piece
// that is coloured only in part fails at the exact index.
void ExpectColours(TTextEditorFrame &Frame, bool Python, std::initializer_list<TPieceCase> Cases)
{
    for (const TPieceCase &c : Cases) {
        const QString source = QString::fromUtf8(c.Source);
        const QString piece = QString::fromUtf8(c.Piece);
        SCOPED_TRACE(std::string(c.Source) + " | " + c.Piece);
        Frame.SetText(source);
        // The first occurrence is the one checked, so a piece must be written so that its first
        // match is the one meant.
        const qsizetype at = source.indexOf(piece);
        // A piece missing from its source gives -1. The assertion then leaves this function,
        // skipping the remaining cases, but the calling test goes on.
        ASSERT_GE(at, 0);
        for (qsizetype i = at; i < at + piece.size(); ++i)
            if (!source.at(i).isSpace()) {
                EXPECT_EQ(ColourAt(Frame, source, i), ColourOf(c.Role, Python))
                    << "character " << i << " of " << c.Source;
            }
    }
}

class ScriptEditors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::EnsureApplication(); }
    // The palette outlives each test, so it is put back in colour even when a test stopped
    // halfway; otherwise later tests would compare against black and white.
    void TearDown() override { ZelEditorColors().SetBlackAndWhiteEditor(false); }
};

// The unfinished sources fix where an open piece ends: an unclosed quote or bracket stops at the
// line's end, so the key word on the next line is coloured, while an unclosed brace runs on over
// it.
TEST_F(ScriptEditors, TheCalculationLanguageShowsItsKeyWordsNumbersTextsAndComments)
{
    TTextEditorFrame frame;
    UseScriptLanguage(frame);
    ExpectColours(frame, false,
                  {
                      {"begin x := 12.5 + $FF * 1e3; end;", "begin", KeyWord},
                      {"begin x := 12.5 + $FF * 1e3; end;", "12.5", Number},
                      {"begin x := 12.5 + $FF * 1e3; end;", "$FF", Number},
                      {"begin x := 12.5 + $FF * 1e3; end;", "1e3", Number},
                      {"begin x := 12.5 + $FF * 1e3; end;", "x :=", Plain},
                      // Functions of the catalogue show as key words; a field reference is a name.
                      {"UpperCase([begin]) + \"end\"", "UpperCase", KeyWord},
                      {"UpperCase([begin]) + \"end\"", "[begin]", Plain},
                      {"UpperCase([begin]) + \"end\"", "\"end\"", Plain},
                      {"x := 'it''s' + #13#$0A;", "'it''s'", Text},
                      {"x := 'it''s' + #13#$0A;", "#13#$0A", Text},
                      {"x := 'é then' + 7", "'é then'", Text},
                      {"x := 'é then' + 7", "7", Number},
                      {"if x then // then 5", "// then 5", Comment},
                      {"{ if\n 5 } x := 1", "{ if\n 5 }", Comment},
                      {"(* end *) y", "(* end *)", Comment},
                      {"(* end *) y", "y", Plain},
                      // What does not compile yet is coloured as far as it goes.
                      {"x := 1 { not closed\nif", "{ not closed\nif", Comment},
                      {"x := 'open\nif y", "'open", Text},
                      {"x := 'open\nif y", "if", KeyWord},
                      {"a ! b then", "then", KeyWord},
                      {"[open\nend", "end", KeyWord},
                  });
}

// Comments and numbers share a colour here, so these cases can't tell one from the other.
TEST_F(ScriptEditors, PythonShowsItsKeyWordsNumbersTextsAndCommentsInRed)
{
    TTextEditorFrame frame;
    UsePythonLanguage(frame);
    ExpectColours(frame, true,
                  {
                      {"def f(x):\n    return 0x1F  # done", "def", KeyWord},
                      {"def f(x):\n    return 0x1F  # done", "return", KeyWord},
                      {"def f(x):\n    return 0x1F  # done", "0x1F", Number},
                      {"def f(x):\n    return 0x1F  # done", "# done", Comment},
                      {"s = 'if' + \"else\"", "'if'", Text},
                      {"s = 'if' + \"else\"", "\"else\"", Text},
                  });
}

// Black and white is black for every piece of either language; back in colour, each has its colour
// again, in the editors that are open.
TEST_F(ScriptEditors, BothLanguagesGoBlackAndWhiteAndBack)
{
    // Both frames are created before the first switch and live through all of them, so the
    // recolouring has to reach lexers already in use.
    TTextEditorFrame script;
    UseScriptLanguage(script);
    TTextEditorFrame python;
    UsePythonLanguage(python);
    const struct
    {
        TTextEditorFrame *Frame;
        bool Python;
        const char *Source;
    } editors[] = {
        {&script, false, "begin 12 'a' // c"},
        {&python, true, "def 12 'a' # c"},
    };
    // Two rounds show that switching works repeatedly, not just the first time.
    for (const bool blackAndWhite : {true, false, true, false}) {
        ZelEditorColors().SetBlackAndWhiteEditor(blackAndWhite);
        for (const auto &e : editors) {
            SCOPED_TRACE(std::string(e.Source) + (blackAndWhite ? " black and white" : " in colour"));
            const QString source = QString::fromUtf8(e.Source);
            e.Frame->SetText(source);
            // One index per role. The last blank precedes the c, so one before it falls on the
            // comment sign: index 14, the second slash, in the script and index 11, the #, in
            // Python.
            const std::pair<qsizetype, TRole> pieces[] = {{0, KeyWord},
                                                          {source.indexOf("12"), Number},
                                                          {source.indexOf("'a'"), Text},
                                                          {source.lastIndexOf(' ') - 1, Comment}};
            for (const auto &[at, role] : pieces) {
                const QColor shown = ColourAt(*e.Frame, source, at);
                EXPECT_EQ(shown, blackAndWhite ? QColor(Qt::black) : ColourOf(role, e.Python)) << at;
                // Equality alone would also hold if the palette had stayed black, since ColourOf
                // reads that same palette; this check rules that out.
                if (!blackAndWhite) {
                    EXPECT_NE(shown, QColor(Qt::black)) << at;
                }
            }
        }
    }
}

} // namespace
