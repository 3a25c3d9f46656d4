#pragma once

#include "HostObject.h"

#include <QObject>

#include <memory>

namespace qorx::script {

// A registry component seen by the script (ObjCnv): members are bound by name through late
// binding, once per class; each call converts the script's values to the operation's parameter
// types (Empty passes as "" or 0, Null to a typed parameter is error 94, Null to a variant
// parameter is a null). A component that offers its operations early-bound is called through them.
class ComponentObject : public HostObject
{
public:
    explicit ComponentObject(std::unique_ptr<QObject> object);
    ~ComponentObject() override;

    QString typeName() const override;
    const void* bindingKey() const override;
    MemberId bind(const QString& name) override;
    Value invoke(MemberId member, Access access, const ArgList& args, const Value* assigned) override;
    BoundCall bindCall(MemberId member, int argumentCount) override;

    QObject* object() const { return m_object.get(); }

    struct ClassMembers;

private:
    std::unique_ptr<QObject> m_object;
    ClassMembers* m_members;
};

} // namespace qorx::script
