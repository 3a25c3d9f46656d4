#pragma once

// Private to the Interpreter*.cpp files, which implement Interpreter.h between them: assignments,
// with their fast paths that append to a variable's own text, in InterpreterAssignments.cpp, the
// rest in Interpreter.cpp.

#include "Interpreter.h"

#include "ScriptError.h"

#include <QVarLengthArray>

namespace qorx::script {

namespace detail {

// " (line L, column C)", which a run-time error's description ends with.
QString where(SourcePos pos);
// Throws the run-time error `number` at `pos`, its text followed by ": " and `detail` when given.
[[noreturn]] void fail(long number, SourcePos pos, const QString& detail = {});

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

// The argument slots of one call; a few live on the stack. Only as many temporaries as the call
// has arguments are made: a call is made for most fields of most rows.
class Interpreter::Arguments
{
public:
    explicit Arguments(size_t count) : m_temps(qsizetype(count)), m_slots(qsizetype(count)) {}
    Value& temp(size_t i) { return m_temps[qsizetype(i)]; }
    Value*& slot(size_t i) { return m_slots[qsizetype(i)]; }
    ArgList list() { return ArgList{m_slots.data(), int(m_slots.size())}; }

private:
    static constexpr qsizetype kInline = 4;
    QVarLengthArray<Value, kInline> m_temps;
    QVarLengthArray<Value*, kInline> m_slots;
};

} // namespace qorx::script
