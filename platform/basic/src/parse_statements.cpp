/*
 * Parses the statements of a procedure body into Stmt nodes grouped in Blocks. block reads
 * statements until a closing word; statement deals with labels and hands the rest to
 * singleStatement, which picks the form by the first word. Compound forms call block again for
 * their bodies, and block leaves the closing word unread, so each caller must consume its own End
 * If, Next, Loop or the like. Expressions and assignment targets come from the expression methods,
 * which move the same position pos_.
 */
#include <map>
#include <set>

#include "basic/user_dialog.h"
#include "parser_state.h"

namespace basic::parsing {

// Statements up to (not including) one of the closing words.
Block Parser::block(std::initializer_list<const char*> closers) {
    // The closers are tested before each statement and are not consumed. "end" as a closer stands
    // for End followed by one of the words in the set below, whichever it is: an End With inside
    // an If also stops the block, and the mismatch shows when ifStatement expects "if".
    guardNesting();
    if (++blockDepth_ > maxBlockDepth)
        fail("blocks nested too deeply");
    // Restores the depth however the block is left, by a return or by an exception.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{blockDepth_};
    Block b;
    for (;;) {
        skipLineEnds();
        if (peek().kind == TokenKind::End)
            fail("unexpected end of file");
        for (const char* c : closers) {
            std::string_view w(c);
            if (w == "end") {
                // End If, End Select, End With ...; a bare End is a statement.
                static const std::set<std::string> ends = {"if",  "select",   "with",
                                                           "sub", "function", "property"};
                if (isWord("end") && peek(1).kind == TokenKind::Name && ends.count(peek(1).lower))
                    return b;
            } else if (w == "sub" || w == "function" || w == "property") {
                // A procedure's body is closed only by its own kind of End, so End Function does
                // not close a block opened with "sub".
                if (isWord("end") && peek(1).kind == TokenKind::Name && peek(1).lower == w)
                    return b;
            } else if (isWord(c)) {
                return b;
            }
        }
        statement(b);
    }
}

// Maps the label to the index of a placeholder statement appended for it. After two statements,
// "Done:" gives "done" the index 2, and the statement after it gets 3. If a name is repeated in
// the block, the later place wins.
void Parser::addLabel(Block& b, const std::string& name) {
    std::string key = name;
    for (auto& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The index must be taken before the push_back below, or it would point past the placeholder.
    b.labels[key] = b.statements.size();
    auto s = std::make_unique<Stmt>();
    s->kind = StmtKind::Label;
    s->line = peek().line;
    b.statements.push_back(std::move(s));
}

void Parser::statement(Block& b) {
    // A named label is a statement of its own; whatever follows the colon is read in the next
    // round of block.
    if (peek().kind == TokenKind::Name && isSymbol(":", 1)) {
        std::string name = next().text;
        ++pos_;
        addLabel(b, name);
        return;
    }
    // A line number, unlike a named label, does not return: the statement it numbers follows
    // directly and is appended right after the placeholder.
    if (peek().kind == TokenKind::Number && peek(1).kind != TokenKind::Symbol) {
        addLabel(b, next().text); // a line number
    }
    auto s = std::make_unique<Stmt>();
    s->line = peek().line;
    singleStatement(*s, true);
    b.statements.push_back(std::move(s));
}

// One statement; `blockAllowed` is false inside a single-line If.
void Parser::singleStatement(Stmt& s, bool blockAllowed) {
    const Token& t = peek();
    if (t.kind != TokenKind::Name && !isSymbol(".")) {
        fail("unexpected '" + t.text + "'");
    }
    // w remains the first word of the statement while pos_ moves on, so the branches can still
    // test it after reading further.
    const std::string& w = t.lower;
    // Tried first, because it looks ahead and moves pos_ only once it has recognised one of its
    // forms. When it returns false, the tests below still start at the first word.
    if (fileStatement(s)) {
        // Open, Print #, Line Input #, Close
    } else if (w == "dim" || w == "static" || ((w == "private" || w == "public") && blockAllowed)) {
        ++pos_;
        if (acceptWord("const")) {
            s.kind = StmtKind::Const;
            constants(s.declarations, false);
            return;
        }
        s.kind = StmtKind::Dim;
        declarations(s.declarations, false, false);
        if (w == "static")
            for (auto& d : s.declarations)
                d.isStatic = true;
    } else if (w == "const") {
        ++pos_;
        s.kind = StmtKind::Const;
        constants(s.declarations, false);
        return;
    } else if (w == "redim") {
        ++pos_;
        s.kind = StmtKind::ReDim;
        s.preserve = acceptWord("preserve");
        declarations(s.declarations, false, true);
    } else if (w == "erase") {
        ++pos_;
        s.kind = StmtKind::Erase;
        // The names go into printItems, the same list Print uses; the comma is just the separator
        // each pair carries.
        do {
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Name;
            e->line = peek().line;
            e->name = identifier();
            s.printItems.emplace_back(std::move(e), ',');
        } while (acceptSymbol(","));
    } else if (w == "if") {
        // ifStatement ends the statement itself, hence the return past the endOfStatement at the
        // bottom.
        ifStatement(s, blockAllowed);
        return;
    } else if (w == "select" && blockAllowed) {
        selectStatement(s);
    } else if (w == "for" && blockAllowed) {
        forStatement(s);
    } else if ((w == "do" || w == "while") && blockAllowed) {
        doStatement(s);
    } else if (w == "with" && blockAllowed) {
        ++pos_;
        s.kind = StmtKind::With;
        s.value = expression();
        endOfStatement();
        // The "end" closer accepts other End forms too, so the two words after the block make sure
        // that it was End With.
        s.body = block({"end"});
        expectWord("end");
        expectWord("with");
    } else if (w == "exit") {
        // Only the kind is recorded; whether a matching loop or procedure encloses the Exit is not
        // checked at this point.
        ++pos_;
        s.kind = StmtKind::Exit;
        if (acceptWord("for"))
            s.exitKind = ExitKind::For;
        else if (acceptWord("do"))
            s.exitKind = ExitKind::Do;
        else if (acceptWord("sub"))
            s.exitKind = ExitKind::Sub;
        else if (acceptWord("function"))
            s.exitKind = ExitKind::Function;
        else if (acceptWord("property"))
            s.exitKind = ExitKind::Property;
        else
            fail("expected For, Do, Sub, Function or Property");
    } else if (w == "goto") {
        ++pos_;
        s.kind = StmtKind::GoTo;
        s.label = labelName();
    } else if (w == "on" && !isWord("error", 1)) {
        // On n GoTo label1, label2 ... / On n GoSub ...
        ++pos_;
        s.value = expression();
        s.kind = acceptWord("gosub") ? StmtKind::OnGoSub : StmtKind::OnGoTo;
        if (s.kind == StmtKind::OnGoTo)
            expectWord("goto");
        // The labels are kept in the order written, as the value of the expression picks among
        // them.
        do
            s.labels.push_back(labelName());
        while (acceptSymbol(","));
    } else if (w == "on") {
        ++pos_;
        expectWord("error");
        if (acceptWord("resume")) {
            expectWord("next");
            s.kind = StmtKind::OnErrorResumeNext;
        } else {
            expectWord("goto");
            // 0 and -1 have meanings of their own after On Error GoTo and are never taken as
            // labels. The -1 arrives as two tokens, a minus and a number, so both are skipped
            // together.
            if (peek().kind == TokenKind::Number && peek().text == "0") {
                ++pos_;
                s.kind = StmtKind::OnErrorGoToZero;
            } else if (isSymbol("-") && peek(1).kind == TokenKind::Number && peek(1).text == "1") {
                pos_ += 2;
                s.kind = StmtKind::OnErrorGoToMinusOne;
            } else {
                s.kind = StmtKind::OnErrorGoTo;
                s.label = labelName();
            }
        }
    } else if (w == "resume") {
        ++pos_;
        if (acceptWord("next")) {
            // Resume has three forms: Next, a label, or nothing. An Else counts as nothing, so
            // that "If a Then Resume Else b" does not take Else for a label.
            s.kind = StmtKind::ResumeNext;
        } else if (!atLineEnd() && !isWord("else")) {
            s.kind = StmtKind::GoTo;
            s.label = labelName();
            s.hasElse = true; // a Resume to a label also clears the error
        } else {
            s.kind = StmtKind::Resume;
        }
    } else if (w == "end" && (peek(1).kind == TokenKind::LineEnd ||
                              peek(1).kind == TokenKind::End || peek(1).lower == "else")) {
        ++pos_;
        s.kind = StmtKind::End;
    } else if (isAttribute() && blockAllowed) {
        attribute();
        // statement appends a node for whatever was parsed, so an attribute line leaves one of
        // kind Nothing.
        s.kind = StmtKind::Nothing;
        return;
    } else if (w == "gosub") {
        ++pos_;
        s.kind = StmtKind::GoSub;
        s.label = labelName();
    } else if (w == "return" && (peek(1).kind == TokenKind::LineEnd ||
                                 peek(1).kind == TokenKind::End || peek(1).lower == "else")) {
        // Return counts as this statement only when it stands alone or before an Else; otherwise
        // the word goes on to the branches below.
        ++pos_;
        s.kind = StmtKind::Return;
    } else if (w == "begin" && isWord("dialog", 1) && blockAllowed) {
        dialogBlock(s);
    } else if (w == "stop") {
        ++pos_;
        s.kind = StmtKind::Stop;
    } else if (w == "debug" && isSymbol(".", 1) && peek(2).lower == "assert") {
        // Debug.Assert condition: a Stop when the condition is False.
        pos_ += 3;
        // The value is what tells Debug.Assert from a plain Stop, which has none.
        s.kind = StmtKind::Stop;
        s.value = expression();
    } else if (w == "debug" && isSymbol(".", 1) && peek(2).lower == "print") {
        pos_ += 3;
        printStatement(s);
    } else if (w == "set") {
        ++pos_;
        s.kind = StmtKind::Set;
        // The target is read by postfix here and in the forms below, because expression would take
        // the "=" for a comparison and leave nothing to assign.
        s.target = postfix();
        expectSymbol("=");
        s.value = expression();
    } else if (w == "lset" || w == "rset") {
        ++pos_;
        s.kind = w == "lset" ? StmtKind::LSet : StmtKind::RSet;
        s.target = postfix();
        expectSymbol("=");
        s.value = expression();
    } else if (w == "let") {
        ++pos_;
        s.kind = StmtKind::Assign;
        s.target = postfix();
        expectSymbol("=");
        s.value = expression();
    } else if (w == "call") {
        ++pos_;
        s.kind = StmtKind::Call;
        // Without statementStart a blank before the "(" makes no difference, so "Call Foo (a)"
        // reads the parentheses as the argument list.
        s.target = postfix();
    } else {
        if (reserved.count(w))
            fail("unexpected '" + t.text + "'");
        // "Foo (a), b": a blank before "(" starts the arguments of a call statement.
        ExprPtr target = postfix(true);
        // Only the first "=" assigns. In a = b = c the right side is a whole expression, so a
        // receives the result of comparing b with c.
        if (acceptSymbol("=")) {
            s.kind = StmtKind::Assign;
            s.target = std::move(target);
            s.value = expression();
        } else {
            s.kind = StmtKind::Call;
            // "Foo(a)" is already a call node from postfix and "Foo" alone stays a name. For "Foo
            // a, b" and "Foo (a), b" postfix has stopped after Foo, and the call is built here
            // from the rest of the line.
            if (!atLineEnd() && !isWord("else")) {
                // Foo a, b: the arguments without parentheses.
                auto call = std::make_unique<Expr>();
                call->kind = ExprKind::Call;
                call->line = target->line;
                call->object = std::move(target);
                argumentList(*call, true);
                s.target = std::move(call);
            } else {
                s.target = std::move(target);
            }
        }
    }
    // Inside a single-line If the separator is left unread, since singleLineBranch has to see
    // whether a ":", an Else or the line end comes next.
    if (blockAllowed)
        endOfStatement();
}

// Begin Dialog Type [x, y,] width, height[, title][, .function]
//     Control x, y, width, height[, ...][, .Field]
// End Dialog
void Parser::dialogBlock(Stmt& s) {
    // Relies on singleStatement having checked for the words Begin Dialog. The header becomes the
    // first entry of dialogItems, under the kind "begin", and the controls follow in the order
    // written.
    pos_ += 2;
    s.kind = StmtKind::Dialog;
    s.label = identifier();
    // A trailing .Field or .function is read as an ordinary expression and arrives as a member
    // node without an object. Empty positions between commas are not accepted here, unlike in
    // argumentList.
    auto arguments = [this](DialogItem& item) {
        while (!atLineEnd()) {
            item.args.push_back(expression());
            if (!acceptSymbol(","))
                break;
        }
        endOfStatement();
    };
    DialogItem header;
    header.kind = "begin";
    header.line = peek().line;
    arguments(header);
    s.dialogItems.push_back(std::move(header));
    for (;;) {
        skipLineEnds();
        if (isWord("end") && isWord("dialog", 1))
            break;
        DialogItem item;
        item.line = peek().line;
        // The end of the file fails this test too, so a dialog without End Dialog cannot keep the
        // loop running.
        if (peek().kind != TokenKind::Name || !dialogControlKindOf(peek().lower))
            fail("expected a dialog control or End Dialog, found '" + peek().text + "'");
        item.kind = next().lower;
        arguments(item);
        s.dialogItems.push_back(std::move(item));
    }
    pos_ += 2;
}

// Returns the label as written, while addLabel stores its keys in lower case, so a lookup has to
// fold the case first. The label need not exist yet, which allows jumps forward.
std::string Parser::labelName() {
    const Token& t = next();
    if (t.kind != TokenKind::Name && t.kind != TokenKind::Number)
        fail("expected a label");
    return t.text;
}

// Each item pairs an expression with the separator after it. "a; b," gives (a, ';') and (b, ',');
// ", a" gives a null expression with ',' and then (a, 0). A final separator of 0 means that the
// list did not end in one. fileStatement also uses this for Print # and then replaces the kind.
void Parser::printStatement(Stmt& s) {
    s.kind = StmtKind::Print;
    while (!atLineEnd() && !isWord("else")) {
        ExprPtr e;
        if (!isSymbol(";") && !isSymbol(","))
            e = expression();
        char sep = 0;
        if (acceptSymbol(";"))
            sep = ';';
        else if (acceptSymbol(","))
            sep = ',';
        s.printItems.emplace_back(std::move(e), sep);
        if (!sep)
            break;
    }
}

// What follows Then decides the form: anything on the same line makes it a single-line If, which
// has no End If. In nested single-line Ifs an Else goes to the innermost one, because that call is
// the first to see it.
void Parser::ifStatement(Stmt& s, bool blockAllowed) {
    expectWord("if");
    s.kind = StmtKind::If;
    ExprPtr condition = expression();
    expectWord("then");
    if (!atLineEnd()) {
        Block thenBlock;
        singleLineBranch(thenBlock);
        s.branches.emplace_back(std::move(condition), std::move(thenBlock));
        if (acceptWord("else")) {
            s.hasElse = true;
            singleLineBranch(s.elseBody);
        }
        if (blockAllowed)
            endOfStatement();
        return;
    }
    // A single-line If has to end on its own line, so the body of a block If cannot start within
    // it.
    if (!blockAllowed)
        fail("block If inside a single-line If");
    Block thenBlock = block({"elseif", "else", "end"});
    s.branches.emplace_back(std::move(condition), std::move(thenBlock));
    // branches takes the If and each ElseIf in source order. The block after Else stops only at an
    // End form, so the next round finds neither word and leaves the loop.
    for (;;) {
        if (acceptWord("elseif")) {
            ExprPtr c = expression();
            expectWord("then");
            endOfStatement();
            Block b = block({"elseif", "else", "end"});
            s.branches.emplace_back(std::move(c), std::move(b));
        } else if (acceptWord("else")) {
            s.hasElse = true;
            s.elseBody = block({"end"});
        } else {
            break;
        }
    }
    expectWord("end");
    expectWord("if");
    endOfStatement();
}

void Parser::singleLineBranch(Block& b) {
    // Works after Then and after Else alike: "If x Then 100 Else 200" yields two GoTo statements.
    // Nothing more is read for the branch after the number.
    if (peek().kind == TokenKind::Number) {
        // If x Then 100: a GoTo to a line number.
        auto s = std::make_unique<Stmt>();
        s->kind = StmtKind::GoTo;
        s->line = peek().line;
        s->label = next().text;
        b.statements.push_back(std::move(s));
        return;
    }
    // Statements separated by ":" up to the Else or the end of the line.
    for (;;) {
        auto s = std::make_unique<Stmt>();
        s->line = peek().line;
        singleStatement(*s, false);
        b.statements.push_back(std::move(s));
        // A ":" comes as a LineEnd token with that text. A real line end or an Else is left for
        // ifStatement.
        if (peek().kind != TokenKind::LineEnd || peek().text != ":")
            return;
        ++pos_;
        // A ":" may also stand last, as in "If a Then b: Else c"; without this check the Else
        // would be parsed as a statement.
        if (atLineEnd() || isWord("else"))
            return;
    }
}

void Parser::selectStatement(Stmt& s) {
    expectWord("select");
    expectWord("case");
    s.kind = StmtKind::Select;
    s.value = expression();
    endOfStatement();
    // The first Case usually stands on a later line, and no block call has skipped the line ends
    // yet. Between cases, block stops right at the next Case.
    skipLineEnds();
    while (acceptWord("case")) {
        if (acceptWord("else")) {
            // Case Else ends the loop, so it has to be the last case: its block closes only at an
            // End form.
            s.hasElse = true;
            s.elseBody = block({"end"});
            break;
        }
        std::vector<CaseTest> tests;
        // "Case 1, 5 To 9, Is > 20" gives three tests: one with a = 1 and the default kind, a
        // Range from a = 5 to b = 9, and an Is with the operator Greater and a = 20.
        do {
            CaseTest test;
            if (acceptWord("is")) {
                test.kind = CaseTest::Is;
                test.op = comparisonOperator();
                test.a = expression();
            } else {
                test.a = expression();
                if (acceptWord("to")) {
                    test.kind = CaseTest::Range;
                    test.b = expression();
                }
            }
            tests.push_back(std::move(test));
        } while (acceptSymbol(","));
        Block b = block({"case", "end"});
        s.cases.emplace_back(std::move(tests), std::move(b));
    }
    expectWord("end");
    expectWord("select");
}

BinaryOperator Parser::comparisonOperator() {
    static const std::map<std::string, BinaryOperator> ops = {
        {"=", BinaryOperator::Equal},   {"<>", BinaryOperator::NotEqual},
        {"<", BinaryOperator::Less},    {"<=", BinaryOperator::LessEqual},
        {">", BinaryOperator::Greater}, {">=", BinaryOperator::GreaterEqual}};
    // The kind is checked along with the text, so a token of another kind that happens to read "="
    // is refused. Reading it->second below relies on fail not returning.
    const Token& t = next();
    auto it = ops.find(t.text);
    if (t.kind != TokenKind::Symbol || it == ops.end())
        fail("expected a comparison");
    return it->second;
}

// For and For Each share the target, the value and the body. In a For the value is the start, to
// is the limit, and step stays null when it is not written.
void Parser::forStatement(Stmt& s) {
    expectWord("for");
    if (acceptWord("each")) {
        s.kind = StmtKind::ForEach;
        s.target = nameExpr(identifier(), peek().line);
        expectWord("in");
        s.value = expression();
    } else {
        s.kind = StmtKind::For;
        s.target = nameExpr(identifier(), peek().line);
        expectSymbol("=");
        s.value = expression();
        expectWord("to");
        s.to = expression();
        if (acceptWord("step"))
            s.step = expression();
    }
    endOfStatement();
    s.body = block({"next"});
    // Noted before Next is consumed, while the current token still stands on the closing line.
    s.endLine = peek().line;
    expectWord("next");
    if (!atLineEnd())
        identifier();
}

// One kind of node serves While ... Wend and every form of Do ... Loop. The flags until and
// testFirst tell the forms apart, and a value left null means a loop without a condition.
void Parser::doStatement(Stmt& s) {
    s.kind = StmtKind::Do;
    if (acceptWord("while")) {
        s.value = expression();
        endOfStatement();
        s.body = block({"wend"});
        s.endLine = peek().line;
        expectWord("wend");
        return;
    }
    expectWord("do");
    // The comma sets until only when the word is there, before acceptWord consumes it.
    if (acceptWord("while") || (isWord("until") && (s.until = true, acceptWord("until"))))
        s.value = expression();
    endOfStatement();
    s.body = block({"loop"});
    s.endLine = peek().line;
    expectWord("loop");
    // A condition after Loop is read only if Do had none. It clears testFirst, so that the body
    // comes before the test.
    if (!s.value) {
        if (acceptWord("while")) {
            s.testFirst = false;
            s.value = expression();
        } else if (acceptWord("until")) {
            s.testFirst = false;
            s.until = true;
            s.value = expression();
        }
    }
}

} // namespace basic::parsing
