#include "interpreter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "automation/collection.h"
#include "automation/record.h"
#include "basic/errors.h"
#include "builtins.h"
#include "characters.h"
#include "like.h"
#include "record_io.h"
#include "stack_guard.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/conversions.h"
#include "vbrt/number_format.h"

namespace basic {

using automation::InvokeKind;
using automation::typeLibrary;
using vb::Variant;

namespace {

constexpr int maxCallDepth = 10000;

// Where each argument of a call goes: element k of the result is the index of
// the argument that parameter k takes, -1 where none is given. Arguments by
// position keep their place; one given by name (name:=value) goes to the
// parameter of that name, whatever its place in the call. A name no parameter
// has is error 448; a parameter given twice is a wrong argument list.
std::vector<int> argumentPlaces(const std::vector<std::string>& argNames, std::size_t given,
                                const std::vector<std::string_view>& parameters) {
    std::vector<int> places;
    for (std::size_t i = 0; i < given; ++i) {
        std::size_t at = i;
        if (i < argNames.size() && !argNames[i].empty()) {
            auto named =
                std::find_if(parameters.begin(), parameters.end(), [&](std::string_view p) {
                    return automation::sameName(p, argNames[i]);
                });
            if (named == parameters.end())
                raiseError(errNamedArgumentNotFound);
            at = std::size_t(named - parameters.begin());
        }
        if (at >= places.size())
            places.resize(at + 1, -1);
        if (places[at] >= 0)
            vb::raise(vb::errWrongArguments);
        places[at] = int(i);
    }
    return places;
}

struct FrameGuard {
    Frame*& current;
    Frame* saved;
    int& depth;
    FrameGuard(Frame*& c, Frame* next, int& d) : current(c), saved(c), depth(d) {
        current = next;
        ++depth;
    }
    ~FrameGuard() {
        current = saved;
        --depth;
    }
};

} // namespace

// ---- expressions

namespace {
// Constants are worked out when the module loads, outside any procedure: a
// local variable named in one has no frame to give its value.
Frame& requireFrame(Frame* frame) {
    if (!frame)
        raiseError(vb::errInvalidProcedureCall);
    return *frame;
}
} // namespace

Variant* Interpreter::variable(Expr& e) {
    if (e.kind != ExprKind::Name || e.parenthesized)
        return nullptr;
    if (e.nameKind == NameKind::Local)
        return requireFrame(frame_).slots[std::size_t(e.index)];
    if (e.nameKind == NameKind::Module)
        return &moduleVariables_[std::size_t(e.index)];
    return nullptr;
}

const VariableInfo* Interpreter::variableInfo(Expr& e) {
    if (e.nameKind == NameKind::Local)
        return &requireFrame(frame_).procedure->locals[std::size_t(e.index)];
    if (e.nameKind == NameKind::Module)
        return &module_.variableInfo[std::size_t(e.index)];
    return nullptr;
}

namespace {

// Integer and Long arithmetic keeps its type: a result past its range is an
// Overflow, where Variants widen.
Variant keepWholeType(const Expr& e, Variant result) {
    if (e.wholeType == vb::VarType::Empty)
        return result;
    bool fits =
        result.holds<int16_t>() || (e.wholeType == vb::VarType::Long && result.holds<int32_t>());
    if (!fits && !result.isNull())
        vb::raise(vb::errOverflow);
    return result;
}

} // namespace

Variant Interpreter::eval(Expr& e) {
    switch (e.kind) {
    case ExprKind::Literal:
        return e.value;
    case ExprKind::Name:
        return evalName(e);
    case ExprKind::Member:
        return evalMember(e);
    case ExprKind::Call:
        return evalCall(e, true);
    case ExprKind::Negate:
        return vb::negate(scalar(eval(*e.object)));
    case ExprKind::Not:
        return vb::logicalNot(scalar(eval(*e.object)));
    case ExprKind::Binary: {
        // Variables and literals are read in place, without a copy.
        Variant ta, tb;
        const Variant* pa = peek(*e.object);
        if (!pa || pa->isObject()) {
            ta = eval(*e.object);
            if (ta.isObject())
                ta = scalar(std::move(ta));
            pa = &ta;
        }
        const Variant* pb = peek(*e.right);
        if (!pb || pb->isObject()) {
            tb = eval(*e.right);
            if (tb.isObject())
                tb = scalar(std::move(tb));
            pb = &tb;
        }
        const Variant& a = *pa;
        const Variant& b = *pb;
        if (module_.textCompare && a.isString() && b.isString() &&
            e.op >= vb::BinaryOperator::Equal) {
            return Variant(comparisonHolds(e.op, compareValues(a, b, true)));
        }
        Variant fast;
        if (fastArithmetic(e.op, a, b, fast))
            return keepWholeType(e, std::move(fast));
        return keepWholeType(e, vb::binary(e.op, a, b));
    }
    case ExprKind::Like: {
        Variant a = scalar(eval(*e.object)), b = scalar(eval(*e.right));
        if (a.isNull() || b.isNull())
            return Variant(vb::Null{});
        return Variant(like(vb::CStr(a), vb::CStr(b), module_.textCompare));
    }
    case ExprKind::Is: {
        Variant a = eval(*e.object), b = eval(*e.right);
        if (!a.isObject() || !b.isObject())
            vb::raise(vb::errTypeMismatch);
        return Variant(a.object() == b.object());
    }
    case ExprKind::TypeOf: {
        // True when the object is of the class named (any object for
        // "Object"); Nothing is of no class.
        Variant a = eval(*e.object);
        if (!a.isObject())
            vb::raise(vb::errObjectRequired);
        vb::ObjectRef o = a.object();
        if (!o)
            return Variant(false);
        return Variant(automation::sameName(e.name, "object") ||
                       automation::sameName(o->className(), e.name));
    }
    case ExprKind::New: {
        auto it = module_.types.find(automation::foldCase(e.name));
        if (it != module_.types.end())
            return initialValue(VariableInfo{"", vb::VarType::Object, it->first, false});
        return Variant(createObject(e.name));
    }
    case ExprKind::Missing:
        return Variant::missing();
    }
    return {};
}

const Variant* Interpreter::peek(Expr& e) {
    if (e.kind == ExprKind::Literal)
        return &e.value;
    if (e.kind != ExprKind::Name)
        return nullptr;
    switch (e.nameKind) {
    case NameKind::Local:
        return requireFrame(frame_).slots[std::size_t(e.index)];
    case NameKind::Module:
        return &moduleVariables_[std::size_t(e.index)];
    case NameKind::Constant:
        return &e.value;
    default:
        return nullptr;
    }
}

// An object in an operation stands for its default member's value.
Variant Interpreter::scalar(Variant v) {
    if (!v.isObject())
        return v;
    if (!v.object())
        raiseError(errObjectNotSet);
    return invokeMember(v, "", InvokeKind::PropertyGet, nullptr);
}

Variant Interpreter::evalName(Expr& e) {
    switch (e.nameKind) {
    case NameKind::Local:
        return *requireFrame(frame_).slots[std::size_t(e.index)];
    case NameKind::Module:
        return moduleVariables_[std::size_t(e.index)];
    case NameKind::Constant:
        return e.value;
    case NameKind::Procedure:
        return callProcedure(*e.procedure, nullptr, {});
    case NameKind::Builtin:
        return callBuiltin(*e.builtin, nullptr);
    case NameKind::Global:
        return globals_[std::size_t(e.index)].object;
    case NameKind::GlobalMember:
        return invokeMember(globals_[std::size_t(e.index)].object, e.name, InvokeKind::PropertyGet,
                            nullptr);
    case NameKind::ErrObject:
        return Variant(vb::ObjectRef(err_));
    case NameKind::Me:
        return Variant(self_.lock());
    default:
        raiseError(errSubNotDefined);
    }
}

Variant Interpreter::memberObject(Expr& member) {
    if (member.object)
        return eval(*member.object);
    // Module-level code runs without a frame, so also without a With block.
    if (!frame_ || frame_->withObjects.empty())
        raiseError(errObjectNotSet);
    return frame_->withObjects.back();
}

Variant Interpreter::evalMember(Expr& e) {
    Variant object = memberObject(e);
    return invokeMember(object, e.name, InvokeKind::PropertyGet, nullptr);
}

// Arguments of a late-bound call: a variable passes itself, so a by-reference
// parameter's change reaches it; everything else passes a copy.
Variant Interpreter::invokeMember(const Variant& object, const std::string& name, InvokeKind kind,
                                  Expr* call, const Variant* value) {
    if (!object.isObject())
        vb::raise(vb::errObjectRequired);
    vb::ObjectRef o = object.object();
    if (!o)
        raiseError(errObjectNotSet);
    std::vector<Variant> args;
    std::vector<Variant*> targets;
    if (call) {
        args.reserve(call->args.size());
        for (auto& a : call->args) {
            args.push_back(eval(*a));
            targets.push_back(variable(*a));
        }
    }
    auto* script = dynamic_cast<ScriptObject*>(o.get());
    if (call && !call->argNames.empty()) {
        // The member's own parameter names, as its class declares them.
        std::vector<std::string> declared;
        if (script) {
            declared = script->parameterNames(name, kind);
        } else if (!dynamic_cast<automation::Record*>(o.get())) {
            const automation::ClassInfo* info = typeLibrary().findClass(o->className());
            const automation::Member* m =
                info ? info->find(name.empty() ? info->defaultMember : name) : nullptr;
            if (!m)
                vb::raise(vb::errNoSuchMember);
            for (const automation::Parameter& parameter : m->parameters)
                declared.push_back(parameter.name);
        }
        std::vector<int> places =
            argumentPlaces(call->argNames, args.size(),
                           std::vector<std::string_view>(declared.begin(), declared.end()));
        std::vector<Variant> placed(places.size(), Variant::missing());
        std::vector<Variant*> placedTargets(places.size(), nullptr);
        for (std::size_t k = 0; k < places.size(); ++k)
            if (places[k] >= 0) {
                placed[k] = std::move(args[std::size_t(places[k])]);
                placedTargets[k] = targets[std::size_t(places[k])];
            }
        args = std::move(placed);
        targets = std::move(placedTargets);
    }
    Variant result;
    if (script) {
        result = script->invoke(name, kind, args, value);
        for (std::size_t i = 0; i < targets.size(); ++i)
            if (targets[i] && script->passesByReference(name, i))
                *targets[i] = std::move(args[i]);
        return result;
    }
    return invokeHost(*o, name, kind, args, targets, value, 0);
}

namespace {

// The program's objects take and give text as files do (text_exchange.h);
// the run time's own Collection and records hold a script's values as they
// are.
bool takesProgramText(vb::Object& object) {
    return !dynamic_cast<automation::Collection*>(&object) &&
           !dynamic_cast<automation::Record*>(&object);
}

} // namespace

Variant Interpreter::invokeHost(vb::Object& object, const std::string& name, InvokeKind kind,
                                std::vector<Variant>& args, std::vector<Variant*>& targets,
                                const Variant* value, int depth) {
    const automation::ClassInfo* info = typeLibrary().findClass(object.className());
    const automation::Member* m =
        info ? info->find(name.empty() ? info->defaultMember : name) : nullptr;
    const bool programText = takesProgramText(object);
    if (m && m->parameters.empty() && !args.empty() &&
        (kind == InvokeKind::Method || kind == InvokeKind::PropertyGet)) {
        Variant returned = typeLibrary().invoke(object, name, kind, {}, nullptr);
        if (programText)
            returned = exchange::valueFromProgram(std::move(returned));
        return applyArguments(std::move(returned), args, targets, depth + 1);
    }
    // What was sent of each text, so that a by-reference text the object
    // left alone keeps the script's own characters.
    std::vector<Variant> sent(args.size());
    Variant assigned;
    if (programText) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            // A file or folder name (the type library marks which) keeps
            // its bytes, so a name the disk gave finds its file.
            const bool fileName = m && i < m->parameters.size() && m->parameters[i].fileName;
            args[i] = exchange::valueToProgram(std::move(args[i]), fileName);
            if (m && i < m->parameters.size() && m->parameters[i].byRef && args[i].isString())
                sent[i] = args[i];
        }
        if (value) {
            assigned = exchange::valueToProgram(*value, m && m->assignsFileName);
            value = &assigned;
        }
    }
    // A Collection's keys compare as = compares (a key read from a
    // Windows-1252 line finds the one typed); its items stay as they are.
    if (dynamic_cast<automation::Collection*>(&object))
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i].isString() && !(i == 0 && m && automation::sameName(m->name, "Add")))
                args[i] = Variant(exchange::shown(args[i].get<std::string>()));
    Variant result = typeLibrary().invoke(object, name, kind, args, value);
    if (programText)
        result = exchange::valueFromProgram(std::move(result));
    if (m)
        for (std::size_t i = 0; i < targets.size() && i < m->parameters.size(); ++i) {
            if (!m->parameters[i].byRef || !targets[i])
                continue;
            if (!programText) {
                *targets[i] = std::move(args[i]);
                continue;
            }
            const bool leftAlone = sent[i].isString() && args[i].isString() &&
                                   sent[i].get<std::string>() == args[i].get<std::string>();
            if (!leftAlone)
                *targets[i] = exchange::valueFromProgram(std::move(args[i]));
        }
    return result;
}

// As the dialect has it, arguments after a member that takes none belong to
// what it returned: `Application.ChannelsList(2)` is the list's Item(2), and
// a property that returns an array is indexed. A chain of default members
// is followed a few steps, never around a loop.
Variant Interpreter::applyArguments(Variant returned, std::vector<Variant>& args,
                                    std::vector<Variant*>& targets, int depth) {
    if (returned.isArray()) {
        std::vector<int32_t> at;
        for (const Variant& a : args)
            at.push_back(vb::CLng(a));
        return at.size() == 1 ? returned.array().get(at[0]) : returned.array().get(at);
    }
    if (!returned.isObject() || depth > 4)
        vb::raise(vb::errWrongArguments);
    vb::ObjectRef inner = returned.object();
    if (!inner)
        raiseError(errObjectNotSet);
    if (auto* script = dynamic_cast<ScriptObject*>(inner.get()))
        return script->invoke("", InvokeKind::PropertyGet, args, nullptr);
    return invokeHost(*inner, "", InvokeKind::PropertyGet, args, targets, nullptr, depth);
}

std::vector<int32_t> Interpreter::indices(Expr& call) {
    std::vector<int32_t> out;
    out.reserve(call.args.size());
    for (auto& a : call.args)
        out.push_back(vb::CLng(eval(*a)));
    return out;
}

Variant Interpreter::index(Variant& container, Expr& call, const std::string& memberName) {
    if (container.isArray()) {
        if (call.args.size() == 1) {
            int32_t at = vb::CLng(eval(*call.args[0]));
            return container.array().get(at);
        }
        auto at = indices(call);
        return container.array().get(at);
    }
    if (container.isObject())
        return invokeMember(container, memberName, InvokeKind::PropertyGet, &call);
    vb::raise(vb::errTypeMismatch);
}

Variant Interpreter::evalCall(Expr& e, bool wantValue) {
    Expr& callee = *e.object;
    if (callee.kind == ExprKind::Name) {
        switch (callee.nameKind) {
        case NameKind::Local:
        case NameKind::Module: {
            Variant* v = variable(callee);
            return index(*v, e);
        }
        case NameKind::Procedure:
            return callProcedure(*callee.procedure, &e, {});
        case NameKind::Builtin:
            return callBuiltin(*callee.builtin, &e, wantValue);
        case NameKind::Global:
            return invokeMember(globals_[std::size_t(callee.index)].object, "",
                                InvokeKind::PropertyGet, &e);
        case NameKind::GlobalMember:
            return invokeMember(globals_[std::size_t(callee.index)].object, callee.name,
                                InvokeKind::Method, &e);
        case NameKind::ErrObject:
            return invokeMember(Variant(vb::ObjectRef(err_)), "", InvokeKind::PropertyGet, &e);
        default:
            vb::raise(vb::errTypeMismatch);
        }
    }
    if (callee.kind == ExprKind::Member) {
        Variant object = memberObject(callee);
        if (object.isObject() && !dynamic_cast<ScriptObject*>(object.object().get())) {
            // A property that returns an array is read first, then indexed.
            return invokeMember(object, callee.name, InvokeKind::Method, &e);
        }
        if (auto udt = asUserType(object)) {
            // A field that holds an array is indexed in place, so an element
            // of a Type it holds is this value's own (b.p(2).x = 9.5 stays).
            Variant* field = udt->field(callee.name);
            if (field && field->isArray())
                return index(*field, e);
        }
        if (object.isObject())
            return invokeMember(object, callee.name, InvokeKind::Method, &e);
        vb::raise(vb::errObjectRequired);
    }
    Variant value = eval(callee);
    return index(value, e);
}

Variant Interpreter::callBuiltin(const Builtin& b, Expr* call, bool wantValue) {
    std::size_t n = call ? call->args.size() : 0;
    if (int(n) < b.minArguments || (b.maxArguments >= 0 && int(n) > b.maxArguments))
        vb::raise(vb::errWrongArguments);
    std::vector<Variant> temps;
    temps.reserve(n);
    std::vector<const Variant*> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        Expr& a = *call->args[i];
        if (a.kind == ExprKind::Missing)
            continue;
        if (Variant* v = variable(a)) {
            values[i] = v;
        } else {
            temps.push_back(eval(a));
            values[i] = &temps.back();
        }
    }
    return b.function(*this, BuiltinArguments{values, !wantValue, call});
}

Procedure* Interpreter::findProcedure(std::string_view name) const {
    for (auto& p : module_.procedures)
        if (automation::sameName(p->name, name) && p->kind != ProcedureKind::PropertyLet &&
            p->kind != ProcedureKind::PropertySet)
            return p.get();
    return nullptr;
}

// The field `member` names when its object is a value of a user-defined type
// and the field has the parameter's type: a ByRef argument that writes
// through. The frame keeps the value alive while the call runs.
Variant* Interpreter::fieldOfUserType(const Variant& object, Expr& member,
                                      const VariableInfo& param, Frame& frame) {
    auto udt = asUserType(object);
    const TypeField* info = nullptr;
    Variant* field = udt ? udt->field(member.name, &info) : nullptr;
    if (!field)
        return nullptr;
    // Only a field of the parameter's own type: a Variant parameter could
    // leave a text in a Double field, which its record could not hold.
    bool sameType = info->type == param.type && info->typeName == param.typeName &&
                    info->isArray == param.isArray && !info->fixedLength;
    if (!sameType)
        return nullptr;
    frame.heldValues.push_back(std::move(udt));
    return field;
}

Variant Interpreter::callProcedure(Procedure& p, Expr* call, std::span<Variant> host) {
    if (depth_ >= maxCallDepth || stackRemaining() < stackReserve)
        raiseError(errOutOfStackSpace);
    Frame frame;
    frame.procedure = &p;
    frame.own.resize(p.locals.size());
    frame.slots.resize(p.locals.size());
    for (std::size_t i = 0; i < p.locals.size(); ++i)
        frame.slots[i] = &frame.own[i];

    std::size_t given = call ? call->args.size() : host.size();
    std::vector<Expr*> args(given, nullptr);
    if (call) {
        for (std::size_t i = 0; i < given; ++i)
            args[i] = call->args[i].get();
        if (!call->argNames.empty()) {
            std::vector<std::string_view> names;
            for (const Parameter& parameter : p.parameters)
                names.push_back(parameter.name);
            std::vector<int> places = argumentPlaces(call->argNames, given, names);
            std::vector<Expr*> placed(places.size(), nullptr);
            for (std::size_t k = 0; k < places.size(); ++k)
                if (places[k] >= 0)
                    placed[k] = args[std::size_t(places[k])];
            args = std::move(placed);
            given = args.size();
        }
    }
    bool hasParamArray = !p.parameters.empty() && p.parameters.back().paramArray;
    if (given > p.parameters.size() && !hasParamArray)
        vb::raise(vb::errWrongArguments);

    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        const Parameter& param = p.parameters[i];
        const VariableInfo& info = p.locals[i];
        if (param.paramArray) {
            std::size_t count = given > i ? given - i : 0;
            vb::Array rest = vb::Array::vector(vb::VarType::Variant, 0, int32_t(count) - 1);
            for (std::size_t k = 0; k < count; ++k)
                rest.set(int32_t(k), call ? eval(*args[i + k]) : host[i + k]);
            frame.own[i] = Variant(std::move(rest));
            break;
        }
        bool present = i < given && (call ? args[i] && args[i]->kind != ExprKind::Missing
                                          : !host[i].isMissing());
        if (!present) {
            if (!param.optional)
                vb::raise(vb::errArgumentNotOptional);
            if (param.defaultValue)
                frame.own[i] = vb::convertTo(eval(*param.defaultValue),
                                             info.type == vb::VarType::Object ? vb::VarType::Variant
                                                                              : info.type);
            else if (info.type == vb::VarType::Variant && !info.isArray)
                frame.own[i] = Variant::missing();
            else
                frame.own[i] = initialValue(info);
            continue;
        }
        if (!call) {
            if (param.byRef && (info.type == vb::VarType::Variant || host[i].type() == info.type))
                frame.slots[i] = &host[i];
            else
                store(frame.own[i], &info, host[i], host[i].isObject());
            continue;
        }
        Expr& a = *args[i];
        Variant* target = param.byRef ? variable(a) : nullptr;
        if (target) {
            // By reference only to a variable of the parameter's type, as the
            // language requires; another type passes a converted copy.
            const VariableInfo* vi = variableInfo(a);
            bool sameType = info.type == vb::VarType::Variant || info.isArray ||
                            (vi && vi->type == info.type && vi->typeName == info.typeName);
            if (sameType) {
                frame.slots[i] = target;
                continue;
            }
        }
        Variant v;
        if (param.byRef && a.kind == ExprKind::Member && !a.parenthesized) {
            // The object is evaluated once: a call in it (UserForms.Add) runs once.
            Variant object = memberObject(a);
            if (Variant* field = fieldOfUserType(object, a, info, frame)) {
                frame.slots[i] = field;
                continue;
            }
            v = invokeMember(object, a.name, InvokeKind::PropertyGet, nullptr);
        } else {
            v = eval(a);
        }
        if (!param.byRef)
            v = copiedRecord(std::move(v));
        store(frame.own[i], &info, std::move(v), v.isObject());
    }
    for (std::size_t i = p.parameters.size(); i < p.locals.size(); ++i)
        frame.own[i] = initialValue(p.locals[i]);
    if (!p.library.empty())
        return callDeclared(p, frame);

    FrameGuard guard(frame_, &frame, depth_);
    Flow flow = execBlock(p.body);
    // A stop that came during the procedure's last statement (a sleep, a
    // box) ends it here, while its variables still hold their objects: they
    // go as the stop unwinds, so a channel file they write is dropped with
    // the run, not finished as if the procedure had ended.
    if (host_->stopRequested.load(std::memory_order_relaxed))
        stopScript();
    if (flow == Flow::End)
        throw ScriptEnded{};
    if (flow == Flow::GoTo)
        vb::raise(vb::errInvalidProcedureCall);
    if (flow == Flow::Resume || flow == Flow::ResumeNext)
        raiseError(errResumeWithoutError);
    if (frame.inHandler)
        err_->clear();
    if (p.resultSlot >= 0)
        return std::move(frame.own[std::size_t(p.resultSlot)]);
    return {};
}

Variant Interpreter::call(Procedure& procedure, std::span<Variant> arguments) {
    return callProcedure(procedure, nullptr, arguments);
}

// ---- assignment

void Interpreter::store(Variant& slot, const VariableInfo* info, Variant value, bool isSet) {
    if (isSet) {
        if (!value.isObject())
            vb::raise(vb::errObjectRequired);
        slot = std::move(value);
        return;
    }
    if (value.isObject()) {
        if (auto udt = asUserType(value)) {
            slot = Variant(udt->copy());
            return;
        }
        if (auto record = std::dynamic_pointer_cast<automation::Record>(value.object())) {
            // A record of the type library goes by value, as a Type of the
            // script does, into a variable of its type or a Variant.
            const bool fits =
                !info ||
                (!info->isArray &&
                 (info->typeName.empty()
                      ? info->type == vb::VarType::Variant || info->type == vb::VarType::Object
                      : automation::sameName(info->typeName, record->className())));
            if (!fits)
                vb::raise(vb::errTypeMismatch);
            slot = Variant(record->copy());
            return;
        }
        vb::ObjectRef o = value.object();
        if (!o)
            raiseError(errObjectNotSet);
        // Without Set an object gives its default member's value.
        value = invokeMember(value, "", InvokeKind::PropertyGet, nullptr);
    }
    if (!info || info->type == vb::VarType::Variant || info->isArray || value.isArray()) {
        if (info && info->isArray && !value.isArray())
            vb::raise(vb::errTypeMismatch);
        // An array of Types is copied with its values: c = a does not share them.
        slot = value.isArray() ? copiedRecord(std::move(value)) : std::move(value);
        return;
    }
    if (info->type == vb::VarType::Object) {
        // x = value on an object variable sets the object's default member.
        if (!slot.isObject() || !slot.object())
            raiseError(errObjectNotSet);
        invokeMember(slot, "", InvokeKind::PropertyLet, nullptr, &value);
        return;
    }
    if (value.type() == info->type)
        slot = std::move(value);
    else
        slot = vb::convertTo(value, info->type);
    if (info->fixedLength)
        fitFixedLength(slot.get<std::string>(), std::size_t(info->fixedLength));
}

// Mid(variable, start[, length]) = text: replaces characters of the variable
// in place; its length never changes.
void Interpreter::assignMid(Expr& target, Variant value) {
    if (target.args.size() < 2 || target.args.size() > 3)
        vb::raise(vb::errWrongArguments);
    Expr& variableExpr = *target.args[0];
    // A String variable is changed where it is: a loop of Mid statements over
    // a long text costs the same at its end as at its start.
    Variant* held = variable(variableExpr);
    if (held && !held->isString())
        held = nullptr;
    Variant current = held ? Variant() : scalar(eval(variableExpr));
    value = scalar(std::move(value));
    if ((!held && current.isNull()) || value.isNull())
        raiseError(errInvalidUseOfNull);
    int32_t start = vb::CLng(scalar(eval(*target.args[1])));
    std::optional<int32_t> most;
    if (target.args.size() == 3 && target.args[2]->kind != ExprKind::Missing)
        most = vb::CLng(scalar(eval(*target.args[2])));
    if (held && !held->isString()) // its arguments made it another value
        current = *std::exchange(held, nullptr);
    std::string copied = held ? std::string() : vb::CStr(current);
    characters::Positions text = held ? characters::Positions(held) : characters::Positions(copied);
    std::size_t length = text.count();
    if (start < 1 || std::size_t(start) > length)
        raiseError(vb::errInvalidProcedureCall);
    std::string replacement = vb::CStr(value);
    std::size_t count = characters::count(replacement);
    if (most) {
        if (*most < 0)
            raiseError(vb::errInvalidProcedureCall);
        count = std::min(count, std::size_t(*most));
    }
    count = std::min(count, length - std::size_t(start - 1));
    const std::size_t first = std::size_t(start - 1);
    const std::size_t from = text.offsetOf(first);
    const std::size_t replaced = (count > 0 ? text.offsetOf(first + count) : from) - from;
    const std::size_t with = characters::offsetOf(replacement, count);
    if (held) {
        held->textToExtend().replace(from, replaced, replacement, 0, with);
        characters::replacedInPlace(*held, first, count, replaced, with);
        return;
    }
    copied.replace(from, replaced, replacement, 0, with);
    assign(variableExpr, Variant(std::move(copied)), false);
}

// LSet and RSet keep the length of the target text: the value is placed
// at its left or right, cut to it or padded with blanks. LSet of one
// user-defined type to another copies the bytes of its record, cut or
// padded with zeros to the target's record.
void Interpreter::execLSetRSet(Stmt& s) {
    Variant current = eval(*s.target);
    Variant value = eval(*s.value);
    if (asUserType(current)) {
        if (s.kind != StmtKind::LSet || !asUserType(value))
            raiseError(vb::errTypeMismatch);
        std::string bytes, targetBytes;
        encodeValue(value, RecordLayout{true, false, 0}, bytes);
        encodeValue(current, RecordLayout{true, false, 0}, targetBytes);
        bytes.resize(targetBytes.size(), '\0');
        std::size_t at = 0;
        Variant copied = decodeValue(current, RecordLayout{true, false, 0}, [&](std::size_t n) {
            std::string piece = bytes.substr(std::min(at, bytes.size()), n);
            at += n;
            return piece;
        });
        assign(*s.target, std::move(copied), false);
        return;
    }
    current = scalar(std::move(current));
    value = scalar(std::move(value));
    if (value.isNull())
        raiseError(errInvalidUseOfNull);
    std::size_t width = current.isNull() ? 0 : characters::count(vb::CStr(current));
    std::string text = vb::CStr(value);
    std::size_t length = characters::count(text);
    std::string placed(characters::slice(text, 0, width));
    std::string blanks(width - std::min(width, length), ' ');
    assign(*s.target, Variant(s.kind == StmtKind::LSet ? placed + blanks : blanks + placed), false);
}

void Interpreter::assign(Expr& target, Variant value, bool isSet) {
    switch (target.kind) {
    case ExprKind::Name:
        switch (target.nameKind) {
        case NameKind::Local:
        case NameKind::Module:
            store(*variable(target), variableInfo(target), std::move(value), isSet);
            return;
        case NameKind::GlobalMember:
            invokeMember(globals_[std::size_t(target.index)].object, target.name,
                         isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet, nullptr,
                         &value);
            return;
        case NameKind::ErrObject:
            invokeMember(Variant(vb::ObjectRef(err_)), "", InvokeKind::PropertyLet, nullptr,
                         &value);
            return;
        case NameKind::Procedure:
            // A module-level Property Let or Set of that name.
            for (auto& p : module_.procedures)
                if (automation::sameName(p->name, target.name) &&
                    (p->kind ==
                     (isSet ? ProcedureKind::PropertySet : ProcedureKind::PropertyLet))) {
                    callProcedure(*p, nullptr, std::span<Variant>(&value, 1));
                    return;
                }
            vb::raise(vb::errWrongArguments);
        default:
            vb::raise(vb::errWrongArguments);
        }
    case ExprKind::Member: {
        Variant object = memberObject(target);
        invokeMember(object, target.name, isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet,
                     nullptr, &value);
        return;
    }
    case ExprKind::Call: {
        Expr& callee = *target.object;
        if (callee.kind == ExprKind::Name && callee.nameKind == NameKind::Builtin &&
            std::string_view(callee.builtin->name) == "mid" && !isSet) {
            assignMid(target, std::move(value));
            return;
        }
        if (Variant* v = variable(callee)) {
            if (v->isArray()) {
                vb::Array& a = v->array();
                if (!isSet || asUserType(value))
                    value = copiedRecord(std::move(value));
                if (target.args.size() == 1) {
                    a.set(vb::CLng(eval(*target.args[0])), value);
                } else {
                    auto at = indices(target);
                    a.set(at, value);
                }
                return;
            }
            invokeMember(*v, "", isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet, &target,
                         &value);
            return;
        }
        if (callee.kind == ExprKind::Member) {
            Variant object = memberObject(callee);
            invokeMember(object, callee.name,
                         isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet, &target,
                         &value);
            return;
        }
        if (callee.kind == ExprKind::Name && callee.nameKind == NameKind::Global) {
            invokeMember(globals_[std::size_t(callee.index)].object, "",
                         isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet, &target,
                         &value);
            return;
        }
        if (callee.kind == ExprKind::Name && callee.nameKind == NameKind::GlobalMember) {
            invokeMember(globals_[std::size_t(callee.index)].object, callee.name,
                         isSet ? InvokeKind::PropertySet : InvokeKind::PropertyLet, &target,
                         &value);
            return;
        }
        vb::raise(vb::errWrongArguments);
    }
    default:
        vb::raise(vb::errWrongArguments);
    }
}

} // namespace basic
