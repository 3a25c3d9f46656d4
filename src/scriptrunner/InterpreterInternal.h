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

// The argument slots of one call; a few live on the stack. A temporary is made only for an
// argument that is evaluated: a constant or a variable is handed over where it lies, and a call is
// made for most fields of most rows.
class Interpreter::Arguments
{
public:
    explicit Arguments(size_t count) : m_count(count)
    {
        if (count > kInline) {
            m_moreSlots = std::make_unique<Value*[]>(count);
            m_moreTemps = std::make_unique<Value[]>(count);
        }
    }
    ~Arguments()
    {
        for (; m_held != 0; m_held &= m_held - 1)
            std::launder(reinterpret_cast<Value*>(m_room + std::countr_zero(m_held) * sizeof(Value)))->~Value();
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // Keeps the value `make` gives for the call and passes it; a value of the few on the stack is
    // made where it is kept, not moved there.
    template <class Make> void hold(size_t i, Make&& make)
    {
        if (m_count > kInline) {
            m_moreTemps[i] = make();
            m_moreSlots[i] = &m_moreTemps[i];
            return;
        }
        m_slots[i] = new (m_room + i * sizeof(Value)) Value(make());
        m_held |= 1u << i;
    }
    Value*& slot(size_t i) { return m_count > kInline ? m_moreSlots[i] : m_slots[i]; }
    ArgList list() { return ArgList{m_count > kInline ? m_moreSlots.get() : m_slots, int(m_count)}; }

private:
    static constexpr size_t kInline = 4;
    size_t m_count;
    unsigned m_held = 0;
    // Each set by the call's evalArgs before it is read.
    Value* m_slots[kInline];
    alignas(Value) unsigned char m_room[kInline * sizeof(Value)];
    std::unique_ptr<Value*[]> m_moreSlots;
    std::unique_ptr<Value[]> m_moreTemps;
};

} // namespace qorx::script
