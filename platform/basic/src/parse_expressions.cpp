/*
 * Builds expression trees from tokens by recursive descent, with one method for each level of
 * precedence. Starting at expression, a binary level reads its operands through the next tighter
 * method and joins them with binaryNode, so operators of one level group from the left. The chain
 * ends in postfix, which extends a primary with calls, members and keys; parentheses and arguments
 * start again at expression. The methods share the read position pos_, and a level that does not
 * know the next token leaves it for its caller.
 */
#include <algorithm>
#include <map>
#include <set>

#include "parser_state.h"

namespace basic::parsing {

// Line and depth must be read before the operands are moved into the node, since a and b are null
// afterwards. Operands of depth 2 and 5 give a node of depth 6, which guardDepth then checks.
ExprPtr Parser::binaryNode(BinaryOperator op, ExprPtr a, ExprPtr b, ExprKind kind) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->op = op;
    e->line = a->line;
    e->depth = std::max(a->depth, b->depth) + 1;
    e->object = std::move(a);
    e->right = std::move(b);
    guardDepth(*e);
    return e;
}

// Parentheses, arguments and statements all come in here, so the nesting is checked before each
// new descent through the levels.
ExprPtr Parser::expression() {
    guardNesting();
    return impExpr();
}

// Imp binds loosest of all: a Or b Imp c is (a Or b) Imp c.
ExprPtr Parser::impExpr() {
    ExprPtr e = eqvExpr();
    while (acceptWord("imp"))
        e = binaryNode(BinaryOperator::Imp, std::move(e), eqvExpr());
    return e;
}

ExprPtr Parser::eqvExpr() {
    ExprPtr e = xorExpr();
    while (acceptWord("eqv"))
        e = binaryNode(BinaryOperator::Eqv, std::move(e), xorExpr());
    return e;
}

ExprPtr Parser::xorExpr() {
    ExprPtr e = orExpr();
    while (acceptWord("xor"))
        e = binaryNode(BinaryOperator::Xor, std::move(e), orExpr());
    return e;
}

ExprPtr Parser::orExpr() {
    ExprPtr e = andExpr();
    while (acceptWord("or"))
        e = binaryNode(BinaryOperator::Or, std::move(e), andExpr());
    return e;
}

// The operands come from notExpr, so Not a And b is (Not a) And b.
ExprPtr Parser::andExpr() {
    ExprPtr e = notExpr();
    while (acceptWord("and"))
        e = binaryNode(BinaryOperator::And, std::move(e), notExpr());
    return e;
}

// Not binds looser than the comparisons, so Not a = b negates the result of a = b. The operand is
// read by notExpr again, which allows Not Not a; that recursion bypasses expression and needs its
// own guardNesting.
ExprPtr Parser::notExpr() {
    guardNesting();
    if (isWord("not")) {
        int line = next().line;
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Not;
        e->line = line;
        e->object = notExpr();
        e->depth = e->object->depth + 1;
        guardDepth(*e);
        return e;
    }
    if (isWord("typeof")) {
        // TypeOf object Is ClassName
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::TypeOf;
        e->line = next().line;
        // Read by postfix, because comparison would take the Is that follows as its own operator.
        e->object = postfix();
        expectWord("is");
        e->name = identifier();
        while (acceptSymbol("."))
            e->name = identifier(); // Library.Class: the class decides
        e->depth = e->object->depth + 1;
        guardDepth(*e);
        return e;
    }
    return comparison();
}

ExprPtr Parser::comparison() {
    ExprPtr e = concatenation();
    for (;;) {
        // For Is and Like the Equal only fills the op field; the node's kind is what tells them
        // from a plain "=".
        if (acceptWord("is")) {
            e = binaryNode(BinaryOperator::Equal, std::move(e), concatenation(), ExprKind::Is);
            continue;
        }
        if (acceptWord("like")) {
            e = binaryNode(BinaryOperator::Equal, std::move(e), concatenation(), ExprKind::Like);
            continue;
        }
        const Token& t = peek();
        if (t.kind != TokenKind::Symbol)
            return e;
        BinaryOperator op;
        if (t.text == "=")
            op = BinaryOperator::Equal;
        else if (t.text == "<>")
            op = BinaryOperator::NotEqual;
        else if (t.text == "<")
            op = BinaryOperator::Less;
        else if (t.text == "<=")
            op = BinaryOperator::LessEqual;
        else if (t.text == ">")
            op = BinaryOperator::Greater;
        else if (t.text == ">=")
            op = BinaryOperator::GreaterEqual;
        else
            return e;
        // The token is consumed only once it is known to be a comparison, so a ")" or "," stays in
        // place for the caller.
        ++pos_;
        e = binaryNode(op, std::move(e), concatenation());
    }
}

// & binds looser than + and -: "n" & 1 + 2 joins "n" with 3.
ExprPtr Parser::concatenation() {
    ExprPtr e = additive();
    while (acceptSymbol("&"))
        e = binaryNode(BinaryOperator::Concatenate, std::move(e), additive());
    return e;
}

// Grouping from the left matters here: 10 - 3 - 2 is (10 - 3) - 2, that is 5.
ExprPtr Parser::additive() {
    ExprPtr e = modulo();
    for (;;) {
        if (acceptSymbol("+"))
            e = binaryNode(BinaryOperator::Add, std::move(e), modulo());
        else if (acceptSymbol("-"))
            e = binaryNode(BinaryOperator::Subtract, std::move(e), modulo());
        else
            return e;
    }
}

ExprPtr Parser::modulo() {
    ExprPtr e = integerDivision();
    while (acceptWord("mod"))
        e = binaryNode(BinaryOperator::Modulo, std::move(e), integerDivision());
    return e;
}

ExprPtr Parser::integerDivision() {
    ExprPtr e = multiplicative();
    while (acceptSymbol("\\"))
        e = binaryNode(BinaryOperator::IntegerDivide, std::move(e), multiplicative());
    return e;
}

ExprPtr Parser::multiplicative() {
    ExprPtr e = unary();
    for (;;) {
        if (acceptSymbol("*"))
            e = binaryNode(BinaryOperator::Multiply, std::move(e), unary());
        else if (acceptSymbol("/"))
            e = binaryNode(BinaryOperator::Divide, std::move(e), unary());
        else
            return e;
    }
}

// A sign covers the whole power after it: -2 ^ 2 is -(2 ^ 2), that is -4. A plus sign is dropped
// without a node.
ExprPtr Parser::unary() {
    guardNesting();
    if (isSymbol("-")) {
        int line = next().line;
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::Negate;
        e->line = line;
        e->object = unary();
        e->depth = e->object->depth + 1;
        guardDepth(*e);
        return e;
    }
    if (acceptSymbol("+"))
        return unary();
    return power();
}

// Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2, that is 64. Operands come from postfix, which
// knows no signs, so a minus before the exponent is handled here and covers that exponent alone: 2
// ^ -1 ^ 2 is (2 ^ -1) ^ 2.
ExprPtr Parser::power() {
    ExprPtr e = postfix();
    while (acceptSymbol("^")) {
        ExprPtr right;
        if (isSymbol("-")) {
            int line = next().line;
            right = std::make_unique<Expr>();
            right->kind = ExprKind::Negate;
            right->line = line;
            right->object = postfix();
        } else {
            right = postfix();
        }
        e = binaryNode(BinaryOperator::Power, std::move(e), std::move(right));
    }
    return e;
}

ExprPtr Parser::literal(vb::Variant v, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Literal;
    e->value = std::move(v);
    e->line = line;
    return e;
}

ExprPtr Parser::nameExpr(std::string name, int line) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::Name;
    e->name = std::move(name);
    e->line = line;
    return e;
}

// Fills call.args up to the closing token but does not consume it; the caller expects the ")"
// itself. In the statement form an Else also closes the list, for calls inside a single-line If.
void Parser::argumentList(Expr& call, bool statementForm) {
    // Arguments up to ")" (or the line end for a call statement).
    auto atClose = [&] { return statementForm ? (atLineEnd() || isWord("else")) : isSymbol(")"); };
    if (atClose())
        return;
    for (;;) {
        std::string argName;
        if (peek().kind == TokenKind::Name && isSymbol(":=", 1)) {
            argName = next().text;
            ++pos_;
        }
        // An omitted argument keeps its place as a Missing node: f(1, , 3) gets three arguments,
        // and f(1, ) gets two.
        if (isSymbol(",") || atClose()) {
            auto missing = std::make_unique<Expr>();
            missing->kind = ExprKind::Missing;
            missing->line = peek().line;
            call.args.push_back(std::move(missing));
        } else {
            acceptWord("byval");
            acceptSymbol("#"); // Input$(n, #1), EOF(#1): the file number's mark
            call.args.push_back(expression());
        }
        // argNames stays empty until the first named argument and from then on runs parallel to
        // args. f(1, b:=2) gives the names "" and "b".
        if (!argName.empty() || !call.argNames.empty()) {
            call.argNames.resize(call.args.size());
            call.argNames.back() = argName;
        }
        if (!acceptSymbol(","))
            break;
    }
}

ExprPtr Parser::primary() {
    const Token& t = peek();
    int line = t.line;
    switch (t.kind) {
    case TokenKind::Number:
    case TokenKind::Text:
    case TokenKind::Date:
        ++pos_;
        return literal(t.value, line);
    case TokenKind::Symbol:
        if (t.text == "(") {
            ++pos_;
            ExprPtr e = expression();
            expectSymbol(")");
            // Parentheses add no node, so this flag is the only trace that tells (a) from a.
            e->parenthesized = true;
            return e;
        }
        if (t.text == ".") {
            // .Member inside With.
            ++pos_;
            // The member node is left without an object, which marks it as belonging to the
            // enclosing With.
            auto e = std::make_unique<Expr>();
            e->kind = ExprKind::Member;
            e->line = line;
            e->name = identifier();
            return e;
        }
        fail("unexpected '" + t.text + "'");
    case TokenKind::Name:
        break;
    default:
        fail("expected an expression");
    }
    if (t.lower == "true" || t.lower == "false") {
        ++pos_;
        return literal(vb::Variant(t.lower == "true"), line);
    }
    if (t.lower == "nothing") {
        ++pos_;
        return literal(vb::Variant(vb::ObjectRef()), line);
    }
    if (t.lower == "empty") {
        ++pos_;
        return literal(vb::Variant(), line);
    }
    if (t.lower == "null") {
        ++pos_;
        return literal(vb::Variant(vb::Null{}), line);
    }
    if (t.lower == "new") {
        ++pos_;
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::New;
        e->line = line;
        e->name = identifier();
        return e;
    }
    return nameExpr(identifier(), line);
}

// Each round wraps the expression so far in one more node, so a.b(1).c becomes member c of the
// call of member b of a. With statementStart set, a "(" after a blank may end the loop early and
// leave the arguments to singleStatement.
ExprPtr Parser::postfix(bool statementStart) {
    ExprPtr e = primary();
    for (;;) {
        if (isSymbol("(") && statementStart && peek().spaceBefore && !isCallFollowedByEquals())
            return e;
        if (isSymbol("(") && e->kind != ExprKind::Literal) {
            ++pos_;
            auto call = std::make_unique<Expr>();
            call->kind = ExprKind::Call;
            call->line = e->line;
            call->object = std::move(e);
            argumentList(*call, false);
            expectSymbol(")");
            call->depth = call->object->depth + 1;
            for (auto& a : call->args)
                call->depth = std::max(call->depth, a->depth + 1);
            guardDepth(*call);
            e = std::move(call);
        } else if (isSymbol(".") && !peek().spaceBefore) {
            // A dot after a blank does not get here: in "Foo .Bar" inside a With, .Bar is an
            // argument of Foo and not its member.
            ++pos_;
            auto m = std::make_unique<Expr>();
            m->kind = ExprKind::Member;
            m->line = e->line;
            m->object = std::move(e);
            const Token& n = next();
            if (n.kind != TokenKind::Name)
                fail("expected a member name");
            m->name = n.text;
            m->depth = m->object->depth + 1;
            guardDepth(*m);
            e = std::move(m);
        } else if (isSymbol("!") && peek(1).kind == TokenKind::Name) {
            // obj!key is obj("key").
            ++pos_;
            auto call = std::make_unique<Expr>();
            call->kind = ExprKind::Call;
            call->line = e->line;
            call->object = std::move(e);
            call->args.push_back(literal(vb::Variant(next().text), call->line));
            e = std::move(call);
        } else {
            return e;
        }
    }
}

// "a (1) = 2": the parenthesis indexes the target of an assignment.
bool Parser::isCallFollowedByEquals() const {
    // Must be called with pos_ on the "(", and only looks ahead. For "a (b(1)) = 2" the level runs
    // 1, 2, 1, 0, and the token after the last ")" decides. A parenthesis still open at the line
    // end gives false.
    int level = 0;
    for (std::size_t ahead = 0;; ++ahead) {
        const Token& t = peek(ahead);
        if (t.kind == TokenKind::LineEnd || t.kind == TokenKind::End)
            return false;
        if (t.kind != TokenKind::Symbol)
            continue;
        if (t.text == "(")
            ++level;
        else if (t.text == ")" && --level == 0)
            return isSymbol("=", ahead + 1);
    }
}

} // namespace basic::parsing
