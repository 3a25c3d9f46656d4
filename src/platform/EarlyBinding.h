#pragma once

#include <QObject>
#include <QString>

namespace qorx {

// An early-bound way into a component's text operations, for callers that call one operation
// very many times (a script's call site runs once per source row). The caller finds the
// operation once by its late-bound method index and then calls it through a plain function,
// without a variant list or the class's dispatcher. A component offers it by deriving from
// EarlyBound and naming it in Q_INTERFACES; callers reach it with qobject_cast, which works across
// the libraries the registry loads.
class EarlyBound
{
public:
    // One argument, converted by the caller to the parameter's declared type: `text` for a text
    // parameter and for a variant one (null there stands for a null value), `number` for a whole
    // number, `real` for a floating-point number. A plain aggregate: callers fill what they pass.
    struct Argument
    {
        const QString* text;
        qint32 number;
        double real;
    };
    using Operation = QString (*)(const QObject& self, const Argument* args);

    // The operation behind a method index of the component's meta-object, or null when that
    // method is only reached late-bound. It behaves exactly as the method called late-bound with
    // the same arguments.
    virtual Operation earlyOperation(int methodIndex) const = 0;

protected:
    ~EarlyBound() = default;
};

} // namespace qorx

Q_DECLARE_INTERFACE(qorx::EarlyBound, "qorx.EarlyBound/1")
