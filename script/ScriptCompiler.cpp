/*
 * Compiles script text in a single pass over its tokens, by recursive descent. CompileScript
 * stores the source in a new program and hands both to a TParser, which gives each declared name a
 * slot, builds the statement tree and has the code builder turn each expression into steps. Those
 * steps point into the program's slots and store, so declarations must be finished before the
 * first step is built. Source-field references are also noted along the way, to write a second
 * form of the source with calls in their place. Any syntax or name error is thrown as an
 * EScriptError with a line and column, which ends the compilation.
 */
#include "script/ScriptCompiler.h"

#include "foundation/ZelAssert.h"
#include "foundation/ZelException.h"
#include "script/ScriptLexer.h"

#include <QHash>

namespace ferrolin {

namespace {

// What the parser remembers of a declared name: the index of its value in the program's slots, the
// kind that assignments to it are given, and whether assignment is refused.
struct TSlotInfo
{
    int Slot;
    TScriptSlotType Type;
    bool IsConstant;
};

// Parses one script, once. A Parse method is entered with Cur() on the first token of its
// construct, keyword included, and returns with Cur() on the first token after it; that is why
// many of them open with a bare Next().
class TParser
{
public:
    // Source and Program are held by reference and must outlive the parser. The builder gets a
    // reference to the frame's slot vector while that is still empty, so nothing may be built
    // until ParseProgram has filled it.
    TParser(const QString &Source, const TScriptAdapter &Adapter, const TScriptHost &Host,
            TScriptProgramImpl &Program)
        : FSource(Source)
        , FTokens(TokenizeScript(Source))
        , FAdapter(Adapter)
        , FHost(Host)
        , FProgram(Program)
        , FBuilder(Program.Store, Program.Frame.Slots)
    {
        FERROLIN_ASSERT(!FTokens.empty() && FTokens.back().Kind == stkEnd,
                        "Next() stops at the end token the lexer puts last");
        // RESULT has to be the first slot pushed, since its entry is written with index 0 by hand.
        // Declared names follow from 1: "var a, b; const c = 2;" gives a slot 1, b slot 2 and c
        // slot 3.
        FProgram.SlotDefaults.push_back(TScriptValue());
        FSlots.insert(QStringLiteral("RESULT"), TSlotInfo{0, sstVariant, false});
    }

    void ParseProgram()
    {
        // The two kinds of section may alternate any number of times, but only ahead of the
        // statements: once the slots are copied below, a new slot would have no place in the
        // frame.
        while (IsKeyword("VAR") || IsKeyword("CONST")) {
            if (IsKeyword("VAR"))
                ParseVarSection();
            else
                ParseConstSection();
        }
        // Every variable is declared now, so the steps can point at the slots.
        FProgram.Frame.Slots = FProgram.SlotDefaults;
        // Built in declaration order, so a constant that uses an earlier one comes after it in the
        // list.
        for (auto &[slot, value] : FConstantValues)
            FProgram.ConstantInits.emplace_back(slot, Code(std::move(value)));
        FProgram.Body = ParseStatementList();
        if (IsSymbol("."))
            Next();
        // A statement list also stops at a stray END, UNTIL, EXCEPT or FINALLY, so at the top
        // level such a word is only caught here.
        if (Cur().Kind != stkEnd)
            FailExpected(QStringLiteral("';'"));
        BuildRewrittenSource();
    }

private:
    const QString &FSource;
    std::vector<TScriptToken> FTokens;
    size_t FPos = 0;
    const TScriptAdapter &FAdapter;
    const TScriptHost &FHost;
    TScriptProgramImpl &FProgram;
    TScriptCodeBuilder FBuilder;
    // The constants' expressions, built once every slot is known.
    std::vector<std::pair<int, TScriptExprPtr>> FConstantValues;
    // Keyed by the token's Text, the form that is also compared with the upper-case keywords; the
    // spelling the user typed is taken from the source instead.
    QHash<QString, TSlotInfo> FSlots;
    // How many loop bodies enclose the current statement; BREAK and CONTINUE are refused at 0. A
    // CASE or TRY does not change it.
    int FLoopDepth = 0;
    // Source-field references: start, length and the call written in their place.
    std::vector<std::tuple<qsizetype, qsizetype, QString>> FRewrites;

    const TScriptToken &Cur() const { return FTokens[FPos]; }
    // On the last token this gives that token again, so looking ahead from the end is allowed.
    const TScriptToken &Peek() const { return FTokens[std::min(FPos + 1, FTokens.size() - 1)]; }
    // Stays on the end token once there, so Cur() is valid however often this is called.
    void Next()
    {
        if (FPos + 1 < FTokens.size())
            ++FPos;
    }

    bool IsKeyword(const char *Word) const
    {
        // The kind is tested too, so a quoted text that reads BEGIN is not taken for the keyword.
        return Cur().Kind == stkName && Cur().Text == QLatin1String(Word);
    }
    bool IsSymbol(const char *Symbol) const
    {
        return Cur().Kind == stkSymbol && Cur().Text == QLatin1String(Symbol);
    }

    // For messages: cuts the token from the source as the user typed it. The end token has nothing
    // to show there and gets words of its own.
    QString Spelling(const TScriptToken &T) const
    {
        if (T.Kind == stkEnd)
            return QStringLiteral("end of script");
        return QLatin1Char('\'') + FSource.mid(T.Start, T.Length) + QLatin1Char('\'');
    }

    [[noreturn]] void Fail(const QString &Reason, const TScriptToken &At) const
    {
        throw EScriptError(Reason, At.Line, At.Column);
    }
    [[noreturn]] void FailExpected(const QString &What) const
    {
        Fail(QStringLiteral("%1 expected but %2 found").arg(What, Spelling(Cur())), Cur());
    }

    void ExpectKeyword(const char *Word)
    {
        if (!IsKeyword(Word))
            FailExpected(QString::fromLatin1(Word));
        Next();
    }
    void ExpectSymbol(const char *Symbol)
    {
        if (!IsSymbol(Symbol))
            FailExpected(QLatin1Char('\'') + QString::fromLatin1(Symbol) + QLatin1Char('\''));
        Next();
    }

    // Words that can never name a variable. BREAK, CONTINUE, EXIT, TRUE, FALSE and NULL are not
    // among them: a script may declare them, and its variable then wins, because ParseStatement
    // and ParseName look at the slots first.
    static bool IsReserved(const QString &Name)
    {
        static const QStringList words = {
            QStringLiteral("AND"),    QStringLiteral("OR"),    QStringLiteral("XOR"),
            QStringLiteral("NOT"),    QStringLiteral("DIV"),   QStringLiteral("MOD"),
            QStringLiteral("SHL"),    QStringLiteral("SHR"),   QStringLiteral("BEGIN"),
            QStringLiteral("END"),    QStringLiteral("IF"),    QStringLiteral("THEN"),
            QStringLiteral("ELSE"),   QStringLiteral("FOR"),   QStringLiteral("TO"),
            QStringLiteral("DOWNTO"), QStringLiteral("DO"),    QStringLiteral("WHILE"),
            QStringLiteral("REPEAT"), QStringLiteral("UNTIL"), QStringLiteral("CASE"),
            QStringLiteral("OF"),     QStringLiteral("TRY"),   QStringLiteral("FINALLY"),
            QStringLiteral("EXCEPT"), QStringLiteral("VAR"),   QStringLiteral("CONST")};
        return words.contains(Name);
    }

    // Refuses a name that already has a slot, RESULT included. It does not add the slot itself, as
    // the type that follows is not yet known.
    QString TakeNewName()
    {
        if (Cur().Kind != stkName || IsReserved(Cur().Text))
            FailExpected(QStringLiteral("Identifier"));
        const QString name = Cur().Text;
        if (FSlots.contains(name))
            Fail(QStringLiteral("Identifier redeclared: %1").arg(Spelling(Cur())), Cur());
        Next();
        return name;
    }

    // The index is the vector's size before the push, which keeps SlotDefaults and the indexes in
    // FSlots in step. Slots must be added nowhere else but for RESULT.
    int AddSlot(const QString &Name, TScriptSlotType Type, bool IsConstant, TScriptValue Default)
    {
        const int slot = static_cast<int>(FProgram.SlotDefaults.size());
        FProgram.SlotDefaults.push_back(std::move(Default));
        FSlots.insert(Name, TSlotInfo{slot, Type, IsConstant});
        return slot;
    }

    TScriptSlotType ParseType()
    {
        if (Cur().Kind != stkName)
            FailExpected(QStringLiteral("Type name"));
        // Many type names share one kind: BYTE and INT64 both become sstInteger, so the declared
        // width is not kept and cannot be checked later.
        static const QHash<QString, TScriptSlotType> types = {
            {QStringLiteral("INTEGER"), sstInteger},  {QStringLiteral("INT64"), sstInteger},
            {QStringLiteral("LONGINT"), sstInteger},  {QStringLiteral("CARDINAL"), sstInteger},
            {QStringLiteral("LONGWORD"), sstInteger}, {QStringLiteral("WORD"), sstInteger},
            {QStringLiteral("BYTE"), sstInteger},     {QStringLiteral("SMALLINT"), sstInteger},
            {QStringLiteral("SHORTINT"), sstInteger}, {QStringLiteral("DOUBLE"), sstFloat},
            {QStringLiteral("EXTENDED"), sstFloat},   {QStringLiteral("REAL"), sstFloat},
            {QStringLiteral("SINGLE"), sstFloat},     {QStringLiteral("CURRENCY"), sstFloat},
            {QStringLiteral("STRING"), sstText},      {QStringLiteral("ANSISTRING"), sstText},
            {QStringLiteral("WIDESTRING"), sstText},  {QStringLiteral("UNICODESTRING"), sstText},
            {QStringLiteral("SHORTSTRING"), sstText}, {QStringLiteral("CHAR"), sstText},
            {QStringLiteral("WIDECHAR"), sstText},    {QStringLiteral("ANSICHAR"), sstText},
            {QStringLiteral("BOOLEAN"), sstBoolean},  {QStringLiteral("TDATETIME"), sstDateTime},
            {QStringLiteral("TDATE"), sstDateTime},   {QStringLiteral("TTIME"), sstDateTime},
            {QStringLiteral("VARIANT"), sstVariant},  {QStringLiteral("OLEVARIANT"), sstVariant}};
        const auto it = types.constFind(Cur().Text);
        if (it == types.constEnd())
            Fail(QStringLiteral("Unknown type %1").arg(Spelling(Cur())), Cur());
        Next();
        return it.value();
    }

    // The value a typed variable has before its first assignment; the program keeps it in
    // SlotDefaults, from which the frame's slots are filled.
    static TScriptValue DefaultOf(TScriptSlotType Type)
    {
        switch (Type) {
        case sstInteger:
            return qint64(0);
        case sstFloat:
            return 0.0;
        case sstText:
            return QString();
        case sstBoolean:
            return false;
        case sstDateTime:
            return TScriptValue::dateTime(0);
        case sstVariant:
            break;
        }
        return TScriptValue();
    }

    // A name that starts another declaration rather than the first statement.
    bool AtDeclaration(std::initializer_list<const char *> Follow) const
    {
        // Symbols are matched as whole tokens, so "b := 1" after a var section is no declaration:
        // the token after b is ":=", not ":". Reserved words are ruled out first, or "begin;"
        // would be read as a variable.
        if (Cur().Kind != stkName || IsReserved(Cur().Text) || Peek().Kind != stkSymbol)
            return false;
        for (const char *f : Follow)
            if (Peek().Text == QLatin1String(f))
                return true;
        return false;
    }

    void ParseVarSection()
    {
        Next();
        // With ";" in the list, a bare name and a semicolon, as in "Total;", still belongs to the
        // var section.
        while (AtDeclaration({",", ":", ";"})) {
            QStringList names{TakeNewName()};
            while (IsSymbol(",")) {
                Next();
                names.append(TakeNewName());
            }
            // A variable declared without a type holds any value.
            TScriptSlotType type = sstVariant;
            if (IsSymbol(":")) {
                Next();
                type = ParseType();
            }
            // Slots are added only after the type is read, since one type serves the whole list of
            // names.
            for (const QString &n : names)
                AddSlot(n, type, false, DefaultOf(type));
            ExpectSymbol(";");
        }
    }

    void ParseConstSection()
    {
        Next();
        while (AtDeclaration({"=", ":"})) {
            const QString name = TakeNewName();
            TScriptSlotType type = sstVariant;
            if (IsSymbol(":")) {
                Next();
                type = ParseType();
            }
            ExpectSymbol("=");
            // Parsed before the slot is added, so inside its own value the name does not yet mean
            // this constant. Only nodes are made here; they hold slot numbers, whereas steps would
            // need the slots' addresses.
            TScriptExprPtr value = ParseExpression();
            ExpectSymbol(";");
            const int slot = AddSlot(name, type, true, TScriptValue());
            FConstantValues.emplace_back(slot, std::move(value));
        }
    }

    // Tells whether the current token closes a list, without consuming it: the caller decides
    // which closing word it accepts. ELSE is left out, so one that no IF or CASE takes is reported
    // as a missing semicolon.
    bool AtStatementListEnd() const
    {
        return Cur().Kind == stkEnd || IsKeyword("END") || IsKeyword("UNTIL") || IsKeyword("EXCEPT") ||
               IsKeyword("FINALLY") || (Cur().Kind == stkSymbol && Cur().Text == QLatin1String("."));
    }

    TScriptStmts ParseStatementList()
    {
        TScriptStmts list;
        for (;;) {
            if (AtStatementListEnd())
                return list;
            // Empty statements give null and are not stored, so "a;;" yields a list of one and no
            // null ever enters a list.
            if (TScriptStmtPtr s = ParseStatement())
                list.push_back(std::move(s));
            if (IsSymbol(";")) {
                Next();
                continue;
            }
            if (!AtStatementListEnd())
                FailExpected(QStringLiteral("';'"));
            return list;
        }
    }

    // A statement, or null for an empty one.
    TScriptStmtPtr ParseStatement()
    {
        const TScriptToken &t = Cur();
        // ELSE counts as empty so that "if a then else b" parses with no THEN part. The token
        // stays for the caller.
        if (IsSymbol(";") || IsKeyword("ELSE") || AtStatementListEnd())
            return nullptr;
        if (t.Kind == stkName) {
            if (t.Text == QLatin1String("BEGIN")) {
                Next();
                TScriptStmts body = ParseStatementList();
                ExpectKeyword("END");
                return std::make_unique<TBlockStmt>(std::move(body));
            }
            if (t.Text == QLatin1String("IF"))
                return ParseIf();
            if (t.Text == QLatin1String("WHILE"))
                return ParseWhile();
            if (t.Text == QLatin1String("REPEAT"))
                return ParseRepeat();
            if (t.Text == QLatin1String("FOR"))
                return ParseFor();
            if (t.Text == QLatin1String("CASE"))
                return ParseCase();
            if (t.Text == QLatin1String("TRY"))
                return ParseTry();
            // These three are ordinary names: when the script has declared a variable called EXIT,
            // the word falls through to the assignment or expression below.
            if (!FSlots.contains(t.Text)) {
                if (t.Text == QLatin1String("BREAK") || t.Text == QLatin1String("CONTINUE")) {
                    if (FLoopDepth == 0)
                        Fail(QStringLiteral("%1 outside of a loop").arg(Spelling(t)), t);
                    const bool isBreak = t.Text == QLatin1String("BREAK");
                    Next();
                    return std::make_unique<TFlowStmt>(isBreak ? sfBreak : sfContinue);
                }
                if (t.Text == QLatin1String("EXIT")) {
                    Next();
                    return std::make_unique<TFlowStmt>(sfExit);
                }
            }
            // One token of lookahead separates "x := 1" from an expression that begins with a
            // name.
            if (Peek().Kind == stkSymbol && Peek().Text == QLatin1String(":="))
                return ParseAssignment();
        }
        // Everything else is run as an expression, calls included. A misplaced reserved word such
        // as THEN also gets here and is refused by ParseName.
        return std::make_unique<TExprStmt>(Code(ParseExpression()));
    }

    // The node tree is destroyed when this returns, so a step may point at slots, stored values
    // and the host's row, but not at a node.
    TScriptCode Code(TScriptExprPtr Expr) { return FBuilder.Build(*Expr); }

    // The one check for targets of ":=" and FOR variables: the name must have a slot and not be a
    // constant. The reference points into FSlots and is good only while no name is added.
    const TSlotInfo &AssignableSlot(const TScriptToken &Name)
    {
        const auto it = FSlots.constFind(Name.Text);
        if (it == FSlots.constEnd())
            Fail(QStringLiteral("Undeclared identifier: %1").arg(Spelling(Name)), Name);
        if (it->IsConstant)
            Fail(QStringLiteral("Left side cannot be assigned to: %1").arg(Spelling(Name)), Name);
        return it.value();
    }

    TScriptStmtPtr ParseAssignment()
    {
        const TScriptToken name = Cur();
        const TSlotInfo slot = AssignableSlot(name);
        Next();
        ExpectSymbol(":=");
        return std::make_unique<TAssignStmt>(slot.Slot, slot.Type, Code(ParseExpression()));
    }

    TScriptStmtPtr ParseIf()
    {
        Next();
        TScriptCode cond = Code(ParseExpression());
        ExpectKeyword("THEN");
        // Either part may be null. In nested IFs the inner call sees the ELSE first, so it belongs
        // to the nearest IF. In "if a then b; else c" the semicolon has ended the statement, and
        // the ELSE is an error.
        TScriptStmtPtr then = ParseStatement();
        TScriptStmtPtr otherwise;
        if (IsKeyword("ELSE")) {
            Next();
            otherwise = ParseStatement();
        }
        return std::make_unique<TIfStmt>(std::move(cond), std::move(then), std::move(otherwise));
    }

    // A throw skips the decrement, which does no harm: the error ends the whole compilation and
    // the parser with it.
    TScriptStmtPtr ParseLoopBody()
    {
        ++FLoopDepth;
        TScriptStmtPtr body = ParseStatement();
        --FLoopDepth;
        return body;
    }

    TScriptStmtPtr ParseWhile()
    {
        Next();
        TScriptCode cond = Code(ParseExpression());
        ExpectKeyword("DO");
        // ParseLoopBody runs before cond is moved from: std::move only casts, and the move itself
        // happens in the statement's constructor, once all arguments are evaluated.
        return std::make_unique<TWhileStmt>(std::move(cond), ParseLoopBody());
    }

    TScriptStmtPtr ParseRepeat()
    {
        Next();
        ++FLoopDepth;
        // The body is a list, not a single statement, so it needs no BEGIN and END; UNTIL closes
        // it.
        TScriptStmts body = ParseStatementList();
        --FLoopDepth;
        ExpectKeyword("UNTIL");
        return std::make_unique<TRepeatStmt>(std::move(body), Code(ParseExpression()));
    }

    TScriptStmtPtr ParseFor()
    {
        Next();
        if (Cur().Kind != stkName)
            FailExpected(QStringLiteral("Identifier"));
        // A FOR variable must be declared beforehand like any other; RESULT qualifies too.
        const TSlotInfo slot = AssignableSlot(Cur());
        Next();
        ExpectSymbol(":=");
        TScriptCode from = Code(ParseExpression());
        bool down = false;
        if (IsKeyword("DOWNTO"))
            down = true;
        else if (!IsKeyword("TO"))
            FailExpected(QStringLiteral("TO or DOWNTO"));
        Next();
        TScriptCode to = Code(ParseExpression());
        ExpectKeyword("DO");
        return std::make_unique<TForStmt>(slot.Slot, std::move(from), std::move(to), down, ParseLoopBody());
    }

    TScriptStmtPtr ParseCase()
    {
        Next();
        TScriptCode selector = Code(ParseExpression());
        ExpectKeyword("OF");
        std::vector<TCaseBranch> branches;
        TScriptStmts otherwise;
        // Each round reads one branch. In "1, 3..5: x;" the inner loop makes two labels, Low 1
        // alone and the range with Low 3 and High 5. Labels are full expressions compiled to their
        // own code, so they need not be constants.
        for (;;) {
            if (IsKeyword("END"))
                break;
            if (IsKeyword("ELSE")) {
                Next();
                // The ELSE part is a statement list and always the last one: only END may follow
                // it.
                otherwise = ParseStatementList();
                break;
            }
            TCaseBranch branch;
            for (;;) {
                TCaseLabel label;
                label.Low = Code(ParseExpression());
                if (IsSymbol("..")) {
                    Next();
                    label.IsRange = true;
                    label.High = Code(ParseExpression());
                }
                branch.Labels.push_back(std::move(label));
                if (!IsSymbol(","))
                    break;
                Next();
            }
            ExpectSymbol(":");
            branch.Body = ParseStatement();
            branches.push_back(std::move(branch));
            // The semicolon may be left out after the last branch, before END or ELSE.
            if (IsSymbol(";"))
                Next();
            else if (!IsKeyword("END") && !IsKeyword("ELSE"))
                FailExpected(QStringLiteral("';'"));
        }
        ExpectKeyword("END");
        return std::make_unique<TCaseStmt>(std::move(selector), std::move(branches), std::move(otherwise));
    }

    // A TRY has either a FINALLY or an EXCEPT part, not both; for both, one TRY has to be nested
    // in another. The EXCEPT part is a plain statement list.
    TScriptStmtPtr ParseTry()
    {
        Next();
        TScriptStmts body = ParseStatementList();
        if (IsKeyword("FINALLY")) {
            Next();
            TScriptStmts finally = ParseStatementList();
            ExpectKeyword("END");
            return std::make_unique<TTryFinallyStmt>(std::move(body), std::move(finally));
        }
        if (!IsKeyword("EXCEPT"))
            FailExpected(QStringLiteral("FINALLY or EXCEPT"));
        Next();
        TScriptStmts handler = ParseStatementList();
        ExpectKeyword("END");
        return std::make_unique<TTryExceptStmt>(std::move(body), std::move(handler));
    }

    // --- Expressions ---

    TScriptExprPtr ParseExpression()
    {
        TScriptExprPtr left = ParseSimple();
        static const std::pair<const char *, TScriptComparison> ops[] = {
            {"=", scEqual},   {"<>", scNotEqual},    {"<", scLess},
            {">", scGreater}, {"<=", scLessOrEqual}, {">=", scGreaterOrEqual}};
        for (const auto &[symbol, op] : ops) {
            if (IsSymbol(symbol)) {
                // The node gets the operator's position, not that of its left operand, so an error
                // in the operation points at the operator.
                const TScriptToken t = Cur();
                Next();
                return FoldConstants(
                    std::make_unique<TCompareExpr>(t.Line, t.Column, op, std::move(left), ParseSimple()));
            }
        }
        return left;
    }

    // OR and XOR rank with "+" and "-", as in Pascal. Null means that no such operator is here; it
    // ends the loop in ParseSimple, and nothing is consumed.
    TBinaryOp AddOperator() const
    {
        if (IsSymbol("+"))
            return ScriptAdd;
        if (IsSymbol("-"))
            return ScriptSubtract;
        if (IsKeyword("OR"))
            return ScriptOr;
        if (IsKeyword("XOR"))
            return ScriptXor;
        return nullptr;
    }

    TBinaryOp MulOperator() const
    {
        if (IsSymbol("*"))
            return ScriptMultiply;
        if (IsSymbol("/"))
            return ScriptDivide;
        if (IsKeyword("DIV"))
            return ScriptIntDivide;
        if (IsKeyword("MOD") || IsSymbol("%"))
            return ScriptModulo;
        if (IsKeyword("AND"))
            return ScriptAnd;
        if (IsKeyword("SHL"))
            return ScriptShiftLeft;
        if (IsKeyword("SHR"))
            return ScriptShiftRight;
        return nullptr;
    }

    // Looping instead of recursing makes equal ranks group from the left: 10 - 4 - 3 becomes (10 -
    // 4) - 3, which is 3. Operands come from ParseTerm, so 1 + 2 * 3 multiplies first.
    TScriptExprPtr ParseSimple()
    {
        TScriptExprPtr left = ParseTerm();
        while (TBinaryOp op = AddOperator()) {
            const TScriptToken t = Cur();
            Next();
            left = FoldConstants(
                std::make_unique<TBinaryExpr>(t.Line, t.Column, op, std::move(left), ParseTerm()));
        }
        return left;
    }

    TScriptExprPtr ParseTerm()
    {
        TScriptExprPtr left = ParseFactor();
        while (TBinaryOp op = MulOperator()) {
            const TScriptToken t = Cur();
            Next();
            left = FoldConstants(
                std::make_unique<TBinaryExpr>(t.Line, t.Column, op, std::move(left), ParseFactor()));
        }
        return left;
    }

    // A sign or NOT takes a whole factor, power included, so -2 ** 2 is -(2 ** 2), or -4. The
    // exponent is a factor as well: 2 ** 3 ** 2 groups from the right as 2 ** 9, and 2 ** -1 is
    // accepted.
    TScriptExprPtr ParseFactor()
    {
        const TScriptToken t = Cur();
        if (IsKeyword("NOT")) {
            Next();
            return FoldConstants(std::make_unique<TUnaryExpr>(t.Line, t.Column, ScriptNot, ParseFactor()));
        }
        if (IsSymbol("-")) {
            Next();
            return FoldConstants(std::make_unique<TUnaryExpr>(t.Line, t.Column, ScriptNegate, ParseFactor()));
        }
        // A leading plus leaves no node, so its operand is not checked for being a number.
        if (IsSymbol("+")) {
            Next();
            return ParseFactor();
        }
        TScriptExprPtr base = ParsePrimary();
        if (IsSymbol("**")) {
            const TScriptToken op = Cur();
            Next();
            return FoldConstants(std::make_unique<TBinaryExpr>(op.Line, op.Column, ScriptPower,
                                                               std::move(base), ParseFactor()));
        }
        return base;
    }

    TScriptExprPtr ParsePrimary()
    {
        const TScriptToken t = Cur();
        switch (t.Kind) {
        case stkInteger:
            Next();
            return std::make_unique<TConstExpr>(t.Line, t.Column, TScriptValue(t.IntValue));
        case stkFloat:
            Next();
            return std::make_unique<TConstExpr>(t.Line, t.Column, TScriptValue(t.FloatValue));
        case stkText:
            Next();
            return std::make_unique<TConstExpr>(t.Line, t.Column, TScriptValue(t.Text));
        case stkFieldRef:
        case stkQuotedFieldRef:
            Next();
            return FieldReference(t, t.Kind == stkQuotedFieldRef);
        case stkName:
            return ParseName();
        case stkSymbol:
            // Parentheses only steer the parsing and leave no node: "(x)" is the same slot
            // expression as "x", also for CheckVarArguments.
            if (t.Text == QLatin1String("(")) {
                Next();
                TScriptExprPtr e = ParseExpression();
                ExpectSymbol(")");
                return e;
            }
            break;
        case stkEnd:
            break;
        }
        FailExpected(QStringLiteral("Expression"));
    }

    // Without an opening parenthesis the list is empty, so "F" and "F()" are the same call with no
    // arguments.
    std::vector<TScriptExprPtr> ParseArguments()
    {
        std::vector<TScriptExprPtr> args;
        if (!IsSymbol("("))
            return args;
        Next();
        if (IsSymbol(")")) {
            Next();
            return args;
        }
        for (;;) {
            args.push_back(ParseExpression());
            if (IsSymbol(",")) {
                Next();
                continue;
            }
            ExpectSymbol(")");
            return args;
        }
    }

    // Looks a name up in a fixed order: variable, TRUE, FALSE or NULL, adapter function, host
    // callback, source field. An earlier match hides a later one, so a change of order changes
    // what existing scripts mean.
    TScriptExprPtr ParseName()
    {
        const TScriptToken t = Cur();
        if (IsReserved(t.Text))
            FailExpected(QStringLiteral("Expression"));
        Next();
        const auto slot = FSlots.constFind(t.Text);
        if (slot != FSlots.constEnd()) {
            if (IsSymbol("("))
                Fail(QStringLiteral("%1 is a variable, not a function").arg(Spelling(t)), t);
            return std::make_unique<TSlotExpr>(t.Line, t.Column, slot->Slot);
        }
        if (t.Text == QLatin1String("TRUE") || t.Text == QLatin1String("FALSE"))
            return std::make_unique<TConstExpr>(t.Line, t.Column,
                                                TScriptValue(t.Text == QLatin1String("TRUE")));
        if (t.Text == QLatin1String("NULL"))
            return std::make_unique<TConstExpr>(t.Line, t.Column, TScriptValue::null());
        // Read before the lookup, because the number of arguments is part of it: a host callback
        // may take a call whose count does not fit the adapter's function of that name.
        std::vector<TScriptExprPtr> args = ParseArguments();
        const int count = static_cast<int>(args.size());
        const TScriptFunction *fn = FAdapter.FindFunction(t.Text);
        if (fn && fn->ParamCount == count) {
            CheckVarArguments(*fn, args, t);
            return std::make_unique<TCallExpr>(t.Line, t.Column, fn, TScriptCallback(), std::move(args));
        }
        if (TScriptCallback hosted = HostCallback(t.Text, count))
            return std::make_unique<TCallExpr>(t.Line, t.Column, nullptr, std::move(hosted), std::move(args));
        if (fn)
            Fail(QStringLiteral("Wrong number of arguments for %1: %2 expected, %3 given")
                     .arg(Spelling(t))
                     .arg(fn->ParamCount)
                     .arg(count),
                 t);
        // A field may be named bare, but only when no function has the name. An adapter function
        // with another parameter count has already failed above, even if such a field exists.
        if (count == 0 && FHost.SourceFieldIndex &&
            FHost.SourceFieldIndex(FSource.mid(t.Start, t.Length)) >= 0)
            return FieldReference(t, false);
        Fail(QStringLiteral("Undeclared identifier: %1").arg(Spelling(t)), t);
    }

    // Checks the arguments a routine writes back to. Bit i of VarParams stands for argument i
    // counted from 0, so the value 5 marks the first and the third. The caller has already matched
    // the argument count.
    void CheckVarArguments(const TScriptFunction &Fn, const std::vector<TScriptExprPtr> &Args,
                           const TScriptToken &At)
    {
        for (size_t i = 0; i < Args.size(); ++i) {
            if (!(Fn.VarParams & (1u << i)))
                continue;
            const int slot = Args[i]->Slot();
            bool assignable = slot >= 0;
            // FSlots is keyed by name, so the slot's entry is found by searching its values.
            for (auto it = FSlots.constBegin(); assignable && it != FSlots.constEnd(); ++it)
                if (it->Slot == slot && it->IsConstant)
                    assignable = false;
            if (!assignable)
                Fail(QStringLiteral("Argument %1 of %2 must be a variable").arg(i + 1).arg(Spelling(At)), At);
        }
    }

    TScriptCallback HostCallback(const QString &UpperName, int Count) const
    {
        return FHost.ResolveName ? FHost.ResolveName(UpperName, Count) : TScriptCallback();
    }

    TScriptExprPtr FieldReference(const TScriptToken &T, bool Quoted)
    {
        const QString written = Quoted ? T.Text : FSource.mid(T.Start, T.Length);
        const int index = FHost.SourceFieldIndex ? FHost.SourceFieldIndex(written) : -1;
        if (index < 0)
            Fail(QStringLiteral("Unknown source field %1").arg(Spelling(T)), T);
        const QString callName = Quoted ? QStringLiteral("GetSFS") : QStringLiteral("GetSFF");
        // Only notes the replacement; the steps are built from the original tokens, so error
        // positions refer to the text as written. For field 3, a bare Amount in "Amount * 2" is
        // noted as GetSFF(3).
        FRewrites.emplace_back(T.Start, T.Length,
                               callName + QLatin1Char('(') + QString::number(index) + QLatin1Char(')'));
        // The row's text is read in place when the host offers it; otherwise through its calls.
        if (FHost.SourceFieldValues)
            return std::make_unique<TFieldExpr>(T.Line, T.Column, FieldValue(size_t(index)), Quoted);
        // Without row values the field is read through the same call the rewritten source names,
        // with the index as a constant argument. Names go to the host in upper case.
        TScriptCallback cb = HostCallback(callName.toUpper(), 1);
        if (!cb)
            Fail(QStringLiteral("Source fields cannot be read here: %1").arg(Spelling(T)), T);
        std::vector<TScriptExprPtr> args;
        args.push_back(std::make_unique<TConstExpr>(T.Line, T.Column, TScriptValue(qint64(index))));
        return std::make_unique<TCallExpr>(T.Line, T.Column, nullptr, std::move(cb), std::move(args));
    }

    // Gives a reference into the host's row, which steps read on later runs, so the host must
    // change the values in place and not move them. The range is checked only now: a field beyond
    // the row's end at compile time stays the missing value for good.
    const TScriptValue &FieldValue(size_t Index) const
    {
        static const QString empty;
        static const TScriptValue missing = TScriptValue::borrowedText(empty);
        return Index < FHost.SourceFieldValues->size() ? (*FHost.SourceFieldValues)[Index] : missing;
    }

    // Copies the source, putting each noted call in place of its reference; "at" is the end of the
    // last piece replaced. With fields 0 and 1, "A + B" gives "GetSFF(0) + GetSFF(1)".
    void BuildRewrittenSource()
    {
        QString out;
        qsizetype at = 0;
        std::sort(FRewrites.begin(), FRewrites.end());
        for (const auto &[start, length, call] : FRewrites) {
            out += FSource.mid(at, start - at);
            out += call;
            at = start + length;
        }
        out += FSource.mid(at);
        FProgram.RewrittenSource = out;
    }
};

} // namespace

// The program is on the heap, so the addresses its steps hold stay good when the pointer is handed
// on. If parsing throws, the half-built program is freed and the caller gets none.
std::unique_ptr<TScriptProgramImpl> CompileScript(const QString &Source, const TScriptAdapter &Adapter,
                                                  const TScriptHost &Host)
{
    auto program = std::make_unique<TScriptProgramImpl>();
    program->Source = Source;
    TParser(program->Source, Adapter, Host, *program).ParseProgram();
    // One slot means that only RESULT exists. A script such as "a + b;" then qualifies, as empty
    // statements are not stored, but "begin a + b end" does not, being a block. The pointer leads
    // into the statement that Body owns, so Body must not be changed while it is in use.
    if (program->Body.size() == 1 && program->SlotDefaults.size() == 1 && program->ConstantInits.empty())
        if (const auto *statement = dynamic_cast<const TExprStmt *>(program->Body.front().get()))
            program->SingleExpression = &statement->Code();
    return program;
}

} // namespace ferrolin
