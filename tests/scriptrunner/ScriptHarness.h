#pragma once

// Runs a snippet of script text with a test object `Out` (Out.Write records "Type:text") and a
// CreateObject that makes "Test.Box" objects (one property, Value). The result is what Out
// recorded, joined by "|", or the error that left the script as "NUMBER at LINE:COLUMN", or the
// first compile error as "compile LINE:COLUMN: message".

#include "Compile.h"
#include "ErrObject.h"
#include "HostObject.h"
#include "Interpreter.h"
#include "ValueOps.h"

#include <QStringList>

namespace qorx::script::test {

inline QString shown(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Empty: return QStringLiteral("Empty");
    case Value::Kind::Null: return QStringLiteral("Null");
    case Value::Kind::Object:
    case Value::Kind::Array: return v.typeName();
    default: return v.typeName() + QLatin1Char(':') + ops::toString(v);
    }
}

class OutObject : public NativeObject<OutObject>
{
public:
    QStringList written;
    QString typeName() const override { return QStringLiteral("Out"); }
    static const std::vector<Member>& members()
    {
        static const std::vector<Member> table = {
            {"Write", [](OutObject& o, Access, const ArgList& a, const Value*) {
                 QStringList parts;
                 for (int i = 0; i < a.count; ++i)
                     parts << shown(a[i]);
                 o.written << parts.join(QLatin1Char(','));
                 return Value();
             }}};
        return table;
    }
};

class BoxObject : public NativeObject<BoxObject>
{
public:
    Value value;
    QString typeName() const override { return QStringLiteral("Box"); }
    MemberId defaultMember() override { return 0; }
    static const std::vector<Member>& members()
    {
        static const std::vector<Member> table = {
            {"Value", [](BoxObject& b, Access, const ArgList&, const Value* assigned) {
                 if (assigned)
                     b.value = *assigned;
                 return b.value;
             }}};
        return table;
    }
};

inline QString runSnippet(const QString& text)
{
    CompiledScript compiled = compileScript(text, {QStringLiteral("Out")});
    if (!compiled.errors.empty()) {
        const Diagnostic& d = compiled.errors.front();
        return QStringLiteral("compile %1:%2: %3").arg(d.pos.line).arg(d.pos.column).arg(d.message);
    }
    Interpreter interpreter(compiled.program);
    auto out = std::make_shared<OutObject>();
    *interpreter.global(QStringLiteral("Out")) = Value(ObjectRef(out));
    interpreter.setObjectFactory([](const QString& progId) -> ObjectRef {
        if (progId == QLatin1String("Test.Box"))
            return std::make_shared<BoxObject>();
        return nullptr;
    });
    try {
        interpreter.runScriptLevel();
    } catch (const ScriptError& e) {
        out->written << QStringLiteral("%1 at %2:%3").arg(e.number()).arg(e.pos().line).arg(e.pos().column);
    }
    return out->written.join(QLatin1Char('|'));
}

} // namespace qorx::script::test
