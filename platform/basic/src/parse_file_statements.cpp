// The file statements: Open, Print #, Write #, Input #, Line Input #, Get,
// Put, Seek, Width # and Close.
#include "parser_state.h"

namespace basic::parsing {

// A word that starts a file statement when "#" or a number follows it, so a
// procedure or host member of the same name stays a call.
bool Parser::fileWord(const char* word) const {
    return isWord(word) && (isSymbol("#", 1) || peek(1).kind == TokenKind::Number);
}

ExprPtr Parser::fileNumber() {
    acceptSymbol("#");
    return expression();
}

// Open path [For mode] [Access ...] [Shared | Lock ...] As [#]n [Len = length]
void Parser::openStatement(Stmt& s) {
    ++pos_;
    s.kind = StmtKind::Open;
    s.value = expression();
    s.fileMode = FileMode::Random; // Open without For
    if (acceptWord("for")) {
        if (acceptWord("input"))
            s.fileMode = FileMode::Input;
        else if (acceptWord("output"))
            s.fileMode = FileMode::Output;
        else if (acceptWord("append"))
            s.fileMode = FileMode::Append;
        else if (acceptWord("binary"))
            s.fileMode = FileMode::Binary;
        else if (acceptWord("random"))
            s.fileMode = FileMode::Random;
        else
            fail("expected Input, Output, Append, Binary or Random");
    }
    if (acceptWord("access")) {
        if (acceptWord("read")) {
            s.readOnly = !acceptWord("write");
        } else {
            expectWord("write");
        }
    }
    // Locking is the system's business here: no other program shares the
    // script's files through it.
    if (!acceptWord("shared") && acceptWord("lock")) {
        if (acceptWord("read"))
            acceptWord("write");
        else
            expectWord("write");
    }
    expectWord("as");
    s.to = fileNumber();
    if (acceptWord("len")) {
        expectSymbol("=");
        s.step = expression();
    }
}

// The targets of Input # or the items of Write #, separated by commas.
void Parser::fileItems(Stmt& s, bool targets) {
    while (!atLineEnd() && !isWord("else")) {
        s.printItems.emplace_back(targets ? postfix() : expression(), ',');
        if (!acceptSymbol(",") && (targets || !acceptSymbol(";")))
            break;
    }
}

// The file statements; false when the words at hand are none of them (a
// host member called Open or Close stays a call).
bool Parser::fileStatement(Stmt& s) {
    if (isWord("open") && !isSymbol(".", 1) && !isSymbol("=", 1)) {
        openStatement(s);
        return true;
    }
    if (isWord("print") && isSymbol("#", 1)) {
        ++pos_;
        s.to = fileNumber();
        if (!atLineEnd() && !isWord("else"))
            expectSymbol(",");
        printStatement(s);
        s.kind = StmtKind::PrintFile;
        return true;
    }
    if ((isWord("write") || isWord("input")) && isSymbol("#", 1)) {
        bool input = isWord("input");
        ++pos_;
        s.kind = input ? StmtKind::InputFile : StmtKind::WriteFile;
        s.to = fileNumber();
        if (input || !atLineEnd())
            expectSymbol(",");
        fileItems(s, input);
        if (input && s.printItems.empty())
            fail("expected a variable");
        return true;
    }
    // Name old As new; "Name" followed by "=", "." or "(" stays a name.
    if (isWord("name") && !isSymbol("=", 1) && !isSymbol(".", 1) && !isSymbol("(", 1) &&
        peek(1).kind != TokenKind::LineEnd && peek(1).kind != TokenKind::End) {
        ++pos_;
        s.kind = StmtKind::Rename;
        s.value = expression();
        expectWord("as");
        s.to = expression();
        return true;
    }
    if (isWord("line") && isWord("input", 1)) {
        pos_ += 2;
        s.kind = StmtKind::LineInput;
        s.to = fileNumber();
        expectSymbol(",");
        s.target = postfix();
        return true;
    }
    if (fileWord("get") || fileWord("put")) {
        s.kind = isWord("get") ? StmtKind::Get : StmtKind::Put;
        ++pos_;
        s.to = fileNumber();
        expectSymbol(",");
        if (!isSymbol(","))
            s.value = expression(); // the record or byte position
        expectSymbol(",");
        s.target = postfix();
        return true;
    }
    if (fileWord("lock") || fileWord("unlock")) {
        // Lock #n[, record | [first] To last]
        s.kind = isWord("lock") ? StmtKind::Lock : StmtKind::Unlock;
        ++pos_;
        s.to = fileNumber();
        if (acceptSymbol(",")) {
            if (!isWord("to"))
                s.value = expression();
            if (acceptWord("to"))
                s.step = expression();
            else if (!s.value)
                fail("expected a record number");
            else
                s.hasElse = true; // one record: the first is also the last
        }
        return true;
    }
    if (fileWord("seek") || (isWord("width") && isSymbol("#", 1))) {
        s.kind = isWord("seek") ? StmtKind::Seek : StmtKind::Width;
        ++pos_;
        s.to = fileNumber();
        expectSymbol(",");
        s.value = expression();
        return true;
    }
    if (isWord("close") && (peek(1).kind == TokenKind::LineEnd || peek(1).kind == TokenKind::End ||
                            isSymbol("#", 1) || peek(1).kind == TokenKind::Number)) {
        ++pos_;
        s.kind = StmtKind::Close;
        while (!atLineEnd() && !isWord("else")) {
            s.printItems.emplace_back(fileNumber(), ',');
            if (!acceptSymbol(","))
                break;
        }
        return true;
    }
    return false;
}

} // namespace basic::parsing
