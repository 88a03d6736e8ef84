// The syntax tree of a module. The resolver fills in what each name refers
// to (a local slot, a module variable, a procedure, a built-in ...), so the
// interpreter never looks a name up while it runs.
#pragma once

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "vbrt/operators.h"
#include "vbrt/variant.h"

namespace basic {

struct Procedure;
struct Builtin;

enum class ExprKind {
    Literal,
    Name,
    Member,
    Call,
    Negate,
    Not,
    Binary,
    Like,
    Is,
    TypeOf, // TypeOf object Is name
    New,
    Missing
};

enum class NameKind {
    Unresolved,
    Local,        // slot of the running procedure's frame
    Module,       // module-level variable
    Constant,     // value known when the module loads
    Procedure,    // a procedure of the module
    Global,       // an object the host added under a name
    GlobalMember, // a member of an object the host added with the empty name
    Builtin,
    ErrObject,
    WithObject,
    Me, // the instance running a class module's procedure
};

struct Expr {
    ExprKind kind = ExprKind::Literal;
    int line = 0;
    vb::Variant value;            // a literal, or a resolved constant
    std::string name;             // Name, Member, New: as written
    std::unique_ptr<Expr> object; // Member: its object (empty inside With); Call: the callee;
                                  // unary and binary operators: the left operand
    std::unique_ptr<Expr> right;
    std::vector<std::unique_ptr<Expr>> args;
    std::vector<std::string> argNames; // named arguments (name:=value); empty when positional
    vb::BinaryOperator op = vb::BinaryOperator::Add;
    bool parenthesized = false; // (x) passes a copy even to a ByRef parameter
    // + - * of Integer or Long operands (literals, typed variables and
    // constants): the type whose range the result must keep, else Overflow.
    // Empty where a Variant takes part and the result widens.
    vb::VarType wholeType = vb::VarType::Empty;
    int depth = 1; // of the tree below, bounded by the parser

    NameKind nameKind = NameKind::Unresolved;
    int index = -1;
    Procedure* procedure = nullptr;
    const Builtin* builtin = nullptr;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Declaration {
    std::string name;
    int line = 0;
    bool isArray = false;                            // written with parentheses
    std::vector<std::pair<ExprPtr, ExprPtr>> bounds; // lower (may be empty) and upper
    vb::VarType type = vb::VarType::Variant;
    std::string typeName; // a class or Type name when the type is not built in
    bool asNew = false;
    ExprPtr value; // Const
    int slot = -1;
    bool module = false;      // the slot is a module variable (also for Static locals)
    bool isStatic = false;    // keeps its value between calls
    bool isPublic = false;    // declared Public or Global at module level
    ExprPtr lengthExpression; // String * n: the constant n
};

// A line of a Begin Dialog block: the control's word (lower case; "begin"
// for the header) and its arguments, where ".Name" stands as a Member
// without object.
struct DialogItem {
    std::string kind;
    int line = 0;
    std::vector<std::unique_ptr<Expr>> args;
};

struct Stmt;
struct Block {
    std::vector<std::unique_ptr<Stmt>> statements;
    std::map<std::string, std::size_t> labels; // lower-case label -> statement index
};

enum class StmtKind {
    Assign,
    Set,
    Call,
    If,
    Select,
    For,
    ForEach,
    Do,
    Exit,
    GoTo,
    Label,
    OnErrorGoTo,
    OnErrorResumeNext,
    OnErrorGoToZero,
    Resume,
    ResumeNext,
    Dim,
    ReDim,
    Erase,
    With,
    Print,
    Const,
    End,
    Stop,
    Open,      // Open value For fileMode As #to Len = step
    PrintFile, // Print #to, printItems
    WriteFile, // Write #to, printItems
    InputFile, // Input #to, printItems (the targets)
    LineInput, // Line Input #to, target
    Get,       // Get #to, value (record, may be empty), target
    Put,       // Put #to, value, target
    Seek,      // Seek #to, value
    Width,     // Width #to, value
    Close,     // Close #n, ... (printItems; none closes every file)
    Lock,      // Lock #to[, value (first or only record)][To step (last record)]
    Unlock,    // Unlock, the same
    GoSub,     // GoSub label: runs from the label (gosubBlock, gosubIndex) up to Return
    Return,
    Dialog,  // Begin Dialog ... End Dialog: declares the dialog record type `label`
    Rename,  // Name value As to
    OnGoTo,  // On value GoTo labels
    OnGoSub, // On value GoSub labels (gosubTargets)
    OnErrorGoToMinusOne,
    LSet, // LSet target = value
    RSet, // RSet target = value
    Nothing
};

enum class ExitKind { For, Do, Sub, Function, Property };

struct CaseTest {
    enum Kind { Value, Range, Is } kind = Value;
    vb::BinaryOperator op = vb::BinaryOperator::Equal;
    ExprPtr a, b;
};

struct Stmt {
    StmtKind kind = StmtKind::Nothing;
    int line = 0;
    int endLine = 0; // loops: the line of their Next, Loop or Wend
    ExprPtr target, value, to, step;
    std::vector<std::pair<ExprPtr, Block>> branches; // If/ElseIf conditions and blocks
    std::vector<std::pair<std::vector<CaseTest>, Block>> cases;
    Block body, elseBody;
    bool hasElse = false;
    bool testFirst = true, until = false; // Do loops
    ExitKind exitKind = ExitKind::For;
    std::string label;
    std::vector<Declaration> declarations;
    bool preserve = false;
    std::vector<std::pair<ExprPtr, char>> printItems; // the separator after each item
    bool appendInPlace = false;     // s = s & x & y on a variable: appended without a copy
    std::vector<Expr*> appendParts; // x, y (owned by value)
    bool numeric = false;           // the value is arithmetic on variables and literals only
    FileMode fileMode = FileMode::Input;
    bool readOnly = false; // Open ... Access Read
    const Block* gosubBlock = nullptr;
    std::size_t gosubIndex = 0;
    std::vector<std::string> labels;                                // On n GoTo/GoSub
    std::vector<std::pair<const Block*, std::size_t>> gosubTargets; // On n GoSub
    std::vector<DialogItem> dialogItems; // Begin Dialog: the header, then one per control
    int slot = -1;                       // Begin Dialog: the hidden local of its template
};
using StmtPtr = std::unique_ptr<Stmt>;

enum class ProcedureKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Parameter {
    std::string name;
    bool byRef = true;
    bool optional = false;
    bool paramArray = false;
    bool isArray = false;
    vb::VarType type = vb::VarType::Variant;
    std::string typeName;
    ExprPtr defaultValue;
};

// What a slot of a frame or of the module holds.
struct VariableInfo {
    std::string name; // lower case
    vb::VarType type = vb::VarType::Variant;
    std::string typeName;
    bool isArray = false;
    bool fixed = false;      // an array declared with bounds: ReDim refuses it, Erase clears it
    int32_t fixedLength = 0; // String * n: every value is padded or cut to n bytes
    int dialogTemplate = -1; // a record of a Begin Dialog: the local holding its template
};

struct Procedure {
    std::string name;
    ProcedureKind kind = ProcedureKind::Sub;
    bool isPublic = true;
    int line = 0;
    std::vector<Parameter> parameters;
    vb::VarType returnType = vb::VarType::Variant;
    std::string returnTypeName;
    Block body;
    // Slots: the parameters first, then the result of a function or property get,
    // then every other local.
    std::vector<VariableInfo> locals;
    int resultSlot = -1;
    std::string declaration; // the header line as written, for FindProc
    // Declare ... Lib: a function of a native library, called with the
    // parameters' C types.
    std::string library;
    std::string alias; // the library's name of it; empty: the procedure's name
};

struct TypeField {
    std::string name;
    vb::VarType type = vb::VarType::Variant;
    std::string typeName;
    bool isArray = false;
    std::vector<std::pair<ExprPtr, ExprPtr>> bounds;
    ExprPtr lengthExpression; // String * n
    int32_t fixedLength = 0;
};

struct UserType {
    std::string name;
    int line = 0;
    std::vector<TypeField> fields;
};

// DefInt A-Z and its kin: the type of a name declared without As, by its
// first letter (Empty: none given, a Variant).
struct DefaultTypes {
    std::array<vb::VarType, 26> byLetter{};
    vb::VarType of(std::string_view name) const {
        char c = name.empty() ? 0 : char(std::tolower(static_cast<unsigned char>(name[0])));
        if (c < 'a' || c > 'z' || byLetter[std::size_t(c - 'a')] == vb::VarType::Empty)
            return vb::VarType::Variant;
        return byLetter[std::size_t(c - 'a')];
    }
};

struct Module {
    std::string name;
    DefaultTypes defaultTypes;
    bool isClass = false; // a class module: Me names the running instance
    bool optionExplicit = false;
    bool textCompare = false;
    int optionBase = 0; // the lower bound of Array() and of "Dim a(3)"
    std::vector<Declaration> variables;
    std::vector<VariableInfo> variableInfo;
    std::vector<Declaration> constants; // in source order (Enum members included)
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::map<std::string, UserType> types; // by lower-case name
    std::string defaultMember;             // a class module's: Attribute X.VB_UserMemId = 0
    std::string attributeName;             // Attribute VB_Name = "..."
};

} // namespace basic
