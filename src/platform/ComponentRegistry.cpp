#include "ComponentRegistry.h"

#include "LibraryFolders.h"
#include "QorxError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaMethod>
#include <QMetaProperty>

#include <cmath>
#include <vector>

namespace qorx {

ComponentRegistry& ComponentRegistry::instance()
{
    static ComponentRegistry registry;
    return registry;
}

namespace {

// Known by the name of its base class: the platform library links no widget library.
bool isWidgetClass(const QMetaObject* meta)
{
    for (; meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), "QWidget") == 0)
            return true;
    return false;
}

bool runsApplication()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

} // namespace

void ComponentRegistry::registerClass(const QString& className, Factory factory, const QMetaObject* meta)
{
    const bool needsApplication = isWidgetClass(meta);
    for (auto& e : m_entries) {
        if (e.name.compare(className, Qt::CaseInsensitive) == 0) {
            e.factory = std::move(factory);
            e.needsApplication = needsApplication;
            return;
        }
    }
    m_entries.push_back({className, std::move(factory), needsApplication});
}

bool ComponentRegistry::isRegistered(const QString& className) const
{
    for (const auto& e : m_entries)
        if (e.name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList ComponentRegistry::classNames() const
{
    QStringList names;
    for (const auto& e : m_entries)
        names << e.name;
    return names;
}

std::unique_ptr<QObject> ComponentRegistry::create(const QString& className)
{
    if (!isRegistered(className))
        loadLibraryFor(className);
    for (const auto& e : m_entries) {
        if (e.name.compare(className, Qt::CaseInsensitive) == 0) {
            if (e.needsApplication && !runsApplication())
                throw QorxError(err::CannotCreateObject, className,
                                className + QStringLiteral(" needs a QApplication; use qorx-editor"));
            std::unique_ptr<QObject> object(e.factory());
            if (object)
                return object;
            break;
        }
    }
    throw QorxError(err::CannotCreateObject, className,
                    QStringLiteral("ActiveX component can't create object: ") + className);
}

QString ComponentRegistry::deliverableOf(const QString& library)
{
    // Type libraries whose deliverable carries another name. A plain table, compared in place: a
    // command creates its first component at start, where a hash table built for nine names
    // and a lower-case copy of the name cost more than the comparisons.
    static constexpr struct
    {
        const char* library;
        const char* deliverable;
    } renamed[] = {
        {"ZelkMappingObjects", "Qorx20MappingObjects"},
        {"ZelkLGYMappingObjects", "Qorx20LGYMappingObjects"},
        {"Qorx20LGYQueryParser", "Qorx20LGYMappingObjects"},
        {"Qorx20UserMgt", "Vek20UserMgt"},
        {"QorxMapRuleEditor", "MapRuleEditor"},
        {"Qorx20ShowMapObjectCtl", "Qorx20ShowMapObject"},
        {"Qorx21FunctionControl", "Qorx21Functioncontrol"},
        {"Qorx20DDC", "Qorx20DDCdll"},
        {"Tarvo", "QorxTarvoClient"},
    };
    for (const auto& r : renamed)
        if (library.compare(QLatin1String(r.library), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.deliverable);
    return library;
}

QStringList ComponentRegistry::libraryFolders()
{
    return qorx::libraryFolders();
}

bool ComponentRegistry::loadLibraryFor(const QString& className)
{
    const int dot = className.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const QString deliverable = deliverableOf(className.left(dot));
    for (const QString& folder : qorx::libraryFolders()) {
        const QString path = deliverableFile(folder, deliverable);
        if (path.isEmpty())
            continue;
        QLibrary lib(path);
        lib.setLoadHints(QLibrary::ExportExternalSymbolsHint);
        // Left loaded for the life of the process: the registered factories live in it.
        if (lib.load() && isRegistered(className))
            return true;
    }
    return false;
}

namespace late {
namespace {

// Searched from the most derived class down, so that a class's own member hides one of a base
// class that differs only in letter case (a control's "Enabled" or "Setfocus" over QWidget's
// "enabled" and "setFocus").
int findProperty(const QMetaObject* meta, const QString& name)
{
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QorxError notSupported(const QObject* object, const QString& member)
{
    return QorxError(err::MemberNotSupported, QString::fromLatin1(object->metaObject()->className()),
                     QStringLiteral("Object doesn't support this property or method: ") + member);
}

// Members from every class between QObject and the object's own class: a component may build on
// another component (the legacy build's classes extend the standard ones).
int firstOwnMethod()
{
    return QObject::staticMetaObject.methodCount();
}

int firstOwnProperty()
{
    return QObject::staticMetaObject.propertyCount();
}

bool isInvokable(const QMetaMethod& m)
{
    return m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot;
}

// The range of a whole-number type, when `type` is one.
bool wholeNumberRange(const QMetaType& type, double& low, double& high)
{
    switch (type.id()) {
    case QMetaType::Short: low = -32768.0; high = 32767.0; return true;
    case QMetaType::UShort: low = 0.0; high = 65535.0; return true;
    case QMetaType::Int:
    case QMetaType::Long: low = -2147483648.0; high = 2147483647.0; return true;
    case QMetaType::UInt:
    case QMetaType::ULong: low = 0.0; high = 4294967295.0; return true;
    case QMetaType::SChar:
    case QMetaType::Char: low = -128.0; high = 127.0; return true;
    case QMetaType::UChar: low = 0.0; high = 255.0; return true;
    default: return false;
    }
}

// A value converted for a parameter or property of `type`, as the scripting language converts it:
// a number outside a whole-number type's range raises 6 (overflow) instead of wrapping, and a
// text that reads as no finite number raises 13 (type mismatch) instead of NaN or infinity.
QVariant convertedFor(const QVariant& value, const QMetaType& type, const QString& name)
{
    if (type.id() == QMetaType::QVariant || value.metaType() == type)
        return value;
    const bool fromText = value.metaType().id() == QMetaType::QString;
    double low = 0, high = 0;
    const bool whole = wholeNumberRange(type, low, high);
    if (whole || type.id() == QMetaType::Double || type.id() == QMetaType::Float) {
        bool ok = true;
        double number = 0;
        if (fromText) {
            const QString text = value.toString().trimmed();
            const qlonglong n = text.toLongLong(&ok);
            number = ok ? static_cast<double>(n) : text.toDouble(&ok);
            if (ok && !std::isfinite(number))
                throw QorxError(err::TypeMismatch, name, runtimeErrorText(err::TypeMismatch));
        } else {
            number = value.toDouble(&ok);
        }
        if (ok && whole && (number < low - 0.5 || number >= high + 0.5))
            throw QorxError(err::Overflow, name, runtimeErrorText(err::Overflow));
    }
    QVariant v = value;
    if (!v.convert(type))
        throw QorxError(err::TypeMismatch, name, runtimeErrorText(err::TypeMismatch));
    return v;
}

} // namespace

bool hasProperty(const QObject* object, const QString& name)
{
    return findProperty(object->metaObject(), name) >= 0;
}

QMetaType propertyType(const QObject* object, const QString& name)
{
    const int index = findProperty(object->metaObject(), name);
    return index < 0 ? QMetaType() : object->metaObject()->property(index).metaType();
}

void setProperty(QObject* object, const QString& name, const QVariant& value)
{
    const QMetaObject* meta = object->metaObject();
    const int index = findProperty(meta, name);
    if (index < 0 || !meta->property(index).isWritable())
        throw notSupported(object, name);
    QMetaProperty prop = meta->property(index);
    if (!prop.write(object, convertedFor(value, prop.metaType(), name)))
        throw QorxError(err::TypeMismatch, name, runtimeErrorText(err::TypeMismatch));
}

QVariant property(QObject* object, const QString& name)
{
    const QMetaObject* meta = object->metaObject();
    const int index = findProperty(meta, name);
    if (index < 0 || !meta->property(index).isReadable())
        throw notSupported(object, name);
    return meta->property(index).read(object);
}

// Searched from the most derived class down, as properties are.
int findOperation(const QObject* object, const QString& operation, int argumentCount)
{
    const QMetaObject* meta = object->metaObject();
    bool nameFound = false;
    for (int i = meta->methodCount() - 1; i >= firstOwnMethod(); --i) {
        const QMetaMethod m = meta->method(i);
        if (!isInvokable(m) || QString::fromLatin1(m.name()).compare(operation, Qt::CaseInsensitive) != 0)
            continue;
        nameFound = true;
        if (m.parameterCount() == argumentCount)
            return i;
    }
    if (nameFound)
        throw QorxError(err::InvalidCall, operation, QStringLiteral("Wrong number of arguments: ") + operation);
    throw notSupported(object, operation);
}

QVariant callOperation(QObject* object, int methodIndex, const QVariantList& args)
{
    const QMetaMethod m = object->metaObject()->method(methodIndex);
    auto operation = [&] { return QString::fromLatin1(m.name()); };
    if (m.parameterCount() != args.size())
        throw QorxError(err::InvalidCall, operation(), QStringLiteral("Wrong number of arguments: ") + operation());
    // Arguments that already have the parameter's type are passed as they are; the list is only
    // copied when one needs converting.
    QVariantList converted;
    const QVariantList* use = &args;
    for (int p = 0; p < m.parameterCount(); ++p) {
        const QMetaType type = m.parameterMetaType(p);
        if (type.id() == QMetaType::QVariant || args[p].metaType() == type)
            continue;
        if (use == &args) {
            converted = args;
            use = &converted;
        }
        converted[p] = convertedFor(args[p], type, operation());
    }
    // One slot per parameter after the return slot, as the moc-generated dispatcher reads them:
    // any number of parameters works, unlike the ten of QGenericArgument.
    std::vector<void*> argv(static_cast<size_t>(use->size()) + 1, nullptr);
    for (qsizetype p = 0; p < use->size(); ++p)
        argv[static_cast<size_t>(p) + 1] = m.parameterMetaType(static_cast<int>(p)).id() == QMetaType::QVariant
                                               ? const_cast<void*>(static_cast<const void*>(&(*use)[p]))
                                               : const_cast<void*>((*use)[p].constData());
    QVariant result;
    const QMetaType returnType = m.returnMetaType();
    if (returnType.id() != QMetaType::Void && returnType.isValid()) {
        if (returnType.id() == QMetaType::QVariant) {
            argv[0] = &result;
        } else {
            result = QVariant(returnType);
            argv[0] = result.data();
        }
    }
    // A negative answer means the object's dispatcher took the call.
    if (QMetaObject::metacall(object, QMetaObject::InvokeMetaMethod, m.methodIndex(), argv.data()) >= 0)
        throw notSupported(object, operation());
    return result;
}

QVariant call(QObject* object, const QString& operation, const QVariantList& args)
{
    return callOperation(object, findOperation(object, operation, int(args.size())), args);
}

QStringList propertyNames(const QObject* object)
{
    QStringList names;
    const QMetaObject* meta = object->metaObject();
    for (int i = firstOwnProperty(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    return names;
}

QStringList operationNames(const QObject* object)
{
    QStringList names;
    const QMetaObject* meta = object->metaObject();
    for (int i = firstOwnMethod(); i < meta->methodCount(); ++i)
        if (isInvokable(meta->method(i)))
            names << QString::fromLatin1(meta->method(i).name());
    names.removeDuplicates();
    return names;
}

} // namespace late

EventSink::EventSink(QObject* source, Handler handler) : m_source(source), m_handler(std::move(handler))
{
    const QMetaObject* meta = source->metaObject();
    // Every signal is connected to one pseudo-slot index past QObject's own methods; the index
    // passed back in qt_metacall tells which signal fired.
    const int slotBase = QObject::staticMetaObject.methodCount();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() != QMetaMethod::Signal)
            continue;
        const int slot = slotBase + static_cast<int>(m_signalIndexes.size());
        QMetaObject::connect(source, i, this, slot, Qt::DirectConnection);
        m_signalIndexes.push_back(i);
    }
}

int EventSink::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < static_cast<int>(m_signalIndexes.size())) {
        const QMetaMethod signal = m_source->metaObject()->method(m_signalIndexes[id]);
        QVariantList values;
        for (int p = 0; p < signal.parameterCount(); ++p)
            values << QVariant(signal.parameterMetaType(p), args[p + 1]);
        if (m_handler)
            m_handler(QString::fromLatin1(signal.name()), values);
    }
    return -1;
}

} // namespace qorx
