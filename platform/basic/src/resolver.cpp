/*
 * Walks a parsed module before it runs and writes into each name node what the name stands for: a
 * variable slot, a constant's value, a procedure, a built-in or something of the host's.
 * Resolver::run fills the module's tables first and then takes the procedures one by one, since a
 * body may use whatever the module declares. The tables for locals, labels, statics and dialog
 * types are emptied at the start of each procedure. On the way the expressions are marked for
 * faster execution, such as text appended in place. Names the module does not know go to
 * resolveOuterName, and a name or label that cannot be bound ends the walk with a CompileError.
 */
#include "resolver.h"

#include <cmath>
#include <functional>
#include <new>
#include <set>

#include "basic/errors.h"
#include "builtins.h"
#include "vbrt/conversions.h"

namespace basic {

namespace {

using automation::foldCase;

// Good for one run() only, because the module tables are filled and never emptied. The module, the
// globals and the evaluator are held by reference and have to outlive it.
class Resolver {
  public:
    Resolver(Module& m, const std::vector<GlobalObject>& globals,
             const std::function<vb::Variant(Expr&)>& evaluate)
        : m_(m), globals_(globals), evaluate_(evaluate) {}

    // The order of the loops matters: resolveName finds only what an earlier step has put into the
    // tables. Until the last loop current_ is null, so an unknown name is an error here and never
    // becomes a new local.
    void run() {
        for (auto& [key, type] : m_.types) {
            checkNotWithinItself(type);
            for (TypeField& f : type.fields)
                if (f.lengthExpression)
                    f.fixedLength = fixedLengthOf(*f.lengthExpression, type.line);
        }
        // Property procedures can share one name. A Property Get or a Function replaces an earlier
        // entry, and a Let or Set never replaces one, so with both a Let and a Get for Size the
        // name leads to the Get in whichever order they are written.
        for (auto& p : m_.procedures) {
            std::string key = foldCase(p->name);
            if (!procedures_.count(key) || p->kind == ProcedureKind::PropertyGet ||
                p->kind == ProcedureKind::Function)
                procedures_[key] = p.get();
        }
        for (auto& d : m_.variables) {
            std::string key = foldCase(d.name);
            if (moduleSlots_.count(key))
                throw duplicateDeclaration(d.line);
            // The slot is the index the push_back below will fill: with 3 variables already there,
            // this one gets slot 3. Nothing may be added to variableInfo between the two lines.
            d.slot = int(m_.variableInfo.size());
            moduleSlots_[key] = d.slot;
            m_.variableInfo.push_back(infoOf(d));
            resolveBounds(d);
        }
        // Constants are worked out in the order they are declared, and each is stored only after
        // its value is known, so one can use those above it but not itself or those below.
        for (auto& c : m_.constants)
            moduleConstants_[foldCase(c.name)] = constantValue(c);
        for (auto& p : m_.procedures)
            procedure(*p);
    }

  private:
    // Constants are worked out at load, and their texts kept with the module:
    // 1 MiB for one and 16 MiB in all are far beyond any real script's, and
    // keep a page of constants that double a text from taking gigabytes (or
    // seconds) at load.
    static constexpr std::size_t kMostConstantText = std::size_t(1) << 20;
    // Counted over the whole module, the constants inside procedures included. The test is "more
    // than", so 16 texts of exactly 1 MiB still pass and one further character does not.
    static constexpr std::size_t kMostConstantTexts = std::size_t(16) << 20;
    // Binds the names in the expression before evaluating it, since the evaluator works on bound
    // nodes. A constant declared as Variant or Object keeps the type its expression gave; one with
    // another declared type is converted to that, and it is the converted text that is counted.
    vb::Variant constantValue(Declaration& d) {
        resolveExpr(*d.value);
        vb::TextBound bound(kMostConstantText);
        vb::Variant v = evaluate_(*d.value);
        if (d.type != vb::VarType::Variant && d.type != vb::VarType::Object)
            v = vb::convertTo(v, d.type);
        if (v.isString()) {
            constantText_ += v.get<std::string>().size();
            if (constantText_ > kMostConstantTexts)
                throw std::bad_alloc();
        }
        return v;
    }

    // A value of a type that holds a value of itself (directly, through other
    // types or through a fixed-size array) could never be made.
    void checkNotWithinItself(const UserType& type) {
        // The starting type is in the set from the outset, so the comparison with it has to come
        // before the insert, which would otherwise pass over it in silence.
        std::set<const UserType*> seen{&type};
        std::function<void(const UserType&)> walk = [&](const UserType& t) {
            for (const TypeField& f : t.fields) {
                auto it = m_.types.find(foldCase(f.typeName));
                // A dynamic array field is skipped because it starts with no elements, so a type
                // may hold a dynamic array of itself.
                if (f.typeName.empty() || it == m_.types.end() || (f.isArray && f.bounds.empty()))
                    continue;
                // Only a way back to the starting type is reported. If A holds B, and B and C hold
                // each other, the walk from A ends quietly because B and C are each entered once;
                // the walk that starts from B then finds the circle.
                if (&it->second == &type)
                    throw CompileError(type.line, "A Type cannot contain itself: " + type.name);
                if (seen.insert(&it->second).second) // each type is walked once
                    walk(it->second);
            }
        };
        walk(type);
    }

    // Used alike for module variables, statics and locals. An array declared with bounds, as in
    // Dim a(5), is marked fixed; Dim a() has none and is not.
    VariableInfo infoOf(const Declaration& d) {
        VariableInfo info;
        info.name = foldCase(d.name);
        info.type = d.type;
        info.typeName = d.typeName;
        info.isArray = d.isArray;
        info.fixed = d.isArray && !d.bounds.empty();
        if (d.lengthExpression)
            info.fixedLength = fixedLengthOf(*d.lengthExpression, d.line);
        if (current_ && !d.typeName.empty())
            if (auto it = dialogTypes_.find(d.typeName); it != dialogTypes_.end())
                info.dialogTemplate = it->second;
        return info;
    }
    // String * n: n a constant from 1 to 65526, as the language allows.
    int32_t fixedLengthOf(Expr& e, int line) {
        // A value that is not a number counts as 0 and so fails the range test. 65526 passes,
        // while 2.5 is refused because its floor is 2. The tests come before the cast, so the
        // result fits an int32_t.
        resolveExpr(e);
        vb::Variant v = evaluate_(e);
        double n = v.isNumber() ? vb::CDbl(v) : 0;
        if (n < 1 || n > 65526 || n != std::floor(n))
            throw CompileError(line, "Bad fixed-length string length");
        return int32_t(n);
    }
    // Only binds the names in the bounds; their values are not worked out here. The lower bound is
    // null when the declaration gives just an upper one, but the upper one has to be there.
    void resolveBounds(Declaration& d) {
        for (auto& [lo, hi] : d.bounds) {
            if (lo)
                resolveExpr(*lo);
            resolveExpr(*hi);
        }
    }

    // Slots are given out in order: parameters, then the result, then locals as the walk meets
    // them. In Function F(a, b) without default values, a is 0, b is 1, the result is 2 and the
    // first local is 3.
    void procedure(Procedure& p) {
        current_ = &p;
        locals_.clear();
        localConstants_.clear();
        labels_.clear();
        labelBlocks_.clear();
        statics_.clear();
        dialogTypes_.clear();
        declared_.clear();
        for (auto& param : p.parameters) {
            if (!declared_.insert(foldCase(param.name)).second)
                throw duplicateDeclaration(p.line);
            VariableInfo info{foldCase(param.name), param.type, param.typeName,
                              param.isArray || param.paramArray};
            locals_[info.name] = int(p.locals.size());
            p.locals.push_back(info);
            if (param.defaultValue)
                resolveExpr(*param.defaultValue);
        }
        // The result is an ordinary local under the function's own name, so assigning to that name
        // sets it. Putting the name into declared_ makes a Dim of the same name in the body a
        // duplicate.
        if (p.kind == ProcedureKind::Function || p.kind == ProcedureKind::PropertyGet) {
            p.resultSlot = int(p.locals.size());
            VariableInfo info{foldCase(p.name), p.returnType, p.returnTypeName, false};
            // A function declared As SomeType() returns an array.
            p.locals.push_back(info);
            locals_[info.name] = p.resultSlot;
            declared_.insert(info.name);
        }
        // Labels are gathered from the whole body before any statement is bound, because a GoTo or
        // GoSub may name a label further down.
        collectLabels(p.body);
        block(p.body);
        current_ = nullptr;
    }

    // Goes into every nested block, so a label inside a loop or a branch is found too. Lookups
    // fold the label, so the names in Block::labels have to be folded already. The addresses of
    // the blocks are kept in GoSub statements, so blocks must not move once this has run. If a
    // name occurs twice, the first place met is kept.
    void collectLabels(const Block& b) {
        for (auto& [name, at] : b.labels) {
            labels_.insert(name);
            labelBlocks_.emplace(name, std::make_pair(&b, at));
        }
        for (auto& s : b.statements) {
            collectLabels(s->body);
            collectLabels(s->elseBody);
            for (auto& [c, blk] : s->branches)
                collectLabels(blk);
            for (auto& [t, blk] : s->cases)
                collectLabels(blk);
        }
    }

    // One name has one slot in a procedure. A name that already has a slot gets it back, and its
    // VariableInfo stays as it was first made.
    int declareLocal(Declaration& d) {
        std::string key = foldCase(d.name);
        auto it = locals_.find(key);
        if (it != locals_.end())
            return it->second;
        int slot = int(current_->locals.size());
        current_->locals.push_back(infoOf(d));
        locals_[key] = slot;
        return slot;
    }

    void block(Block& b) {
        for (auto& s : b.statements)
            statement(*s);
    }

    // The lookup ignores case, while the message shows the label as the script wrote it. Once this
    // has passed, labelBlocks_.at cannot fail, since collectLabels fills both tables together.
    void checkLabel(const std::string& label, int line) {
        if (!labels_.count(foldCase(label)))
            throw CompileError(line, "Label not defined: " + label);
    }

    // Kinds that need their own handling return from the switch. The others fall through to the
    // walk below it, which binds whichever child expressions and blocks the statement has.
    void statement(Stmt& s) {
        switch (s.kind) {
        case StmtKind::Dim:
            for (auto& d : s.declarations) {
                // One name is declared once in a procedure (its parameters
                // and the function's own name included).
                if (!declared_.insert(foldCase(d.name)).second)
                    throw duplicateDeclaration(d.line);
                if (d.isStatic) {
                    // A hidden module variable, private to this procedure.
                    std::string key = foldCase(d.name);
                    if (!statics_.count(key)) {
                        statics_[key] = int(m_.variableInfo.size());
                        VariableInfo info = infoOf(d);
                        // The name holds the procedure's name, so Static n in Sub Count becomes
                        // "count.n". It is not entered in moduleSlots_, so no other procedure can
                        // reach the variable by name.
                        info.name = foldCase(current_->name) + "." + key;
                        m_.variableInfo.push_back(info);
                    }
                    d.slot = statics_[key];
                    // Tells that the slot is an index into the module's variables and not into the
                    // procedure's locals.
                    d.module = true;
                    resolveBounds(d);
                    continue;
                }
                d.slot = declareLocal(d);
                resolveBounds(d);
            }
            return;
        // ReDim uses the variable the name already has, looking among statics, then locals, then
        // module variables, and only then makes a new local array.
        case StmtKind::ReDim:
            for (auto& d : s.declarations) {
                std::string key = foldCase(d.name);
                if (statics_.count(key)) {
                    d.slot = statics_[key];
                    d.module = true;
                } else if (locals_.count(key)) {
                    d.slot = locals_[key];
                } else if (moduleSlots_.count(key)) {
                    d.slot = moduleSlots_[key];
                    d.module = true;
                } else {
                    d.isArray = true;
                    d.slot = declareLocal(d);
                    // infoOf takes an array with bounds for a fixed one, and a ReDim has bounds,
                    // so the mark is taken back to let the array be resized later.
                    current_->locals[std::size_t(d.slot)].fixed = false;
                }
                resolveBounds(d);
            }
            return;
        // Bound as the walk reaches it, so the constant is known to the statements after it and
        // not to those before.
        case StmtKind::Const:
            for (auto& d : s.declarations)
                localConstants_[foldCase(d.name)] = constantValue(d);
            return;
        case StmtKind::GoTo:
        case StmtKind::OnErrorGoTo:
            checkLabel(s.label, s.line);
            return;
        case StmtKind::OnGoTo:
        case StmtKind::OnGoSub:
            resolveExpr(*s.value);
            // The targets are added in the order of the labels, so the same index picks a label
            // and its target.
            for (const std::string& label : s.labels) {
                checkLabel(label, s.line);
                if (s.kind == StmtKind::OnGoSub)
                    s.gosubTargets.push_back(labelBlocks_.at(foldCase(label)));
            }
            return;
        // The block and the position in it are stored in the statement, so running the GoSub needs
        // no search for the label.
        case StmtKind::GoSub: {
            checkLabel(s.label, s.line);
            auto [block, at] = labelBlocks_.at(foldCase(s.label));
            s.gosubBlock = block;
            s.gosubIndex = at;
            return;
        }
        case StmtKind::Dialog: {
            for (auto& item : s.dialogItems)
                for (auto& a : item.args)
                    resolveExpr(*a);
            // The template lives in a hidden local; records declared As
            // the dialog's type after it are made from it.
            Declaration hidden;
            // Begin Dialog Setup gets the local "#dialog.setup"; the # keeps it apart from the
            // names a script can declare.
            hidden.name = "#dialog." + foldCase(s.label);
            s.slot = declareLocal(hidden);
            dialogTypes_[foldCase(s.label)] = s.slot;
            return;
        }
        case StmtKind::Erase:
            for (auto& [e, sep] : s.printItems)
                resolveExpr(*e);
            return;
        // Both sides have to be bound before the two tests below, which read nameKind and index
        // from the nodes.
        case StmtKind::Assign:
            resolveExpr(*s.target);
            resolveExpr(*s.value);
            markAppend(s);
            s.numeric = arithmeticOnly(*s.value);
            return;
        default:
            break;
        }
        // In a Call statement the target counts as the thing called, so an unknown bare name is
        // reported as a missing Sub or Function and does not become a new variable.
        if (s.target)
            resolveExpr(*s.target, s.kind == StmtKind::Call);
        if (s.value)
            resolveExpr(*s.value);
        if (s.to)
            resolveExpr(*s.to);
        if (s.step)
            resolveExpr(*s.step);
        for (auto& [c, b] : s.branches) {
            resolveExpr(*c);
            block(b);
        }
        // Only some tests have a second operand, so b may be null while a may not.
        for (auto& [tests, b] : s.cases) {
            for (auto& t : tests) {
                resolveExpr(*t.a);
                if (t.b)
                    resolveExpr(*t.b);
            }
            block(b);
        }
        // An item can be a separator alone, with no expression.
        for (auto& [e, sep] : s.printItems)
            if (e)
                resolveExpr(*e);
        block(s.body);
        block(s.elseBody);
    }

    // s = s & a & b ...: appended in place when nothing on the right can run
    // script code that would see s half-built.
    void markAppend(Stmt& s) {
        // s & a & b is parsed as (s & a) & b, so the loop takes b, then a, and stops at s; the
        // parts are then stored in reverse, as a, b. In s = (s & a) & b the parentheses stop the
        // loop at a node that is not a name, and the assignment stays a general one.
        Expr& target = *s.target;
        if (target.kind != ExprKind::Name ||
            (target.nameKind != NameKind::Local && target.nameKind != NameKind::Module))
            return;
        std::vector<Expr*> tail;
        Expr* e = s.value.get();
        while (e->kind == ExprKind::Binary && e->op == vb::BinaryOperator::Concatenate &&
               !e->parenthesized) {
            tail.push_back(e->right.get());
            e = e->object.get();
        }
        // The kind has to match as well as the index, because local 2 and module variable 2 are
        // different variables.
        if (tail.empty() || e->kind != ExprKind::Name || e->nameKind != target.nameKind ||
            e->index != target.index)
            return;
        const VariableInfo& info = target.nameKind == NameKind::Local
                                       ? current_->locals[std::size_t(target.index)]
                                       : m_.variableInfo[std::size_t(target.index)];
        if (info.fixedLength)
            return; // its length stays; the general assignment cuts the text
        for (Expr* t : tail)
            if (!sideEffectFree(*t))
                return;
        s.appendInPlace = true;
        s.appendParts.assign(tail.rbegin(), tail.rend());
    }

    // Looks at the shape of the expression, not at its values: a + b * 2 passes and a + Len(b)
    // does not. A text literal or a Variant name passes too, so true does not promise a number.
    static bool arithmeticOnly(const Expr& e) {
        switch (e.kind) {
        case ExprKind::Literal:
            return true;
        case ExprKind::Name:
            return e.nameKind == NameKind::Local || e.nameKind == NameKind::Module ||
                   e.nameKind == NameKind::Constant;
        case ExprKind::Negate:
            return arithmeticOnly(*e.object);
        case ExprKind::Binary:
            switch (e.op) {
            case vb::BinaryOperator::Add:
            case vb::BinaryOperator::Subtract:
            case vb::BinaryOperator::Multiply:
            case vb::BinaryOperator::Divide:
            case vb::BinaryOperator::IntegerDivide:
            case vb::BinaryOperator::Modulo:
                return arithmeticOnly(*e.object) && arithmeticOnly(*e.right);
            default:
                return false;
            }
        default:
            return false;
        }
    }

    // Names bound to a procedure, a host object or a member of one are refused, because reading
    // them may run other code. Any kind not listed is refused as well, so a new ExprKind is kept
    // out until it is added here.
    static bool sideEffectFree(const Expr& e) {
        switch (e.kind) {
        case ExprKind::Literal:
        case ExprKind::Missing:
            return true;
        case ExprKind::Name:
            return e.nameKind == NameKind::Local || e.nameKind == NameKind::Module ||
                   e.nameKind == NameKind::Constant ||
                   (e.nameKind == NameKind::Builtin && e.builtin->minArguments == 0);
        // A call passes when it is on a built-in or indexes a variable, as in a(i), and all its
        // arguments pass. In a(1)(2) the object is itself a call, so it is refused.
        case ExprKind::Call:
            if (e.object->kind != ExprKind::Name ||
                (e.object->nameKind != NameKind::Builtin && e.object->nameKind != NameKind::Local &&
                 e.object->nameKind != NameKind::Module))
                return false;
            for (auto& a : e.args)
                if (!sideEffectFree(*a))
                    return false;
            return true;
        case ExprKind::Negate:
        case ExprKind::Not:
            return sideEffectFree(*e.object);
        case ExprKind::Binary:
        case ExprKind::Like:
            return sideEffectFree(*e.object) && sideEffectFree(*e.right);
        default:
            return false;
        }
    }

    void resolveExpr(Expr& e, bool callee = false) {
        switch (e.kind) {
        case ExprKind::Name:
            resolveName(e, callee);
            return;
        // Only the object is bound; the member's name stays as it is in the node. The object can
        // be null when a member is written without one.
        case ExprKind::Member:
            if (e.object)
                resolveExpr(*e.object);
            return;
        case ExprKind::Call:
            // Only the name before the parentheses is marked as called. The arguments are bound as
            // plain names, so an unknown one can still become a variable.
            resolveExpr(*e.object, true);
            for (auto& a : e.args)
                resolveExpr(*a);
            return;
        default:
            if (e.object)
                resolveExpr(*e.object);
            if (e.right)
                resolveExpr(*e.right);
            // The operands are bound first because wholeTypeOf reads the wholeType of a nested
            // operation. An Integer with a Long gives Long, two Integers give Integer, and a
            // Variant on either side leaves the field untouched.
            if (e.kind == ExprKind::Binary &&
                (e.op == vb::BinaryOperator::Add || e.op == vb::BinaryOperator::Subtract ||
                 e.op == vb::BinaryOperator::Multiply)) {
                vb::VarType a = wholeTypeOf(*e.object), b = wholeTypeOf(*e.right);
                if (a != vb::VarType::Empty && b != vb::VarType::Empty)
                    e.wholeType = a == vb::VarType::Long || b == vb::VarType::Long
                                      ? vb::VarType::Long
                                      : vb::VarType::Integer;
            }
            return;
        }
    }

    // Integer or Long when the expression has that type whatever it holds;
    // Empty for a Variant and everything else.
    vb::VarType wholeTypeOf(const Expr& e) const {
        auto whole = [](vb::VarType t) {
            return t == vb::VarType::Integer || t == vb::VarType::Long ? t : vb::VarType::Empty;
        };
        // For an array or a variable with a named type, the declared type does not describe a
        // plain whole number, so the answer is Empty.
        auto declared = [&](const VariableInfo& info) {
            return info.isArray || !info.typeName.empty() ? vb::VarType::Empty : whole(info.type);
        };
        switch (e.kind) {
        case ExprKind::Literal:
            return whole(e.value.type());
        case ExprKind::Name:
            if (e.nameKind == NameKind::Constant)
                return whole(e.value.type());
            if (e.nameKind == NameKind::Local && current_)
                return declared(current_->locals[std::size_t(e.index)]);
            if (e.nameKind == NameKind::Module)
                return declared(m_.variableInfo[std::size_t(e.index)]);
            return vb::VarType::Empty;
        case ExprKind::Negate:
            return wholeTypeOf(*e.object);
        case ExprKind::Binary:
            return e.wholeType;
        default:
            return vb::VarType::Empty;
        }
    }

    // The first table that has the name wins: statics, locals and constants of the procedure, then
    // the module's variables, constants and procedures, then Me and the outer names. A module's
    // own Sub thus hides a built-in of the same name.
    void resolveName(Expr& e, bool callee) {
        std::string key = foldCase(e.name);
        if (current_) {
            if (auto st = statics_.find(key); st != statics_.end()) {
                e.nameKind = NameKind::Module;
                e.index = st->second;
                return;
            }
            auto it = locals_.find(key);
            // Inside a function its own name is the result, unless called with arguments.
            if (it != locals_.end() && !(callee && it->second == current_->resultSlot &&
                                         !current_->locals[std::size_t(it->second)].isArray)) {
                e.nameKind = NameKind::Local;
                e.index = it->second;
                return;
            }
            auto c = localConstants_.find(key);
            if (c != localConstants_.end()) {
                e.nameKind = NameKind::Constant;
                e.value = c->second;
                return;
            }
        }
        if (auto it = moduleSlots_.find(key); it != moduleSlots_.end()) {
            e.nameKind = NameKind::Module;
            e.index = it->second;
            return;
        }
        if (auto it = moduleConstants_.find(key); it != moduleConstants_.end()) {
            e.nameKind = NameKind::Constant;
            e.value = it->second;
            return;
        }
        if (auto it = procedures_.find(key); it != procedures_.end()) {
            e.nameKind = NameKind::Procedure;
            e.procedure = it->second;
            return;
        }
        if (key == "me" && m_.isClass) {
            e.nameKind = NameKind::Me;
            return;
        }
        if (resolveOuterName(e, key, globals_))
            return;
        // Outside a procedure there is no place for a new local, so an unknown name is an error
        // even without Option Explicit.
        if (!current_)
            throw CompileError(e.line, "Variable not defined: " + e.name);
        if (callee && !locals_.count(key))
            throw CompileError(e.line, "Sub or Function not defined: " + e.name);
        if (m_.optionExplicit)
            throw CompileError(e.line, "Variable not defined: " + e.name);
        // The first use of an undeclared name makes a local, typed by the module's default types.
        // It goes into locals_ but not into declared_, so a later Dim of the name is no duplicate
        // and gets the same slot.
        Declaration d;
        d.name = e.name;
        d.type = m_.defaultTypes.of(e.name);
        e.nameKind = NameKind::Local;
        e.index = declareLocal(d);
    }

    Module& m_;
    const std::vector<GlobalObject>& globals_;
    const std::function<vb::Variant(Expr&)>& evaluate_;
    // Folded names to procedures; the module owns them, and bound nodes keep the same pointers.
    std::map<std::string, Procedure*> procedures_;
    std::map<std::string, int> moduleSlots_;
    std::map<std::string, vb::Variant> moduleConstants_;
    std::size_t constantText_ = 0;
    // Null except while procedure() runs; the lookups use it to tell whether locals exist.
    Procedure* current_ = nullptr;
    std::map<std::string, int> locals_;
    std::map<std::string, vb::Variant> localConstants_;
    std::map<std::string, int> statics_; // Static locals -> module slots
    // Narrower than locals_, which also holds names made by first use and the hidden dialog
    // locals.
    std::set<std::string> declared_;     // the names the procedure declares
    std::set<std::string> labels_;
    std::map<std::string, std::pair<const Block*, std::size_t>> labelBlocks_;
    std::map<std::string, int> dialogTypes_; // Begin Dialog type -> its template's local
};

} // namespace

// The key is compared exactly with "err", so it has to be folded. On success the node is filled
// in; on false it is left as it was. Named globals come before built-ins, so the host can replace
// a built-in by giving an object its name.
bool resolveOuterName(Expr& e, const std::string& key, const std::vector<GlobalObject>& globals) {
    if (key == "err") {
        e.nameKind = NameKind::ErrObject;
        return true;
    }
    for (std::size_t i = 0; i < globals.size(); ++i) {
        if (!globals[i].name.empty() && automation::sameName(globals[i].name, key)) {
            e.nameKind = NameKind::Global;
            // The node keeps a position in the list, so the globals must stay in the same order
            // for as long as the bound module is used.
            e.index = int(i);
            return true;
        }
    }
    if (const Builtin* b = findBuiltin(key)) {
        e.nameKind = NameKind::Builtin;
        e.builtin = b;
        return true;
    }
    if (auto v = builtinConstant(key)) {
        e.nameKind = NameKind::Constant;
        e.value = *v;
        return true;
    }
    if (auto v = automation::typeLibrary().constant(key)) {
        e.nameKind = NameKind::Constant;
        e.value = vb::Variant(*v);
        return true;
    }
    // Members of unnamed globals are tried last, so a built-in or a constant of the same name
    // wins. Entries without an object, or whose class the type library does not know, are passed
    // over, and among several objects the first that has the member is taken.
    for (std::size_t i = 0; i < globals.size(); ++i) {
        if (!globals[i].name.empty() || !globals[i].object.isObject() ||
            !globals[i].object.object())
            continue;
        const auto* info =
            automation::typeLibrary().findClass(globals[i].object.object()->className());
        if (info && info->find(key)) {
            e.nameKind = NameKind::GlobalMember;
            e.index = int(i);
            return true;
        }
    }
    return false;
}

void resolveModule(Module& module, const std::vector<GlobalObject>& globals,
                   const std::function<vb::Variant(Expr&)>& evaluateConstant) {
    Resolver(module, globals, evaluateConstant).run();
}

} // namespace basic
