/*
 * Runs statements by walking the parsed tree: execBlock goes through a block and hands each
 * statement to exec, whose functions for If, Select, Do, For and With call execBlock again for the
 * bodies inside. How a body ended comes back as a Flow value, which a loop takes for itself when
 * it is its own kind of exit and otherwise passes outward. Errors travel as exceptions: located
 * gives a QorxError its place in the script, and execBlock then either lets the ScriptError go on
 * or stores it in m_err, as the frame's resumeNext says.
 */
#include "InterpreterInternal.h"

#include "ErrObject.h"
#include "QorxError.h"
#include "ValueOps.h"

// The statements of the interpreter (see InterpreterInternal.h).
namespace qorx::script {

using detail::fail;

// The innermost block deals with an error first. Under resumeNext an error in a loop's body
// therefore goes on with the next statement of that body, while one in an If's condition skips the
// whole If.
Interpreter::Flow Interpreter::execBlock(const Block& block)
{
    for (const StmtPtr& s : block) {
        Flow flow = Flow::Normal;
        try {
            // Two try blocks, because a handler does not catch what its neighbour throws: the
            // ScriptError that located makes has to reach the outer one.
            try {
                flow = exec(*s);
            } catch (const QorxError& e) {
                located(e, s->pos);
            }
        } catch (const ScriptError& e) {
            if (!m_frame->resumeNext)
                throw;
            m_err->set(e);
            continue;
        }
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

// A dispatcher with nothing of its own to keep: each kind's work lies in a function of its own,
// so that the statements of every row do not pay for the registers and cleanups of the largest.
Interpreter::Flow Interpreter::exec(const Stmt& s)
{
    switch (s.kind) {
    case StmtKind::Dim: return execDim(static_cast<const DimStmt&>(s));
    case StmtKind::Assign: execAssign(static_cast<const AssignStmt&>(s)); return Flow::Normal;
    case StmtKind::Call: execCall(static_cast<const CallStmt&>(s)); return Flow::Normal;
    case StmtKind::If: return execIf(static_cast<const IfStmt&>(s));
    case StmtKind::Select: return execSelect(static_cast<const SelectStmt&>(s));
    case StmtKind::Do: return execDo(static_cast<const DoStmt&>(s));
    case StmtKind::For: return execFor(static_cast<const ForStmt&>(s));
    case StmtKind::With: return execWith(static_cast<const WithStmt&>(s));
    case StmtKind::Exit:
        switch (static_cast<const ExitStmt&>(s).what) {
        case ExitKind::Do: return Flow::ExitDo;
        case ExitKind::For: return Flow::ExitFor;
        default: return Flow::ExitProcedure;
        }
    case StmtKind::OnError:
        // The flag belongs to the frame, so it covers this procedure's blocks only. Err is cleared
        // whichever way the flag is set.
        m_frame->resumeNext = static_cast<const OnErrorStmt&>(s).resumeNext;
        m_err->clear();
        return Flow::Normal;
    }
    return Flow::Normal;
}

// Only arrays need work here. Dim a(3) makes four elements, 0 to 3; a variable that already holds
// an array keeps it, so a Dim passed again in a loop does not empty it.
Interpreter::Flow Interpreter::execDim(const DimStmt& d)
{
    for (const DimStmt::Item& item : d.items) {
        if (item.upperBound < 0)
            continue;
        Value* v = slot(item.name->slot);
        if (!v->isArray())
            *v = Value::array(std::vector<Value>(size_t(item.upperBound) + 1));
    }
    return Flow::Normal;
}

Interpreter::Flow Interpreter::execIf(const IfStmt& i)
{
    for (const IfStmt::Branch& b : i.branches) {
        bool taken;
        try {
            taken = truth(*b.condition);
        } catch (const QorxError& e) {
            // The condition's own place is given, since an ElseIf may stand lines below the If.
            located(e, b.condition->pos);
        }
        if (taken)
            return execBlock(b.body);
    }
    return execBlock(i.elseBody);
}

Interpreter::Flow Interpreter::execSelect(const SelectStmt& sel)
{
    // Evaluated once and held here, so that a label's function call that changes the variable does
    // not change what later labels are compared with.
    const Value subject = eval(*sel.subject);
    for (const SelectStmt::Case& c : sel.cases) {
        for (const ExprPtr& label : c.labels) {
            bool hit;
            // May own the label's value that operand returns a reference to, so it has to outlive
            // the comparison.
            Value holder;
            try {
                hit = ops::matches(subject, operand(*label, holder));
            } catch (const QorxError& e) {
                located(e, label->pos);
            }
            if (hit)
                return execBlock(c.body);
        }
    }
    return execBlock(sel.elseBody);
}

Interpreter::Flow Interpreter::execWith(const WithStmt& w)
{
    Value* holder = slot(w.slot);
    *holder = eval(*w.object);
    // The block keeps the object it started with, whatever happens to the variable.
    struct Release
    {
        Value* v;
        // Runs on a normal end, an exit and an exception alike, so the slot never holds the object
        // past the block.
        ~Release() { *v = Value(); }
    } release{holder};
    return execBlock(w.body);
}

Interpreter::Flow Interpreter::execDo(const DoStmt& d)
{
    using Test = DoStmt::Test;
    auto holds = [&] {
        try {
            return truth(*d.condition);
        } catch (const QorxError& e) {
            located(e, d.condition->pos);
        }
    };
    for (;;) {
        // The kind of test is asked first, so the condition is evaluated only at the end of the
        // loop where it stands; with neither kind the loop runs until an exit or an error.
        if ((d.test == Test::WhileBefore && !holds()) || (d.test == Test::UntilBefore && holds()))
            return Flow::Normal;
        const Flow flow = execBlock(d.body);
        if (flow == Flow::ExitDo)
            return Flow::Normal;
        // An Exit For inside a Do goes on outward to the For around it.
        if (flow != Flow::Normal)
            return flow;
        if ((d.test == Test::WhileAfter && !holds()) || (d.test == Test::UntilAfter && holds()))
            return Flow::Normal;
    }
}

// Bounds and step are evaluated once, before the first round. For i = 5 To 1 Step -2 runs with 5,
// 3 and 1, then leaves i at -1.
Interpreter::Flow Interpreter::execFor(const ForStmt& f)
{
    const Value from = eval(*f.from);
    const Value to = eval(*f.to);
    const Value step = f.step ? eval(*f.step) : Value(qint32(1));
    try {
        for (const Value* v : {&from, &to, &step})
            if (!v->isNumeric() && !v->isEmpty())
                (void)ops::toDouble(*v);
        // A step of zero counts as upward: the loop then ends only when the counter is already
        // beyond the bound, or by an exit or an error.
        const bool down = ops::toDouble(step) < 0;
        const ops::Comparison beyond = down ? ops::Comparison::Less : ops::Comparison::Greater;
        Value* counter = slot(f.counter->slot);
        *counter = ops::add(from, Value(qint32(0)));
        for (;;) {
            if (ops::isTrue(ops::compare(beyond, *counter, to)))
                return Flow::Normal;
            const Flow flow = execBlock(f.body);
            if (flow == Flow::ExitFor)
                return Flow::Normal;
            if (flow != Flow::Normal)
                return flow;
            // The step is added to what the variable holds now, so a body that assigns the counter
            // changes the rounds that follow.
            counter = slot(f.counter->slot);
            *counter = ops::add(*counter, step);
        }
    } catch (const QorxError& e) {
        located(e, f.pos);
    }
}

void Interpreter::execCall(const CallStmt& c)
{
    if (c.callee->kind == ExprKind::Name) {
        const auto& n = static_cast<const NameExpr&>(*c.callee);
        if (n.role == NameRole::Procedure) {
            Arguments args(c.args.size());
            evalArgs(c.args, c.plan, args, m_program.procedures[size_t(n.index)].get());
            callProcedure(n.index, args.list(), n.pos);
            return;
        }
        if (n.role == NameRole::Builtin) {
            Arguments args(c.args.size());
            evalArgs(c.args, c.plan, args, nullptr, true);
            callBuiltin(n.index, args.list(), n.pos);
            return;
        }
        fail(err::TypeMismatch, n.pos, n.name);
    }
    const auto& m = static_cast<const MemberExpr&>(*c.callee);
    Value holder;
    // The object is found before the arguments are evaluated; unaliased comes after them, as it
    // needs their places.
    const Value& object = objectFor(m, &c.args, holder);
    Arguments args(c.args.size());
    evalArgs(c.args, c.plan, args, nullptr);
    member(unaliased(object, args.list(), holder), m, Access::Call, args.list(), nullptr);
}

} // namespace qorx::script
