#pragma once

#include "HostObject.h"
#include "ScriptError.h"

namespace qorx::script {

// The script's Err: the last error that a procedure under On Error Resume Next went past, or
// the one the runner caught. Number is its default member ("If Err Then").
class ErrObject : public NativeObject<ErrObject>
{
public:
    static const std::vector<Member>& members();

    QString typeName() const override { return QStringLiteral("ErrObject"); }
    MemberId defaultMember() override { return 0; }

    void set(const ScriptError& e);
    void clear();

    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }

private:
    long m_number = 0;
    QString m_description;
    QString m_source;
};

} // namespace qorx::script
