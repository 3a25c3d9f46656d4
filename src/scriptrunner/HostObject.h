#pragma once

#include "Value.h"

#include <QString>

#include <functional>
#include <vector>

namespace qorx::script {

using MemberId = int;
inline constexpr MemberId NoMember = -1;

// How a member is reached: read (a value is wanted, with or without arguments), called as a
// statement (the result is dropped), or assigned with "=" (Let) or "Set".
enum class Access { Get, Call, Let, Set };

// The arguments of one call. An argument is a slot: a script variable passed by reference or a
// temporary, so a member may write back. A null slot is an argument left out ("Err.Raise 5,,x").
struct ArgList
{
    Value* const* items = nullptr;
    int count = 0;

    bool has(int i) const { return i < count && items[i] != nullptr; }
    // The argument's value; Empty when left out or past the end.
    const Value& operator[](int i) const { return has(i) ? *items[i] : kLeftOut; }

private:
    static inline const Value kLeftOut;
};

class HostObject;

// A member bound for one argument count, called straight by the call site that bound it: no
// lookup of the member or its overload per call. `binding` is the object class's own datum.
struct BoundCall
{
    Value (*call)(HostObject& object, const void* binding, const ArgList& args) = nullptr;
    const void* binding = nullptr;
    // For a member read without arguments whose value the object keeps (a field's value of the
    // current row): where that value lies, valid until the object next changes, so that
    // "x = f.Value" copies it into x once; null where the class offers none. Fails as `call` does.
    const Value* (*peek)(HostObject& object, const void* binding) = nullptr;
};

// An object the script reaches by name: the runner's objects, recordsets, fields, writers and the
// registry's components (through an adapter over late binding). A call site binds a member name
// once per object class and keeps the MemberId; member names ignore letter case.
class HostObject
{
public:
    virtual ~HostObject() = default;

    virtual QString typeName() const = 0;
    // Objects whose key is equal share their MemberIds (one key per class).
    virtual const void* bindingKey() const = 0;
    // NoMember when the object has no member of that name.
    virtual MemberId bind(const QString& name) = 0;
    // `assigned` is the value of a Let or Set, null otherwise. Errors are thrown as QorxError or
    // ScriptError; the call site adds its position.
    virtual Value invoke(MemberId member, Access access, const ArgList& args, const Value* assigned) = 0;
    // The member reached when the object stands where a plain value is wanted ("If Err Then",
    // "x = rs.Fields(0)") or is called with arguments ("rs(0)"); NoMember when it has none.
    virtual MemberId defaultMember() { return NoMember; }
    // The member read or called with `argumentCount` arguments (no Let or Set), bound early for
    // every object of this binding key; an empty BoundCall where the object class binds none, and
    // the call site goes through invoke. Errors are thrown as invoke throws them.
    virtual BoundCall bindCall(MemberId member, int argumentCount)
    {
        (void)member;
        (void)argumentCount;
        return {};
    }
};

// A host object whose members come from one fixed table per class: name and handler.
template <typename Derived>
class NativeObject : public HostObject
{
public:
    using Handler = std::function<Value(Derived&, Access, const ArgList&, const Value*)>;
    struct Member
    {
        const char* name;
        Handler handler;
    };

    const void* bindingKey() const override { return &Derived::members(); }
    MemberId bind(const QString& name) override
    {
        const std::vector<Member>& table = Derived::members();
        for (size_t i = 0; i < table.size(); ++i)
            if (name.compare(QLatin1String(table[i].name), Qt::CaseInsensitive) == 0)
                return MemberId(i);
        return NoMember;
    }
    Value invoke(MemberId member, Access access, const ArgList& args, const Value* assigned) override
    {
        return Derived::members()[size_t(member)].handler(static_cast<Derived&>(*this), access, args, assigned);
    }
};

} // namespace qorx::script
