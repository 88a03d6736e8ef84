// The parser's state and its parts: module level (parser.cpp), statements
// (parse_statements.cpp) and expressions (parse_expressions.cpp).
#pragma once

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "basic/errors.h"
#include "lexer.h"
#include "stack_guard.h"

namespace basic::parsing {

using vb::BinaryOperator;

// Words that end an expression or a statement and are never names.
extern const std::set<std::string> reserved;

vb::VarType typeFromName(const std::string& lower, std::string& typeName);

class Parser {
  public:
    explicit Parser(std::string_view source) : lexer_(source), source_(source) {}

    std::unique_ptr<Module> module(std::string name) {
        auto m = std::make_unique<Module>();
        m->name = std::move(name);
        skipLineEnds();
        while (peek().kind != TokenKind::End) {
            moduleItem(*m);
            skipLineEnds();
        }
        m->defaultMember = defaultMember_;
        m->attributeName = attributeName_;
        m->defaultTypes = defaultTypes_;
        return m;
    }

  private:
    // ---- tokens
    // Reads one token past the one asked for: the last token read may still
    // change, the one before it not.
    const Token& peek(std::size_t ahead = 0) const {
        const std::size_t wanted = pos_ + ahead;
        while (t_.size() <= wanted + 1 && !lexer_.done())
            lexer_.more(t_);
        return t_[std::min(wanted, t_.size() - 1)];
    }
    const Token& next() {
        const Token& t = peek();
        if (pos_ < t_.size() - 1)
            ++pos_;
        return t;
    }
    bool isWord(const char* w, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Name && t.lower == w;
    }
    bool isSymbol(const char* s, std::size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == s;
    }
    bool acceptWord(const char* w) {
        if (!isWord(w))
            return false;
        ++pos_;
        return true;
    }
    bool acceptSymbol(const char* s) {
        if (!isSymbol(s))
            return false;
        ++pos_;
        return true;
    }
    [[noreturn]] void fail(const std::string& what) const { throw syntaxError(peek().line, what); }
    void expectWord(const char* w) {
        if (!acceptWord(w))
            fail(std::string("expected ") + w);
    }
    void expectSymbol(const char* s) {
        if (!acceptSymbol(s))
            fail(std::string("expected ") + s);
    }
    bool atLineEnd() const {
        return peek().kind == TokenKind::LineEnd || peek().kind == TokenKind::End;
    }
    // Deeply nested source fails to compile instead of overflowing the stack.
    void guardNesting() const {
        if (stackRemaining() < stackReserve)
            fail("statement or expression nested too deeply");
    }
    // Left-leaning chains (a + b + c ..., a.b.c ...) are built in loops but
    // walked recursively later; their depth is bounded here.
    void guardDepth(Expr& e) const {
        if (e.depth > maxExpressionDepth)
            fail("expression too long");
    }
    static constexpr int maxExpressionDepth = 500;
    static constexpr int maxBlockDepth = 200;
    int blockDepth_ = 0;
    DefaultTypes defaultTypes_; // DefInt A-Z ...: names declared without As
    bool defaultTypeStatement();
    void endOfStatement() {
        if (!atLineEnd())
            fail("expected end of statement, found '" + peek().text + "'");
    }
    void skipLineEnds() {
        while (peek().kind == TokenKind::LineEnd)
            ++pos_;
    }
    std::string identifier() {
        const Token& t = peek();
        if (t.kind != TokenKind::Name || reserved.count(t.lower))
            fail("expected a name");
        ++pos_;
        return t.text;
    }
    // Text of the rest of the current source line, for FindProc.
    std::string lineText(int line) {
        // Where each line starts, found once: a module of many procedures
        // loads in time in proportion to its text.
        if (lineStarts_.empty()) {
            lineStarts_.push_back(0);
            for (std::size_t at = source_.find('\n'); at != std::string_view::npos;
                 at = source_.find('\n', at + 1))
                lineStarts_.push_back(at + 1);
        }
        if (line < 1 || std::size_t(line) > lineStarts_.size())
            return {};
        std::size_t start = lineStarts_[std::size_t(line - 1)];
        std::size_t end = source_.find_first_of("\r\n", start);
        std::string s(source_.substr(start, end == std::string_view::npos ? end : end - start));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.pop_back();
        std::size_t first = s.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : s.substr(first);
    }

    // ---- module level
    void moduleItem(Module& m);
    void constants(std::vector<Declaration>& out, bool module);
    void enumeration(Module& m);
    void userType(Module& m);
    void procedure(Module& m, bool isPublic, int line);
    void declare(Module& m, bool isPublic, int line);
    bool isAttribute() const { return isWord("attribute") && peek(1).kind == TokenKind::Name; }
    void attribute();
    Parameter parameter();
    std::vector<std::pair<ExprPtr, ExprPtr>> boundList();
    void declarations(std::vector<Declaration>& out, bool module, bool redim);

    // ---- blocks and statements
    Block block(std::initializer_list<const char*> closers);
    void addLabel(Block& b, const std::string& name);
    void statement(Block& b);
    void singleStatement(Stmt& s, bool blockAllowed);
    std::string labelName();
    void printStatement(Stmt& s);
    void dialogBlock(Stmt& s);
    bool fileStatement(Stmt& s);
    bool fileWord(const char* word) const;
    void openStatement(Stmt& s);
    void fileItems(Stmt& s, bool targets);
    ExprPtr fileNumber();
    void ifStatement(Stmt& s, bool blockAllowed);
    void singleLineBranch(Block& b);
    void selectStatement(Stmt& s);
    BinaryOperator comparisonOperator();
    void forStatement(Stmt& s);
    void doStatement(Stmt& s);

    // ---- expressions, lowest precedence first
    ExprPtr binaryNode(BinaryOperator op, ExprPtr a, ExprPtr b, ExprKind kind = ExprKind::Binary);
    ExprPtr expression();
    ExprPtr impExpr();
    ExprPtr eqvExpr();
    ExprPtr xorExpr();
    ExprPtr orExpr();
    ExprPtr andExpr();
    ExprPtr notExpr();
    ExprPtr comparison();
    ExprPtr concatenation();
    ExprPtr additive();
    ExprPtr modulo();
    ExprPtr integerDivision();
    ExprPtr multiplicative();
    ExprPtr unary();
    ExprPtr power();
    ExprPtr literal(vb::Variant v, int line);
    ExprPtr nameExpr(std::string name, int line);
    void argumentList(Expr& call, bool statementForm);
    ExprPtr primary();
    ExprPtr postfix(bool statementStart = false);
    bool isCallFollowedByEquals() const;

    mutable Lexer lexer_;
    mutable std::deque<Token> t_; // every token read so far
    std::string_view source_;
    std::vector<std::size_t> lineStarts_;
    std::size_t pos_ = 0;
    std::string defaultMember_, attributeName_;
    int optionBase_ = 0; // the lower bound of "Dim a(3)": Option Base 0 or 1
};

} // namespace basic::parsing
