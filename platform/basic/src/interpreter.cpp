/*
 * Runs a parsed script by walking its statement tree. execBlock takes the statements of a block in
 * turn and hands each to exec, which answers with a Flow value: Normal goes on, anything else
 * leaves loops and blocks until one of them handles it. Run-time errors travel as C++ exceptions
 * to the nearest execBlock, where trap may turn them into a Flow according to the current frame's
 * On Error. The frame also holds the label being sought and the place to resume, as these must
 * outlast the unwinding of nested blocks. start() has to fill the module variables before any
 * statement uses them.
 */
#include "interpreter.h"

#include <charconv>
#include <cmath>

#include "basic/engine.h"
#include "basic/errors.h"
#include "builtins.h"
#include "characters.h"
#include "debugger.h"
#include "text_exchange.h"
#include "vbrt/array.h"
#include "vbrt/code_page.h"
#include "vbrt/conversions.h"
#include "vbrt/number_format.h"

namespace basic {

using automation::InvokeKind;
using automation::typeLibrary;
using vb::Variant;

namespace {

// Conditions of If, Do, Case Is and Debug.Assert come through here, so a Null never reaches CBool.
bool truth(const Variant& v) {
    if (v.isNull())
        return false; // If Null is treated as not true
    return vb::CBool(v);
}

} // namespace

Interpreter::Interpreter(Module& module, std::vector<GlobalObject>& globals,
                         std::function<void(const std::string&)> output)
    : module_(module), globals_(globals), output_(std::move(output)),
      err_(std::make_shared<ErrObject>()) {}

// What one declaration may cost. Its memory is counted against the bound of
// one array, with every element of an array of a user-defined type counted
// as the value it becomes; and the values made at once are few, as a value
// of a type whose fields are types with many fields each could otherwise be
// millions of objects (minutes of work) from a few lines of script.
class Interpreter::ValueBudget {
  public:
    // 65536 values for one outermost declaration, its nested fields included.
    static constexpr int kMostValuesMadeAtOnce = 1 << 16;
    explicit ValueBudget(Interpreter& in) : in_(in) {
        // Budgets nest, as initialValue calls itself for fields and freshArray calls it for its
        // first element. Only the outermost one refills the counters; the inner ones draw on what
        // is left, so the bound holds for the declaration as a whole.
        if (in_.valueDepth_++ == 0) {
            in_.valueBytesLeft_ = vb::kMaxBlockBytes;
            in_.valuesLeft_ = kMostValuesMadeAtOnce;
        }
    }
    ~ValueBudget() { --in_.valueDepth_; }
    ValueBudget(const ValueBudget&) = delete;
    ValueBudget& operator=(const ValueBudget&) = delete;
    // `bytes` held `times` over.
    void spend(std::size_t bytes, std::size_t times = 1) {
        // Dividing keeps the test free of overflow, which the product could suffer. With 100 bytes
        // left and 3 times, 100 / 3 is 33: 33 bytes pass (99 in all) and 34 are refused (102). The
        // bad_alloc becomes a trappable out-of-memory error in execBlock.
        if (times && bytes > in_.valueBytesLeft_ / times)
            throw std::bad_alloc();
        in_.valueBytesLeft_ -= bytes * times;
    }
    void spendValue(std::size_t bytes) {
        // Tests before it counts down: 65536 values pass and the next one throws.
        if (in_.valuesLeft_-- == 0)
            throw std::bad_alloc();
        spend(bytes);
    }
    // Lets freshArray learn what one element cost, as the difference between two readings.
    std::size_t bytesLeft() const { return in_.valueBytesLeft_; }

  private:
    Interpreter& in_;
};

// Gives the value a variable has before any assignment, calling itself for the fields of a
// user-defined type. An array gets an empty Variant here, because its bounds are expressions that
// only newArray evaluates.
Variant Interpreter::initialValue(const VariableInfo& info) {
    if (info.isArray)
        return {};
    if (!info.typeName.empty()) {
        auto it = module_.types.find(info.typeName);
        if (it != module_.types.end()) {
            ValueBudget budget(*this);
            // Charged before the fields are built, so a type that nests too much stops early
            // instead of after the memory is taken.
            budget.spendValue(sizeof(UserTypeValue) + it->second.fields.size() * sizeof(Variant));
            std::vector<Variant> fields;
            for (auto& f : it->second.fields) {
                VariableInfo fi{f.name, f.type, f.typeName, f.isArray};
                fi.fixedLength = f.fixedLength;
                // The cast is needed because newArray evaluates the bounds through non-const
                // expressions. A field array without bounds goes to initialValue and starts empty.
                if (f.isArray && !f.bounds.empty())
                    fields.push_back(newArray(fi, const_cast<TypeField&>(f).bounds));
                else
                    fields.push_back(initialValue(fi));
            }
            return Variant(std::make_shared<UserTypeValue>(it->second, std::move(fields)));
        }
        // A record of the type library starts with every field at its zero.
        if (typeLibrary().findRecord(info.typeName))
            return Variant(typeLibrary().newRecord(info.typeName));
        // A name that is neither a user-defined type nor a library record is taken as an object
        // type, and its variable starts as Nothing.
        return Variant(vb::ObjectRef());
    }
    switch (info.type) {
    case vb::VarType::Variant:
        return {};
    case vb::VarType::Object:
        return Variant(vb::ObjectRef());
    case vb::VarType::String:
        // A fixed-length string starts as that many zero characters.
        return Variant(std::string(std::size_t(info.fixedLength), '\0'));
    default:
        // Converting an Integer zero gives the zero of each remaining type, so a new simple type
        // needs no case of its own.
        return vb::convertTo(Variant(int16_t(0)), info.type);
    }
}

// Evaluates the bounds at the moment the declaration runs, then leaves the allocation and its
// budget to freshArray.
Variant Interpreter::newArray(const VariableInfo& info,
                              std::vector<std::pair<ExprPtr, ExprPtr>>& bounds) {
    std::vector<vb::Bound> b;
    for (auto& [lower, upper] : bounds) {
        int32_t lo = lower ? vb::CLng(eval(*lower)) : 0;
        int32_t hi = vb::CLng(eval(*upper));
        // An upper bound one below the lower is allowed and gives an empty dimension: 0 To -1
        // passes, 0 To -2 is out of range.
        if (hi < lo - 1)
            vb::raise(vb::errSubscriptOutOfRange);
        b.push_back({lo, hi});
    }
    bool userType = !info.typeName.empty() && module_.types.count(info.typeName);
    // Elements of a user-defined type are stored as Variants that hold a record each; any other
    // named type makes an array of objects.
    vb::VarType element = info.typeName.empty() ? info.type : vb::VarType::Variant;
    if (!info.typeName.empty() && !userType)
        element = vb::VarType::Object;
    return Variant(freshArray(element, std::move(b), info));
}

// Arrays start at their element type's zero by themselves. An array of a
// user-defined type holds a value of its own in each element, made as a copy
// of one first value when the element is first read.
vb::Array Interpreter::freshArray(vb::VarType element, std::vector<vb::Bound> bounds,
                                  const VariableInfo& info) {
    // Opened before the array so that its own bytes and the cost of its first element count
    // against one allowance.
    ValueBudget budget(*this);
    vb::Array array(element, std::move(bounds));
    budget.spend(array.bytes());
    if (!info.typeName.empty() && module_.types.count(info.typeName) && array.size()) {
        VariableInfo scalar = info;
        scalar.isArray = false;
        // initialValue pays for one element, and the drop in bytesLeft is its price. The other
        // size - 1 elements are then charged at that price although they are made later: a record
        // of 200 bytes in an array of 10 costs 200 + 9 * 200 = 2000.
        std::size_t before = budget.bytesLeft();
        std::shared_ptr<UserTypeValue> first = asUserType(initialValue(scalar));
        budget.spend(before - budget.bytesLeft(), array.size() - 1);
        // The lambda shares ownership of the first value, so it lives as long as the array may
        // still need to make elements. Each element is a copy, since otherwise writing a field of
        // one would show in the others.
        array.makeElementsWith([first] { return Variant(first->copy()); });
    }
    return array;
}

// Starts the module variables afresh. The first pass gives every slot a value, in slot order,
// because the second pass indexes by slot and evaluates bounds and creates objects, which may
// already read other variables.
void Interpreter::start() {
    moduleVariables_.clear();
    for (auto& info : module_.variableInfo)
        moduleVariables_.push_back(initialValue(info));
    for (auto& d : module_.variables) {
        VariableInfo& info = module_.variableInfo[std::size_t(d.slot)];
        if (d.isArray && !d.bounds.empty())
            moduleVariables_[std::size_t(d.slot)] = newArray(info, d.bounds);
        if (d.asNew)
            moduleVariables_[std::size_t(d.slot)] = Variant(createObject(d.typeName));
    }
}

// ---- errors

void Interpreter::handleError(const vb::Error& error, int line) {
    // Zero means that no line is recorded yet. The first one set wins, so Erl-like information
    // names the failing statement and not one that merely contains it.
    if (!errorLine_)
        errorLine_ = line;
    err_->set(error, errorLine_);
}

// Applies the frame's On Error to an error of the statement at `line`: false
// when it is not trapped; `flow` says where to go on (ResumeNext: the next
// statement, GoTo: the handler's label).
bool Interpreter::trap(const vb::Error& error, int line, Flow& flow) {
    Frame& f = *frame_;
    // Recorded even if the error is not trapped here: the exception then passes through enclosing
    // blocks, whose own statement lines must not replace the innermost one.
    if (!errorLine_)
        errorLine_ = line;
    // While a handler runs, its frame traps nothing more; a new error goes on to whoever called
    // the procedure.
    if (f.inHandler || f.errorMode == Frame::ErrorMode::None)
        return false;
    handleError(error, line);
    // Cleared once the error is handled, or the next error would report this line.
    errorLine_ = 0;
    if (f.errorMode == Frame::ErrorMode::ResumeNext) {
        flow = Flow::ResumeNext;
        return true;
    }
    // Stays set until a Resume of some form or On Error GoTo -1 ends the handling.
    f.inHandler = true;
    f.gotoLabel = f.errorLabel;
    // Tells every block the GoTo leaves on its way to the label to note where Resume should come
    // back.
    f.unwindingToHandler = true;
    flow = Flow::GoTo;
    return true;
}

// Runs the statements from `start` on; GoSub uses that to enter a block in the middle. Returns
// Normal at the end of the block, or else the Flow this block could not handle, for the enclosing
// statement to act on.
Flow Interpreter::execBlock(const Block& block, std::size_t start) {
    const auto& statements = block.statements;
    std::size_t i = start;
    while (i < statements.size()) {
        Stmt& s = *statements[i];
        checkStop();
        if (debugger_ && debugger_->armed) [[unlikely]]
            debugger_->statement(*this, block, i);
        Flow flow;
        try {
            flow = exec(s);
        } catch (const CompileError&) {
            // On Error never applies to a compile error: each block on the way out rethrows it.
            throw;
        } catch (const vb::Error& error) {
            if (!trap(error, s.line, flow))
                throw;
            if (flow == Flow::ResumeNext) {
                ++i;
                continue;
            }
        } catch (const std::bad_alloc&) {
            // ValueBudget throws this too, so a declaration that is too large reaches the script
            // as an ordinary run-time error.
            vb::Error error(errOutOfMemory, "Tazmero Basic", errorText(errOutOfMemory));
            if (!trap(error, s.line, flow))
                throw error;
            if (flow == Flow::ResumeNext) {
                ++i;
                continue;
            }
        } catch (const std::exception& failure) {
            // A fault inside a called object becomes a run-time error, which a
            // script can trap, instead of tearing down the host.
            vb::Error error(errInternal, "Tazmero Basic",
                            errorText(errInternal) + ": " + failure.what());
            if (!trap(error, s.line, flow))
                throw error;
            if (flow == Flow::ResumeNext) {
                ++i;
                continue;
            }
        }
        switch (flow) {
        case Flow::Normal:
            ++i;
            continue;
        case Flow::GoTo: {
            Frame& f = *frame_;
            if (f.unwindingToHandler) {
                // Resume continues at this block's statement that contains the error.
                f.resumeBlock = &block;
                // Each block passed overwrites the place noted by the one inside it, so the block
                // that has the label wins. If statement 2 of a loop body fails and the loop is
                // statement 5 of the procedure, the place ends as 5: Resume runs the whole loop
                // again, Resume Next goes on at 6.
                f.resumeIndex = i;
            }
            auto it = block.labels.find(f.gotoLabel);
            // A label outside this block is left to the enclosing one, which looks in its own
            // table in the same way.
            if (it == block.labels.end())
                return flow;
            f.unwindingToHandler = false;
            i = it->second;
            continue;
        }
        case Flow::Resume:
        case Flow::ResumeNext:
            // Only the block that noted the place can use its index; the others pass the flow
            // outwards. The error counts as handled once that block is reached.
            if (frame_->resumeBlock == &block) {
                i = frame_->resumeIndex + (flow == Flow::ResumeNext ? 1 : 0);
                frame_->inHandler = false;
                err_->clear();
                continue;
            }
            return flow;
        default:
            return flow;
        }
    }
    return Flow::Normal;
}

// Carries out one statement. Errors leave as exceptions for execBlock to trap; control transfers
// leave as the returned Flow.
Flow Interpreter::exec(Stmt& s) {
    switch (s.kind) {
    case StmtKind::Assign:
        // Adds the parts to the variable's own text instead of building a new string, which keeps
        // a loop that grows a string from copying it each round. A variable that holds no string
        // yet takes the general assignment below.
        if (s.appendInPlace) {
            Variant* v = variable(*s.target);
            if (v && v->isString()) {
                // Added to at its end: the index of its characters so far stays.
                std::string& text = v->textToExtend();
                std::size_t before = text.size();
                try {
                    for (Expr* part : s.appendParts) {
                        const Variant* p = peek(*part);
                        // The variable itself must not be read through this pointer, because its
                        // text is the one being extended; it takes the slower way by value.
                        if (p && p->isString() && p != v) {
                            vb::checkTextSize(text.size() + p->get<std::string>().size());
                            std::size_t end = text.size();
                            text += p->get<std::string>();
                            vb::joinPair(text, end);
                            continue;
                        }
                        Number n;
                        // A whole result is written as digits directly, without a Variant or a
                        // string in between. The longest int64_t takes 20 characters, so 24 are
                        // enough.
                        if (part->kind == ExprKind::Binary && evalNumber(*part, n) && n.whole) {
                            char digits[24];
                            auto end =
                                std::to_chars(digits, digits + sizeof digits, int64_t(n.value)).ptr;
                            text.append(digits, end);
                            continue;
                        }
                        Variant value = scalar(eval(*part));
                        // A Null part adds nothing. For a string `piece` stays empty, as its text
                        // is used in place.
                        std::string piece =
                            value.isString() || value.isNull() ? std::string() : vb::CStr(value);
                        const std::string& added =
                            value.isString() ? value.get<std::string>() : piece;
                        vb::checkTextSize(text.size() + added.size());
                        std::size_t end = text.size();
                        text += added;
                        vb::joinPair(text, end);
                    }
                } catch (...) {
                    text.resize(before); // an error leaves the variable as it was
                    // The index may cover characters that were just cut off again.
                    v->dropTextIndex();
                    throw;
                }
                return Flow::Normal;
            }
        }
        // The shortcut for numeric assignments declines by returning false, and the general way
        // then does the work.
        if (s.numeric && storeNumber(s))
            return Flow::Normal;
        assign(*s.target, eval(*s.value), false);
        return Flow::Normal;
    case StmtKind::Set:
        assign(*s.target, eval(*s.value), true);
        return Flow::Normal;
    case StmtKind::Call:
        if (s.target->kind == ExprKind::Call)
            evalCall(*s.target, false);
        else
            eval(*s.target);
        return Flow::Normal;
    case StmtKind::If:
        return execIf(s);
    case StmtKind::Select:
        return execSelect(s);
    case StmtKind::For:
        return execFor(s);
    case StmtKind::ForEach:
        return execForEach(s);
    case StmtKind::Do:
        return execDo(s);
    case StmtKind::Exit:
        switch (s.exitKind) {
        case ExitKind::For:
            return Flow::ExitFor;
        case ExitKind::Do:
            return Flow::ExitDo;
        default:
            return Flow::ExitProcedure;
        }
    case StmtKind::GoTo:
        if (s.hasElse) { // Resume label
            if (!frame_->inHandler)
                raiseError(errResumeWithoutError);
            frame_->inHandler = false;
            err_->clear();
        }
        frame_->gotoLabel = s.label;
        // execBlock finds the label in its table by this lower-case form, so the script may write
        // it in any case.
        for (auto& c : frame_->gotoLabel)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return Flow::GoTo;
    case StmtKind::Label:
    case StmtKind::Nothing:
    case StmtKind::Const:
        return Flow::Normal;
    case StmtKind::GoSub:
        return execGoSub(*s.gosubBlock, s.gosubIndex);
    case StmtKind::OnGoTo:
    case StmtKind::OnGoSub:
        return execOnGoToGoSub(s);
    case StmtKind::OnErrorGoToMinusOne:
        // Ends the handling of the current error: the handler (or another
        // On Error) takes the next one.
        frame_->inHandler = false;
        err_->clear();
        return Flow::Normal;
    case StmtKind::Return:
        // With no GoSub active in this frame nothing would catch Flow::Return, so it is refused
        // here.
        if (frame_->gosubDepth == 0)
            raiseError(errReturnWithoutGoSub);
        return Flow::Return;
    case StmtKind::Dialog:
        execDialog(s);
        return Flow::Normal;
    case StmtKind::LSet:
    case StmtKind::RSet:
        execLSetRSet(s);
        return Flow::Normal;
    case StmtKind::OnErrorGoTo:
        // Leaves inHandler alone: within a running handler the new mode takes effect only after
        // the handling has ended.
        frame_->errorMode = Frame::ErrorMode::GoTo;
        frame_->errorLabel = s.label;
        for (auto& c : frame_->errorLabel)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        err_->clear();
        return Flow::Normal;
    case StmtKind::OnErrorResumeNext:
        frame_->errorMode = Frame::ErrorMode::ResumeNext;
        err_->clear();
        return Flow::Normal;
    case StmtKind::OnErrorGoToZero:
        frame_->errorMode = Frame::ErrorMode::None;
        err_->clear();
        return Flow::Normal;
    case StmtKind::Resume:
    case StmtKind::ResumeNext:
        if (!frame_->inHandler)
            raiseError(errResumeWithoutError);
        // Travels outwards to the block noted in resumeBlock, which also clears the error.
        return s.kind == StmtKind::Resume ? Flow::Resume : Flow::ResumeNext;
    case StmtKind::Dim:
        execDim(s, false);
        return Flow::Normal;
    case StmtKind::ReDim:
        execDim(s, true);
        return Flow::Normal;
    case StmtKind::Erase:
        for (auto& [e, sep] : s.printItems) {
            Variant* v = variable(*e);
            const VariableInfo* info = variableInfo(*e);
            if (v && v->isArray()) {
                // A fixed array keeps its bounds and is cleared; a dynamic one is freed.
                vb::Array& a = v->array();
                if (!info || !info->fixed) {
                    *v = Variant();
                } else {
                    *v = Variant(freshArray(a.elementType(), a.bounds(), *info));
                }
            }
        }
        return Flow::Normal;
    case StmtKind::With: {
        frame_->withObjects.push_back(eval(*s.value));
        // Removes the object however the body ends, be it an error, an Exit or a GoTo, so the last
        // entry is again that of the enclosing With.
        struct Pop {
            std::vector<Variant>& v;
            ~Pop() { v.pop_back(); }
        } pop{frame_->withObjects};
        return execBlock(s.body);
    }
    case StmtKind::Print:
        execPrint(s);
        return Flow::Normal;
    case StmtKind::Open:
    case StmtKind::PrintFile:
    case StmtKind::WriteFile:
    case StmtKind::InputFile:
    case StmtKind::LineInput:
    case StmtKind::Get:
    case StmtKind::Put:
    case StmtKind::Seek:
    case StmtKind::Width:
    case StmtKind::Close:
    case StmtKind::Lock:
    case StmtKind::Unlock:
    case StmtKind::Rename:
        execFileStatement(s);
        return Flow::Normal;
    case StmtKind::End:
        // Throws, so control does not run on into the Stop case.
        endScript();
    case StmtKind::Stop:
        if (s.value) { // Debug.Assert: a True condition goes on
            Variant condition = scalar(eval(*s.value));
            // Debug.Assert stops on False and on Null alike. Without a debugger both it and Stop
            // do nothing.
            if (!condition.isNull() && truth(condition))
                return Flow::Normal;
        }
        if (debugger_)
            debugger_->stopStatement(*this, s);
        return Flow::Normal;
    }
    return Flow::Normal;
}

// On n GoTo/GoSub: the n-th label; past the list (or 0) the next
// statement; below 0 or past 255 error 5.
Flow Interpreter::execOnGoToGoSub(Stmt& s) {
    Variant value = scalar(eval(*s.value));
    // Halves round to the even neighbour before the range test: 2.5 picks label 2 and 3.5 label 4,
    // -0.5 becomes 0 and goes on, 255.5 becomes 256 and is an error.
    double n = vb::roundHalfEven(vb::CDbl(value));
    if (n < 0 || n > 255)
        raiseError(vb::errInvalidProcedureCall);
    if (n == 0 || n > double(s.labels.size()))
        return Flow::Normal;
    std::size_t at = std::size_t(n) - 1;
    if (s.kind == StmtKind::OnGoSub)
        return execGoSub(*s.gosubTargets[at].first, s.gosubTargets[at].second);
    frame_->gotoLabel = s.labels[at];
    for (auto& c : frame_->gotoLabel)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Flow::GoTo;
}

// The statements from the label on run as a subroutine of the procedure:
// Return comes back here; running off the end of the label's block ends the
// procedure, as reaching its End does.
Flow Interpreter::execGoSub(const Block& block, std::size_t index) {
    Frame& f = *frame_;
    // Each GoSub nests another execBlock on the C++ stack, so the depth within one procedure call
    // is limited.
    if (f.gosubDepth >= 1000)
        raiseError(errOutOfStackSpace);
    ++f.gosubDepth;
    // Lowers the depth on exceptions too, so a trapped error inside the subroutine does not leave
    // a GoSub counted that is over.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{f.gosubDepth};
    Flow flow = execBlock(block, index);
    if (flow == Flow::Return)
        return Flow::Normal;
    if (flow == Flow::Normal)
        return Flow::ExitProcedure;
    // A GoTo to a label outside the block, for example, leaves the subroutine for good; a later
    // Return no longer belongs to it.
    return flow;
}

// Ends the script by throwing, which unwinds every block and procedure. ended_ is set first, so it
// holds even if closing a file fails.
void Interpreter::endScript() {
    ended_ = true;
    // End closes the script's files, as it resets its variables.
    files_->CloseAll();
    throw ScriptEnded{};
}

// Unlike End, a stop does not close the files normally but abandons them and keeps their paths for
// the host.
void Interpreter::stopScript() {
    ended_ = true;
    abandonFiles();
    throw ScriptEnded{};
}

void Interpreter::abandonFiles() {
    for (std::string& path : files_->Abandon())
        host_->unwrittenFiles.push_back(std::move(path));
}

// Conditions are evaluated in order and only up to the first true one, so the side effects of
// later ones do not happen.
Flow Interpreter::execIf(Stmt& s) {
    for (auto& [condition, block] : s.branches)
        if (truth(scalar(eval(*condition))))
            return execBlock(block);
    if (s.hasElse)
        return execBlock(s.elseBody);
    return Flow::Normal;
}

Flow Interpreter::execSelect(Stmt& s) {
    // Evaluated once; every test of every case compares with this value.
    Variant subject = scalar(eval(*s.value));
    bool text = module_.textCompare;
    for (auto& [tests, block] : s.cases) {
        for (auto& t : tests) {
            bool hit = false;
            if (t.kind == CaseTest::Value) {
                hit = compareValues(subject, eval(*t.a), text) == 0;
            } else if (t.kind == CaseTest::Range) {
                // The upper end is evaluated only when the lower one holds. Case 5 To 1 matches no
                // number, as the ends are not swapped.
                hit = compareValues(subject, eval(*t.a), text) >= 0 &&
                      compareValues(subject, eval(*t.b), text) <= 0;
            } else {
                Variant value = eval(*t.a);
                // vb::binary is given no compare mode, so two strings under text comparison go
                // through compareValues instead.
                hit = text && subject.isString() && value.isString()
                          ? comparisonHolds(t.op, compareValues(subject, value, true))
                          : truth(vb::binary(t.op, subject, value));
            }
            if (hit)
                return execBlock(block);
        }
    }
    if (s.hasElse)
        return execBlock(s.elseBody);
    return Flow::Normal;
}

Flow Interpreter::execFor(Stmt& s) {
    // The pointer is kept for the whole loop and the counter is read again each round, so an
    // assignment to it in the body changes how the loop goes on.
    Variant* counter = variable(*s.target);
    if (!counter)
        raiseError(errForNotInitialized);
    const VariableInfo* info = variableInfo(*s.target);
    Variant start = eval(*s.value);
    Variant end = eval(*s.to);
    Variant step = s.step ? eval(*s.step) : Variant(int16_t(1));
    // Goes through store so that the start value takes the counter's declared type.
    store(*counter, info, start, false);
    // The end and step are taken once, as the language defines.
    double last = vb::CDbl(end), by = vb::CDbl(step);
    vb::VarType type = info ? info->type : vb::VarType::Variant;
    if (type == vb::VarType::Variant) {
        // A Variant counter takes the widest type of start, end and step.
        Variant widest = vb::binary(vb::BinaryOperator::Add,
                                    vb::binary(vb::BinaryOperator::Add, start, step), end);
        // Adding operands that are all text gives text, but the loop has to count, so it uses
        // Double.
        type = widest.type() == vb::VarType::String ? vb::VarType::Double : widest.type();
        if (type == vb::VarType::Integer && start.type() == vb::VarType::Integer &&
            end.type() == vb::VarType::Integer && step.type() == vb::VarType::Integer)
            type = vb::VarType::Integer;
        *counter = vb::convertTo(start, type);
    }
    for (;;) {
        checkStop(); // an empty loop too
        double c = counter->holds<int32_t>() ? double(counter->get<int32_t>()) : vb::CDbl(*counter);
        // Tested before the body, so 5 To 1 with step 1 runs no round. After 1 To 3 the counter is
        // left at 4. A step of 0 counts as upward and repeats while the counter is not past the
        // end.
        if (by >= 0 ? c > last : c < last)
            break;
        Flow f = execBlock(s.body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
        loopEnd(s);
        // Added as a double so that a Long going past its range is noticed before the cast:
        // 2147483647 + 1 raises Overflow instead of wrapping round.
        double nextValue =
            (counter->holds<int32_t>() ? double(counter->get<int32_t>()) : vb::CDbl(*counter)) + by;
        switch (type) {
        case vb::VarType::Long:
            if (nextValue > 2147483647.0 || nextValue < -2147483648.0)
                vb::raise(vb::errOverflow);
            // Writes the number in place where it can. The body may have put another type into a
            // Variant counter, and then the value is replaced as a whole.
            if (counter->holds<int32_t>())
                counter->get<int32_t>() = int32_t(nextValue);
            else
                *counter = Variant(int32_t(nextValue));
            break;
        case vb::VarType::Double:
            if (counter->holds<double>())
                counter->get<double>() = nextValue;
            else
                *counter = Variant(nextValue);
            break;
        default:
            *counter = vb::convertTo(Variant(nextValue), type);
        }
    }
    return Flow::Normal;
}

Flow Interpreter::execForEach(Stmt& s) {
    Variant* element = variable(*s.target);
    if (!element)
        raiseError(errForNotInitialized);
    const VariableInfo* info = variableInfo(*s.target);
    Variant group = eval(*s.value);
    if (group.isArray()) {
        const vb::Array& a = group.array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Elements come in storage order. An object is stored as Set does, any other value as
            // a plain assignment.
            store(*element, info, a.at(i), a.at(i).isObject());
            Flow f = execBlock(s.body);
            if (f == Flow::ExitFor)
                break;
            if (f != Flow::Normal)
                return f;
            loopEnd(s);
        }
        return Flow::Normal;
    }
    vb::ObjectRef object = group.isObject() ? group.object() : nullptr;
    if (!object) {
        // Nothing and a value that is no object at all are different errors to the script.
        if (group.isObject())
            raiseError(errObjectNotSet);
        vb::raise(vb::errObjectRequired);
    }
    auto enumerator = typeLibrary().enumerate(*object);
    Variant item;
    while (enumerator->next(item)) {
        store(*element, info, item, item.isObject());
        Flow f = execBlock(s.body);
        if (f == Flow::ExitFor)
            break;
        if (f != Flow::Normal)
            return f;
        loopEnd(s);
    }
    return Flow::Normal;
}

// Called after a round whose body ran to its end; an Exit or a GoTo out of the loop skips it.
void Interpreter::loopEnd(const Stmt& loop) {
    if (debugger_ && debugger_->armed) [[unlikely]]
        debugger_->loopEnd(*this, loop);
}

Flow Interpreter::execDo(Stmt& s) {
    for (;;) {
        checkStop(); // also an empty loop can be stopped
        // `until` is the truth value that ends the loop: While ends on False, Until on True. A
        // Null counts as False, so it ends a While loop and keeps an Until loop running. Without a
        // condition only an Exit, another jump or an error leaves.
        if (s.value && s.testFirst && truth(eval(*s.value)) == s.until)
            break;
        Flow f = execBlock(s.body);
        if (f == Flow::ExitDo)
            break;
        if (f != Flow::Normal)
            return f;
        loopEnd(s);
        if (s.value && !s.testFirst && truth(eval(*s.value)) == s.until)
            break;
    }
    return Flow::Normal;
}

// Serves Dim, which only fills what is not there yet, and ReDim, which replaces the array each
// time it runs.
void Interpreter::execDim(Stmt& s, bool redim) {
    for (auto& d : s.declarations) {
        Variant& slot =
            d.module ? moduleVariables_[std::size_t(d.slot)] : *frame_->slots[std::size_t(d.slot)];
        const VariableInfo& info = d.module ? module_.variableInfo[std::size_t(d.slot)]
                                            : frame_->procedure->locals[std::size_t(d.slot)];
        if (!redim) {
            // A Dim reached again, in a loop for example, keeps the array it made before, and As
            // New keeps its object unless that has become Nothing.
            if (d.isArray && !d.bounds.empty() && !slot.isArray())
                slot = newArray(info, d.bounds);
            else if (d.asNew && slot.isObject() && !slot.object())
                slot = Variant(createObject(d.typeName));
            else if (info.dialogTemplate >= 0)
                slot = newDialogRecord(*frame_->slots[std::size_t(info.dialogTemplate)]);
            continue;
        }
        if (info.fixed)
            raiseError(errArrayFixed);
        VariableInfo element = info;
        // A ReDim that names no type keeps the declared one; for an array of Variant elements the
        // type of the existing array carries over below.
        if (d.type != vb::VarType::Variant || !d.typeName.empty()) {
            element.type = d.type;
            element.typeName = d.typeName;
        }
        if (slot.isArray() && info.isArray && element.type == vb::VarType::Variant)
            element.type = slot.array().elementType();
        // Built while the old array is still in its slot: the bounds may refer to it, and an error
        // leaves it untouched.
        Variant fresh = newArray(element, d.bounds);
        if (s.preserve && slot.isArray()) {
            vb::Array& old = slot.array();
            vb::Array& now = fresh.array();
            // Preserve may change the bounds of any dimension but not their number.
            if (old.dimensions() != now.dimensions())
                vb::raise(vb::errSubscriptOutOfRange);
            // Every element whose indices exist in both keeps its value.
            std::vector<int32_t> at(std::size_t(old.dimensions()));
            for (std::size_t p = 0; p < old.size(); ++p) {
                if (!old.holds(p))
                    continue; // as the new array starts
                std::size_t rest = p;
                bool inside = true;
                for (std::size_t k = 0; k < at.size(); ++k) {
                    const vb::Bound& b = old.bounds()[k];
                    // Turns the storage position into indices, the first dimension varying
                    // fastest. For (0 To 1, 1 To 3) position 3 gives 3 % 2 = 1, then 3 / 2 = 1 and
                    // 1 + 1 % 3 = 2, so the element (1, 2).
                    at[k] = b.lower + int32_t(rest % std::size_t(b.count()));
                    rest /= std::size_t(b.count());
                    const vb::Bound& nb = now.bounds()[k];
                    if (at[k] < nb.lower || at[k] > nb.upper)
                        inside = false;
                }
                if (inside)
                    now.set(at, old.at(p));
            }
        }
        slot = std::move(fresh);
    }
}

namespace {
// Tab(n), Tab and Spc(n) among Print's items: they place the next item.
const char* printPosition(const Expr& e) {
    // Tab(5) is a call whose object is the name; a bare Tab is the name itself. Only a name
    // resolved as a built-in counts, so a script's own variable called tab prints its value.
    const Expr& name = e.kind == ExprKind::Call ? *e.object : e;
    if (name.kind != ExprKind::Name || name.nameKind != NameKind::Builtin)
        return nullptr;
    std::string_view b = name.builtin->name;
    return b == "tab" || b == "spc" ? name.builtin->name : nullptr;
}
} // namespace

// Builds the text of one Print without writing it. `column` comes in as the place where the last
// Print stopped and goes out as the new one; `newline` tells the caller whether to end the line.
std::string Interpreter::printText(Stmt& s, std::size_t& column, bool& newline,
                                   const char* lineEnd) {
    std::string line;
    newline = true;
    // Characters count for the columns; a Tab to a column already passed
    // starts a new line.
    std::size_t lineStart = 0, startColumn = column;
    // Only text after the last line break counts, plus the starting column while still on the
    // first line.
    auto at = [&] {
        return startColumn + characters::count(std::string_view(line).substr(lineStart));
    };
    // Zones are 14 columns wide. From column 5 this adds 9 blanks; from exactly 14 it adds a full
    // 14, so a comma always leaves a gap.
    auto toNextZone = [&] { line.append(14 - at() % 14, ' '); };
    for (auto& [e, sep] : s.printItems) {
        if (e && printPosition(*e)) {
            bool spc = std::string_view(printPosition(*e)) == "spc";
            if (e->kind != ExprKind::Call || e->args.empty()) {
                if (spc)
                    vb::raise(vb::errWrongArguments);
                toNextZone();
            } else {
                int32_t n = vb::CLng(scalar(eval(*e->args[0])));
                if (spc) {
                    vb::checkTextSize(line.size() + std::size_t(std::max(n, 0)));
                    line.append(std::size_t(std::max(n, 0)), ' ');
                } else {
                    // Tab counts from 1 and `at` from 0: Tab(10) aims at 9, and anything below 1
                    // at the start of the line. From column 12, Tab(5) starts a new line and adds
                    // 4 blanks.
                    std::size_t target = std::size_t(std::max(n, 1) - 1);
                    if (at() > target) {
                        line += lineEnd;
                        lineStart = line.size();
                        startColumn = 0;
                    }
                    vb::checkTextSize(line.size() + target - at());
                    line.append(target - at(), ' ');
                }
            }
        } else if (e) {
            Variant v = scalar(eval(*e));
            if (v.isNumber() && v.type() != vb::VarType::Boolean && v.type() != vb::VarType::Date) {
                // Numbers print with a sign position and a following blank.
                std::string text = vb::CStr(v);
                // 5 prints as " 5 " and -5 as "-5 ", so both take the same width.
                line += (text[0] == '-' ? "" : " ") + text + " ";
            } else if (v.isNull()) {
                line += "Null";
            } else {
                line += vb::CStr(v);
            }
        }
        // Overwritten by each item, so the last separator decides: a trailing semicolon or comma
        // keeps the line open for the next Print.
        newline = sep == 0;
        if (sep == ',')
            toNextZone();
    }
    column = newline ? 0 : at();
    return line;
}

void Interpreter::execPrint(Stmt& s) {
    bool newline = true;
    // printColumn_ lasts from one Print to the next, so columns stay right when a line is written
    // in several pieces.
    std::string line = printText(s, printColumn_, newline);
    if (newline)
        line += "\n";
    // The console is read as characters, as a message box is: UTF-8, a
    // byte read from a Windows-1252 file or a record as its character.
    line = exchange::shown(line);
    output_(line);
    if (host_ && host_->events)
        host_->events->DebugTrace(line);
}

} // namespace basic
