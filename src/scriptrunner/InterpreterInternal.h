#pragma once

// Private to the Interpreter*.cpp files, which implement Interpreter.h between them: assignments,
// with their fast paths that append to a variable's own text, in InterpreterAssignments.cpp, the
// other statements in InterpreterStatements.cpp, expressions and calls in Interpreter.cpp.

#include "Interpreter.h"

#include "ScriptError.h"

#include <QVarLengthArray>

#include <bit>
#include <memory>
#include <new>

namespace qorx::script {

namespace detail {

// " (line L, column C)", which a run-time error's description ends with.
QString where(SourcePos pos);
// Throws the run-time error `number` at `pos`, its text followed by ": " and `detail` when given.
[[noreturn]] void fail(long number, SourcePos pos, const QString& detail = {});
// Rethrows a ScriptError thrown without a place (a host object's, Err.Raise) with the node's.
[[noreturn]] void placed(const ScriptError& e, SourcePos pos);

} // namespace detail

// The locals of a running procedure. The few of a small function (the record writer's column
// check is called for every field of every row) live on the stack; the room is sized once per
// call, so that a local's place, which refs and ByRef arguments point to, never moves.
struct Interpreter::Frame
{
    static constexpr qsizetype kInline = 4;
    QVarLengthArray<Value, kInline> storage;
    QVarLengthArray<Value*, kInline> refs;
    bool resumeNext = false;
};

// Inline in every file of the interpreter: a variable is reached several times in every statement.
inline Value* Interpreter::slot(const Slot& s)
{
    return s.frame == Slot::Frame::Global ? &m_globals[size_t(s.index)] : m_frame->refs[s.index];
}

// A constant's text or a variable's is not copied for a value that is only read: the copy counts
// one more holder of the text and one fewer after, for every operand of every row. Inline, as slot
// is: it is asked for most operands of most statements.
inline const Value& Interpreter::operand(const Expr& e, Value& holder)
{
    if (e.kind == ExprKind::Literal)
        return static_cast<const LiteralExpr&>(e).value;
    if (e.kind == ExprKind::Name) {
        const auto& n = static_cast<const NameExpr&>(e);
        if (n.role == NameRole::Variable)
            return *slot(n.slot);
    }
    return evaluated(e, holder);
}

// The argument slots of one call; a few live on the stack. A temporary is made only for an
// argument that is evaluated: a constant or a variable is handed over where it lies, and a call is
// made for most fields of most rows.
class Interpreter::Arguments
{
public:
    explicit Arguments(size_t count) : m_count(count)
    {
        if (count > kInline)
            m_more = std::make_unique<More>(count);
    }
    // Most calls hold one temporary or none: only those held are dropped, by a function of their
    // own, so that the frame of every call is given up in a few instructions.
    ~Arguments()
    {
        if (m_held != 0)
            dropHeld();
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Keeps the value `make` gives for the call and passes it; a value of the few on the stack is
    // made where it is kept, not moved there.
    template <class Make> void hold(size_t i, Make&& make)
    {
        if (m_more) {
            m_more->temps[i] = make();
            m_more->places[i] = &m_more->temps[i];
            return;
        }
        m_slots[i] = new (m_room + i * sizeof(Value)) Value(make());
        m_held |= 1u << i;
    }
    Value*& slot(size_t i) { return m_more ? m_more->places[i] : m_slots[i]; }
    // Argument i's value for the caller: a temporary of the call's is moved out, anything else
    // copied (Empty for one left out).
    Value take(size_t i)
    {
        if (!m_more && (m_held >> i & 1u) != 0)
            return std::move(*m_slots[i]);
        return list()[int(i)];
    }
    ArgList list() { return ArgList{m_more ? m_more->places.get() : m_slots, int(m_count)}; }

private:
    static constexpr size_t kInline = 4;
    // The slots and temporaries of a call with more arguments than the stack keeps.
    struct More
    {
        explicit More(size_t count) : places(std::make_unique<Value*[]>(count)), temps(std::make_unique<Value[]>(count)) {}
        std::unique_ptr<Value*[]> places;
        std::unique_ptr<Value[]> temps;
    };
    void dropHeld()
    {
        for (; m_held != 0; m_held &= m_held - 1)
            std::launder(reinterpret_cast<Value*>(m_room + std::countr_zero(m_held) * sizeof(Value)))->~Value();
    }

    size_t m_count;
    unsigned m_held = 0;
    // Each set by the call's evalArgs before it is read.
    Value* m_slots[kInline];
    alignas(Value) unsigned char m_room[kInline * sizeof(Value)];
    std::unique_ptr<More> m_more;
};

} // namespace qorx::script
