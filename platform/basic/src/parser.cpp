/*
 * Turns the tokens of a module's source into its syntax tree, at the level outside procedure
 * bodies: options, attributes, variables, constants, types and procedure headers. parseModule runs
 * a Parser whose module() calls moduleItem until the tokens end; moduleItem picks a method by the
 * leading words, and that method adds its result to the Module or to the parser's own state.
 * Values and bodies are left to expression() and block(). There is a single pass, so Option Base
 * and the DefInt family shape only those declarations that are parsed after them.
 */
#include "parser.h"

#include <map>

#include "vbrt/conversions.h"

#include "parser_state.h"

namespace basic::parsing {

// Words that end an expression or a statement and are never names.
const std::set<std::string> reserved = {
    "and",   "or",       "xor",      "eqv",        "imp",    "mod",      "not",    "is",
    "like",  "then",     "else",     "elseif",     "end",    "to",       "step",   "next",
    "loop",  "wend",     "as",       "new",        "case",   "each",     "in",     "dim",
    "redim", "if",       "for",      "do",         "while",  "until",    "select", "with",
    "sub",   "function", "property", "exit",       "goto",   "on",       "resume", "set",
    "call",  "const",    "private",  "public",     "global", "option",   "type",   "enum",
    "byval", "byref",    "optional", "paramarray", "let",    "preserve", "erase",  "static"};

// Expects the word in lower case already. A built-in type leaves typeName untouched, so an empty
// typeName beside Object means the plain Object type. Any other word, say "collection", gives
// Object with typeName "collection"; user-defined types come out the same way, because nothing is
// looked up here.
vb::VarType typeFromName(const std::string& lower, std::string& typeName) {
    static const std::map<std::string, vb::VarType> types = {
        {"integer", vb::VarType::Integer},   {"long", vb::VarType::Long},
        {"single", vb::VarType::Single},     {"double", vb::VarType::Double},
        {"currency", vb::VarType::Currency}, {"date", vb::VarType::Date},
        {"string", vb::VarType::String},     {"boolean", vb::VarType::Boolean},
        {"byte", vb::VarType::Byte},         {"variant", vb::VarType::Variant},
        {"object", vb::VarType::Object}};
    auto it = types.find(lower);
    if (it != types.end())
        return it->second;
    typeName = lower;
    return vb::VarType::Object;
}

// Tries the statements in turn by their first word and fails if none fits. The end of the line is
// checked but not consumed; module() skips it before the next call.
void Parser::moduleItem(Module& m) {
    int line = peek().line;
    if (acceptWord("option")) {
        if (acceptWord("explicit"))
            m.optionExplicit = true;
        else if (acceptWord("compare")) {
            // The word after Compare is skipped whichever it is; only Text turns text comparison
            // on.
            m.textCompare = isWord("text");
            ++pos_;
        } else if (acceptWord("base")) {
            const Token& base = next();
            // The token kind and the value's type are tested before CDbl, so that only a number is
            // ever converted.
            if (base.kind != TokenKind::Number || !base.value.isNumber() ||
                (vb::CDbl(base.value) != 0 && vb::CDbl(base.value) != 1))
                fail("Option Base takes 0 or 1");
            // Kept in the parser as well as in the module, because boundList needs it while later
            // declarations are being parsed.
            optionBase_ = int(vb::CDbl(base.value));
            m.optionBase = optionBase_;
        } else {
            // Other options are accepted with one word after Option and have no effect on the
            // tree.
            ++pos_;
        }
        endOfStatement();
        return;
    }
    if (isAttribute()) {
        attribute();
        return;
    }
    if (defaultTypeStatement())
        return;
    // Two flags, because the defaults differ: a procedure is public unless marked Private, while a
    // variable is public only when Public or Global is written.
    bool isPublic = true, declaredPublic = false;
    if (acceptWord("private"))
        isPublic = false;
    else if (acceptWord("public") || acceptWord("global"))
        declaredPublic = true;
    if (isWord("sub") || isWord("function") || isWord("property")) {
        procedure(m, isPublic, line);
        return;
    }
    if (acceptWord("declare")) {
        declare(m, isPublic, line);
        return;
    }
    if (acceptWord("const")) {
        constants(m.constants, true);
        return;
    }
    if (acceptWord("enum")) {
        enumeration(m);
        return;
    }
    if (acceptWord("type")) {
        userType(m);
        return;
    }
    // Both words may be absent, as in "Public x As Long", where the visibility word alone
    // introduces the variable.
    acceptWord("dim");
    acceptWord("static");
    if (peek().kind == TokenKind::Name && !reserved.count(peek().lower)) {
        // Only the variables added by this statement get its visibility. With 3 already stored,
        // "Public a, b" marks indexes 3 and 4 and leaves 0 to 2 alone.
        std::size_t first = m.variables.size();
        declarations(m.variables, true, false);
        for (std::size_t i = first; i < m.variables.size(); ++i)
            m.variables[i].isPublic = declaredPublic;
        endOfStatement();
        return;
    }
    fail("statement not allowed outside a procedure: '" + peek().text + "'");
}

// DefInt A-Z, DefStr S, DefDbl X-Z, ... (module level): names declared
// without As (and implicit variables) that start with these letters take
// the type.
bool Parser::defaultTypeStatement() {
    static const std::map<std::string, vb::VarType> words = {
        {"defbool", vb::VarType::Boolean}, {"defbyte", vb::VarType::Byte},
        {"defint", vb::VarType::Integer},  {"deflng", vb::VarType::Long},
        {"defcur", vb::VarType::Currency}, {"defsng", vb::VarType::Single},
        {"defdbl", vb::VarType::Double},   {"defdate", vb::VarType::Date},
        {"defstr", vb::VarType::String},   {"defobj", vb::VarType::Object},
        {"defvar", vb::VarType::Variant}};
    // Nothing is consumed unless the word is one of these, so moduleItem can go on testing the
    // same token.
    auto it = peek().kind == TokenKind::Name ? words.find(peek().lower) : words.end();
    if (it == words.end())
        return false;
    ++pos_;
    // Takes one token, which must be a single letter from a to z; this also keeps the index into
    // byLetter within 0 to 25.
    auto letter = [this] {
        const Token& t = next();
        if (t.kind != TokenKind::Name || t.lower.size() != 1 || t.lower[0] < 'a' ||
            t.lower[0] > 'z')
            fail("expected a letter");
        return t.lower[0];
    };
    // "DefInt A-C, X" sets entries 0, 1 and 2, then 23. A single letter is a range whose ends are
    // equal, and a later statement overwrites the letters it names again.
    do {
        char first = letter(), last = first;
        if (acceptSymbol("-"))
            last = letter();
        if (last < first)
            fail("letters out of order");
        for (char c = first; c <= last; ++c)
            defaultTypes_.byLetter[std::size_t(c - 'a')] = it->second;
    } while (acceptSymbol(","));
    endOfStatement();
    return true;
}

// Reads "name [As type] = value", repeated after commas. The value is required and stays an
// expression, not evaluated here. Without As the type keeps the Declaration's own default; the
// DefInt letters are not consulted.
void Parser::constants(std::vector<Declaration>& out, bool module) {
    do {
        Declaration d;
        d.line = peek().line;
        d.name = identifier();
        if (acceptWord("as")) {
            std::string typeName = next().lower;
            d.type = typeFromName(typeName, d.typeName);
        }
        expectSymbol("=");
        d.value = expression();
        d.module = module;
        out.push_back(std::move(d));
    } while (acceptSymbol(","));
    endOfStatement();
}

// Members become module constants of type Long, and the name of the enumeration is read but not
// stored. A missing End Enum can't loop for ever: at the end of the source identifier() fails.
void Parser::enumeration(Module& m) {
    identifier();
    endOfStatement();
    skipLineEnds();
    ExprPtr previous;
    while (!isWord("end")) {
        Declaration d;
        d.line = peek().line;
        d.name = identifier();
        d.module = true;
        d.type = vb::VarType::Long;
        if (acceptSymbol("=")) {
            d.value = expression();
        } else {
            // One more than the member before, 0 for the first.
            auto e = std::make_unique<Expr>();
            e->line = d.line;
            // previous serves only as a sign that this enumeration already has a member; without
            // it the first member would continue from an unrelated constant. The name itself comes
            // from the last constant stored. For "A", "B = 5", "C" the values are 0, 5 and the
            // expression B + 1, which is 6.
            if (m.constants.empty() || !previous) {
                e->value = vb::Variant(int32_t(0));
            } else {
                e->kind = ExprKind::Binary;
                e->op = BinaryOperator::Add;
                e->object = nameExpr(m.constants.back().name, d.line);
                e->right = literal(vb::Variant(int32_t(1)), d.line);
            }
            d.value = std::move(e);
        }
        previous = nameExpr(d.name, d.line);
        m.constants.push_back(std::move(d));
        endOfStatement();
        skipLineEnds();
    }
    expectWord("end");
    expectWord("enum");
}

// Reads one field per line up to End Type.
void Parser::userType(Module& m) {
    UserType type;
    type.line = peek().line;
    type.name = identifier();
    endOfStatement();
    skipLineEnds();
    while (!isWord("end")) {
        TypeField f;
        f.name = identifier();
        if (acceptSymbol("(")) {
            f.isArray = true;
            // Empty parentheses leave bounds empty while isArray is set, and that pair is what
            // marks a dynamic array.
            if (!isSymbol(")"))
                f.bounds = boundList();
            expectSymbol(")");
        }
        expectWord("as");
        f.type = typeFromName(next().lower, f.typeName);
        // The length of "String * n" is kept as an expression. The star is looked for only after
        // String, so after another type it fails at endOfStatement.
        if (f.type == vb::VarType::String && acceptSymbol("*"))
            f.lengthExpression = primary();
        type.fields.push_back(std::move(f));
        endOfStatement();
        skipLineEnds();
    }
    expectWord("end");
    expectWord("type");
    // The key is lower case, like the names typeFromName hands out, while the type itself keeps
    // its spelling. It is copied before the type is moved away.
    std::string key = type.name;
    for (auto& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    m.types[key] = std::move(type);
}

// moduleItem has already consumed Private or Public, so line is passed in to tell where the
// statement began; lineText takes the declaration from there.
void Parser::procedure(Module& m, bool isPublic, int line) {
    auto p = std::make_unique<Procedure>();
    p->isPublic = isPublic;
    p->line = line;
    p->declaration = lineText(line);
    // Holds the word that must follow End. It closes the block and is then demanded again, so a
    // Sub ended by End Function is an error. All three Property kinds share "property".
    const char* endWord = "sub";
    if (acceptWord("sub")) {
        p->kind = ProcedureKind::Sub;
    } else if (acceptWord("function")) {
        p->kind = ProcedureKind::Function;
        endWord = "function";
    } else {
        expectWord("property");
        endWord = "property";
        if (acceptWord("get"))
            p->kind = ProcedureKind::PropertyGet;
        else if (acceptWord("let"))
            p->kind = ProcedureKind::PropertyLet;
        else if (acceptWord("set"))
            p->kind = ProcedureKind::PropertySet;
        else
            fail("expected Get, Let or Set");
    }
    p->name = identifier();
    if (acceptSymbol("(")) {
        if (!isSymbol(")")) {
            do
                p->parameters.push_back(parameter());
            while (acceptSymbol(","));
        }
        expectSymbol(")");
    }
    if (acceptWord("as")) {
        p->returnType = typeFromName(next().lower, p->returnTypeName);
        // The return type may carry empty parentheses, which have to be consumed before the end of
        // statement is checked.
        if (acceptSymbol("("))
            expectSymbol(")");
    } else if (p->kind == ProcedureKind::Function || p->kind == ProcedureKind::PropertyGet) {
        p->returnType = defaultTypes_.of(p->name);
    }
    endOfStatement();
    p->body = block({endWord});
    expectWord("end");
    expectWord(endWord);
    m.procedures.push_back(std::move(p));
}

// Attribute VB_Name = "Name" and Attribute Member.VB_UserMemId = 0 (the
// default member), as class files carry them; other attributes mean nothing here.
void Parser::attribute() {
    ++pos_;
    // Without a dot, target and attribute are the same word. In "Attribute Item.VB_UserMemId = 0"
    // target stays "Item" and attribute becomes "VB_UserMemId", so "Item" is recorded as the
    // default member.
    std::string target = next().text;
    std::string attribute = target;
    if (acceptSymbol(".")) {
        const Token& t = next();
        if (t.kind != TokenKind::Name)
            fail("expected an attribute name");
        attribute = t.text;
    }
    expectSymbol("=");
    ExprPtr value = expression();
    endOfStatement();
    std::string key = attribute;
    for (auto& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The value must be a literal of the right type. Both results wait in the parser until
    // module() copies them into the Module at the end.
    if (key == "vb_usermemid" && value->kind == ExprKind::Literal && value->value.isNumber() &&
        vb::CDbl(value->value) == 0)
        defaultMember_ = target;
    else if (key == "vb_name" && value->kind == ExprKind::Literal && value->value.isString())
        attributeName_ = value->value.get<std::string>();
}

// Declare [PtrSafe] Sub|Function name Lib "library" [Alias "name"] ([parameters]) [As type]
void Parser::declare(Module& m, bool isPublic, int line) {
    acceptWord("ptrsafe");
    auto p = std::make_unique<Procedure>();
    p->isPublic = isPublic;
    p->line = line;
    p->declaration = lineText(line);
    if (acceptWord("function"))
        p->kind = ProcedureKind::Function;
    else if (acceptWord("sub"))
        p->kind = ProcedureKind::Sub;
    else
        fail("expected Sub or Function");
    p->name = identifier();
    expectWord("lib");
    // The kind is checked first because only a text token is sure to hold the string fetched
    // below.
    if (peek().kind != TokenKind::Text)
        fail("expected the library's name");
    p->library = next().value.get<std::string>();
    if (acceptWord("alias")) {
        if (peek().kind != TokenKind::Text)
            fail("expected the function's name in the library");
        p->alias = next().value.get<std::string>();
    }
    if (acceptSymbol("(")) {
        if (!isSymbol(")")) {
            do
                p->parameters.push_back(parameter());
            while (acceptSymbol(","));
        }
        expectSymbol(")");
    }
    // A text goes as a buffer the function may write into; the caller's
    // variable then holds what it wrote, ByVal or not, as the language has it.
    for (Parameter& param : p->parameters)
        if (param.type == vb::VarType::String)
            param.byRef = true;
    if (acceptWord("as"))
        p->returnType = typeFromName(next().lower, p->returnTypeName);
    endOfStatement();
    // An empty text passes the token check above, so it is caught here, before the procedure is
    // stored.
    if (p->library.empty())
        fail("expected the library's name");
    m.procedures.push_back(std::move(p));
}

// Modifiers may come in any order, and of ByVal and ByRef the last one written counts. With
// neither, byRef keeps the default of Parameter.
Parameter Parser::parameter() {
    Parameter p;
    for (;;) {
        if (acceptWord("optional"))
            p.optional = true;
        else if (acceptWord("byval"))
            p.byRef = false;
        else if (acceptWord("byref"))
            p.byRef = true;
        else if (acceptWord("paramarray"))
            p.paramArray = true;
        else
            break;
    }
    p.name = identifier();
    if (acceptSymbol("(")) {
        expectSymbol(")");
        p.isArray = true;
    }
    if (acceptWord("as"))
        p.type = typeFromName(next().lower, p.typeName);
    else
        p.type = defaultTypes_.of(p.name);
    if (acceptSymbol("="))
        p.defaultValue = expression();
    return p;
}

// Bounds of a Dim: "10", "1 To 10", "0 To n, 1 To 3".
std::vector<std::pair<ExprPtr, ExprPtr>> Parser::boundList() {
    // Each pair is lower and upper bound, one per dimension. "1 To 10" gives both; "10" alone
    // gives a literal 1 as lower bound under Option Base 1, and a null lower bound, standing for
    // 0, otherwise. Callers handle "()" themselves, since at least one expression is required
    // here.
    std::vector<std::pair<ExprPtr, ExprPtr>> out;
    do {
        int line = peek().line;
        ExprPtr a = expression();
        if (acceptWord("to"))
            out.emplace_back(std::move(a), expression());
        else if (optionBase_)
            out.emplace_back(literal(vb::Variant(int16_t(optionBase_)), line), std::move(a));
        else
            out.emplace_back(nullptr, std::move(a));
    } while (acceptSymbol(","));
    return out;
}

// Appends one Declaration per name and leaves the check for the end of the statement to the
// caller.
void Parser::declarations(std::vector<Declaration>& out, bool module, bool redim) {
    do {
        Declaration d;
        d.line = peek().line;
        d.module = module;
        d.name = identifier();
        if (acceptSymbol("(")) {
            d.isArray = true;
            if (!isSymbol(")"))
                d.bounds = boundList();
            expectSymbol(")");
        }
        if (acceptWord("as")) {
            d.asNew = acceptWord("new");
            d.type = typeFromName(next().lower, d.typeName);
            if (d.type == vb::VarType::String && acceptSymbol("*"))
                d.lengthExpression = primary();
        } else if (!redim) {
            d.type = defaultTypes_.of(d.name);
        }
        out.push_back(std::move(d));
    } while (acceptSymbol(","));
}

} // namespace basic::parsing

namespace basic {

// The parser keeps a view of the source, not a copy, so the text must stay alive until this
// returns.
std::unique_ptr<Module> parseModule(std::string_view source, std::string name) {
    parsing::Parser p(source);
    return p.module(std::move(name));
}

} // namespace basic
