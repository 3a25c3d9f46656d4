#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace qorx {

// Creates components by their class name "Library.Class", the name stored settings and generated
// scripts use to ask for them. Libraries register their classes when they are loaded; a class
// whose library is not loaded yet is found by loading the deliverable that holds its library on demand.
class ComponentRegistry
{
public:
    using Factory = std::function<QObject*()>;

    static ComponentRegistry& instance();

    // Registers a class; the name is matched without regard to case. `meta` tells what the class
    // is built on: a widget class (a QWidget below it) is only created under a QApplication.
    void registerClass(const QString& className, Factory factory, const QMetaObject* meta = nullptr);
    bool isRegistered(const QString& className) const;
    QStringList classNames() const;

    // A new instance owned by the caller. Throws QorxError 429 when the class is unknown, its
    // library cannot be loaded, or it is a widget class and the program runs no QApplication
    // (constructing a widget then would abort the whole program).
    std::unique_ptr<QObject> create(const QString& className);

    // The deliverable file (without "lib" and ".so") that holds a type library.
    static QString deliverableOf(const QString& library);
    // Folders searched for deliverables: $QORX_LIB_PATH, then the host's ../lib and its own folder.
    static QStringList libraryFolders();

private:
    ComponentRegistry() = default;
    bool loadLibraryFor(const QString& className);

    struct Entry
    {
        QString name;
        Factory factory;
        bool needsApplication = false;
    };
    std::vector<Entry> m_entries;
};

// Registers a class at load time of the library that defines it.
struct ComponentRegistration
{
    ComponentRegistration(const char* className, ComponentRegistry::Factory factory,
                          const QMetaObject* meta = nullptr)
    {
        ComponentRegistry::instance().registerClass(QString::fromLatin1(className), std::move(factory), meta);
    }
};

#define QORX_REGISTER_COMPONENT(ClassName, Type)                                                             \
    static const ::qorx::ComponentRegistration qorxRegistration_##Type                                       \
    {                                                                                                        \
        ClassName, []() -> QObject* { return new Type; }, &Type::staticMetaObject                            \
    }

// Late binding of members by name, without regard to case: scripts and hosts spell member names
// in any case.
namespace late {

// Throws QorxError 438 when the object has no such property or the value does not fit.
void setProperty(QObject* object, const QString& name, const QVariant& value);
QVariant property(QObject* object, const QString& name);
bool hasProperty(const QObject* object, const QString& name);
// The declared type of a property; invalid when the object has no such property.
QMetaType propertyType(const QObject* object, const QString& name);

// Calls an invokable operation, of any number of parameters, with arguments converted to its
// parameter types; returns its result (invalid for a void operation). Throws QorxError 438 for an
// unknown operation, 5 when no overload takes the given number of arguments, 13 when an argument
// does not convert.
QVariant call(QObject* object, const QString& operation, const QVariantList& args = {});

// call() in two steps, for callers that call one operation many times (a script's call site):
// findOperation looks the name up once and throws as call() does; callOperation takes the index
// it returned and converts the arguments as call() does.
int findOperation(const QObject* object, const QString& operation, int argumentCount);
QVariant callOperation(QObject* object, int methodIndex, const QVariantList& args);

// Names of properties and invokable operations, as declared.
QStringList propertyNames(const QObject* object);
QStringList operationNames(const QObject* object);

} // namespace late

// Receives every signal ("event") of an object as its name and arguments.
class EventSink : public QObject
{
public:
    using Handler = std::function<void(const QString& event, const QVariantList& args)>;

    EventSink(QObject* source, Handler handler);
    int qt_metacall(QMetaObject::Call call, int id, void** args) override;

private:
    QObject* m_source;
    Handler m_handler;
    std::vector<int> m_signalIndexes;
};

} // namespace qorx
