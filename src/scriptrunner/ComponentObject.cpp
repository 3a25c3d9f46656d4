#include "ComponentObject.h"

#include "ComponentRegistry.h"
#include "EarlyBinding.h"
#include "QorxError.h"
#include "ValueOps.h"

#include <QMetaMethod>
#include <QMutex>
#include <QVarLengthArray>

#include <deque>
#include <map>

namespace qorx::script {

// The members of one class that scripts have bound so far; MemberIds index it.
struct ComponentObject::ClassMembers
{
    struct Method
    {
        int index = -1;
        std::vector<QMetaType> parameters;
        QMetaType result;
        // Texts, whole numbers and variants in, a text out (the conversion functions): called
        // straight through the class's dispatcher, without a variant list.
        bool direct = false;
        // The same kind of method offered early-bound by the component (texts, whole and real
        // numbers, variants in, a text out): called through a plain function.
        EarlyBound::Operation early = nullptr;
    };
    struct Entry
    {
        QString name;
        bool property = false;
        std::map<int, Method> methodByArity; // argument count -> method
    };
    // A deque, so that a Method bound at a call site keeps its place while members are added.
    std::deque<Entry> entries;
};

namespace {

ComponentObject::ClassMembers& membersOf(const QMetaObject* meta)
{
    static QMutex mutex;
    static std::map<const QMetaObject*, ComponentObject::ClassMembers> classes;
    QMutexLocker lock(&mutex);
    return classes[meta];
}

QVariant argument(const Value& v, const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::QVariant:
        if (v.isNull())
            return QVariant();
        return QVariant(ops::toString(v));
    case QMetaType::QString: return QVariant(ops::toString(v));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short: return QVariant(ops::toLong(v));
    case QMetaType::Double:
    case QMetaType::Float: return QVariant(ops::toDouble(v));
    case QMetaType::Bool: return QVariant(ops::toBoolean(v));
    default: break;
    }
    return QVariant(ops::toString(v));
}

Value resultOf(const QVariant& v)
{
    if (!v.isValid())
        return Value();
    if (v.isNull())
        return v.typeId() == QMetaType::QString ? Value(QString()) : Value::null();
    switch (v.typeId()) {
    case QMetaType::QString: return Value(v.toString());
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt: return Value::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Value(v.toDouble());
    case QMetaType::QDateTime: return Value(ops::dateFrom(v.toDateTime()));
    case QMetaType::QDate: return Value(ops::dateFrom(v.toDate(), QTime(0, 0)));
    default: return Value(v.toString());
    }
}

constexpr int kDirectArguments = 4;

// The call of a method whose parameters are texts, whole numbers or variants and whose result is
// a text, with the arguments converted as the variant path converts them.
Value callDirect(QObject* o, const ComponentObject::ClassMembers::Method& method, const ArgList& args)
{
    QString texts[kDirectArguments];
    int numbers[kDirectArguments] = {};
    QVariant variants[kDirectArguments];
    void* argv[kDirectArguments + 1] = {};
    QString result;
    argv[0] = &result;
    for (int i = 0; i < args.count; ++i) {
        const Value& v = args[i];
        switch (method.parameters[size_t(i)].id()) {
        case QMetaType::QString:
            if (v.isNull())
                throw QorxError::runtime(err::InvalidUseOfNull);
            // A text is handed over where it lies: the parameters are const references.
            if (v.isString()) {
                argv[i + 1] = const_cast<QString*>(&v.string());
                break;
            }
            texts[i] = ops::toString(v);
            argv[i + 1] = &texts[i];
            break;
        case QMetaType::Int:
            if (v.isNull())
                throw QorxError::runtime(err::InvalidUseOfNull);
            numbers[i] = ops::toLong(v);
            argv[i + 1] = &numbers[i];
            break;
        default:
            if (!v.isNull())
                variants[i] = QVariant(ops::toString(v));
            argv[i + 1] = &variants[i];
            break;
        }
    }
    if (QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, method.index, argv) >= 0)
        throw QorxError::runtime(err::MemberNotSupported);
    return Value(std::move(result));
}

// The early-bound call, with the arguments converted as the variant path converts them.
Value callEarly(const QObject& o, const ComponentObject::ClassMembers::Method& method, const ArgList& args)
{
    // Nothing is zeroed that is not passed: a call runs per field of every row.
    EarlyBound::Argument converted[kDirectArguments];
    // Texts made from other values: few calls need one, and the inline room stays in place for
    // the at most kDirectArguments of them.
    QVarLengthArray<QString, kDirectArguments> made;
    const auto text = [&made](const Value& v) {
        made.append(ops::toString(v));
        return &made.back();
    };
    for (int i = 0; i < args.count; ++i) {
        const Value& v = args[i];
        EarlyBound::Argument& to = converted[i];
        to = {nullptr, 0, 0.0};
        switch (method.parameters[size_t(i)].id()) {
        case QMetaType::QString:
            if (v.isNull())
                throw QorxError::runtime(err::InvalidUseOfNull);
            to.text = v.isString() ? &v.string() : text(v);
            break;
        case QMetaType::Int:
            if (v.isNull())
                throw QorxError::runtime(err::InvalidUseOfNull);
            to.number = ops::toLong(v);
            break;
        case QMetaType::Double:
            if (v.isNull())
                throw QorxError::runtime(err::InvalidUseOfNull);
            to.real = ops::toDouble(v);
            break;
        default:
            if (v.isNull())
                break;
            to.text = v.isString() ? &v.string() : text(v);
            break;
        }
    }
    return Value(method.early(o, converted));
}

Value callBound(HostObject& object, const void* binding, const ArgList& args)
{
    return callEarly(*static_cast<ComponentObject&>(object).object(),
                     *static_cast<const ComponentObject::ClassMembers::Method*>(binding), args);
}

} // namespace

ComponentObject::ComponentObject(std::unique_ptr<QObject> object)
    : m_object(std::move(object)), m_members(&membersOf(m_object->metaObject()))
{
}

ComponentObject::~ComponentObject() = default;

QString ComponentObject::typeName() const
{
    return QString::fromLatin1(m_object->metaObject()->className()).section(QStringLiteral("::"), -1);
}

const void* ComponentObject::bindingKey() const
{
    return m_object->metaObject();
}

MemberId ComponentObject::bind(const QString& name)
{
    ClassMembers& members = *m_members;
    for (size_t i = 0; i < members.entries.size(); ++i)
        if (members.entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return MemberId(i);
    ClassMembers::Entry entry;
    entry.name = name;
    if (late::hasProperty(m_object.get(), name)) {
        entry.property = true;
    } else {
        bool found = false;
        for (const QString& op : late::operationNames(m_object.get()))
            found = found || op.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            return NoMember;
    }
    members.entries.push_back(std::move(entry));
    return MemberId(members.entries.size() - 1);
}

namespace {

// The method of that name for that argument count, found once per class.
const ComponentObject::ClassMembers::Method& methodFor(const QObject* o, ComponentObject::ClassMembers::Entry& entry,
                                                       int argumentCount)
{
    auto known = entry.methodByArity.find(argumentCount);
    if (known != entry.methodByArity.end())
        return known->second;
    ComponentObject::ClassMembers::Method method;
    method.index = late::findOperation(o, entry.name, argumentCount);
    const QMetaMethod meta = o->metaObject()->method(method.index);
    method.result = meta.returnMetaType();
    method.direct = method.result.id() == QMetaType::QString && argumentCount <= kDirectArguments;
    bool early = method.direct;
    for (int i = 0; i < argumentCount; ++i) {
        method.parameters.push_back(meta.parameterMetaType(i));
        const int id = method.parameters.back().id();
        method.direct = method.direct && (id == QMetaType::QString || id == QMetaType::Int || id == QMetaType::QVariant);
        early = early && (id == QMetaType::QString || id == QMetaType::Int || id == QMetaType::Double ||
                          id == QMetaType::QVariant);
    }
    if (early)
        if (const auto* offered = qobject_cast<const EarlyBound*>(o))
            method.early = offered->earlyOperation(method.index);
    return entry.methodByArity.emplace(argumentCount, std::move(method)).first->second;
}

} // namespace

BoundCall ComponentObject::bindCall(MemberId member, int argumentCount)
{
    ClassMembers::Entry& entry = m_members->entries[size_t(member)];
    if (entry.property)
        return {};
    const ClassMembers::Method& method = methodFor(m_object.get(), entry, argumentCount);
    if (!method.early)
        return {};
    return {&callBound, &method};
}

Value ComponentObject::invoke(MemberId member, Access access, const ArgList& args, const Value* assigned)
{
    ClassMembers::Entry& entry = m_members->entries[size_t(member)];
    QObject* o = m_object.get();
    if (entry.property) {
        if (assigned) {
            late::setProperty(o, entry.name, assigned->isNull() ? QVariant() : QVariant(ops::toString(*assigned)));
            return Value();
        }
        return resultOf(late::property(o, entry.name));
    }
    const ClassMembers::Method& method = methodFor(o, entry, args.count);
    if (method.early)
        return callEarly(*o, method, args);
    if (method.direct)
        return callDirect(o, method, args);
    QVariantList converted;
    converted.reserve(args.count);
    for (int i = 0; i < args.count; ++i) {
        const QMetaType& type = method.parameters[size_t(i)];
        const Value& v = args[i];
        if (v.isNull() && type.id() != QMetaType::QVariant)
            throw QorxError::runtime(err::InvalidUseOfNull);
        converted << argument(v, type);
    }
    (void)access;
    return resultOf(late::callOperation(o, method.index, converted));
}

} // namespace qorx::script
