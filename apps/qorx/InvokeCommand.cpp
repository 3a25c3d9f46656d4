/*
 * Drives one component by name from plain text. The arguments are split into property assignments,
 * an operation, its arguments and the names to print; then the component is created, its events
 * are hooked, the properties are set and the operation is called through the late:: functions.
 * What it raised, returned and left in its error properties goes to io.out. The exit status is 2
 * for bad usage, 1 for a QorxError or a result of False, and 0 otherwise.
 */
#include "CommandOptions.h"
#include "Commands.h"

#include "ComponentRegistry.h"
#include "CurrentError.h"
#include "QorxError.h"
#include "TextStream.h"

#include <algorithm>
#include <vector>

namespace qorx::host {

namespace {

void printHelp(QTextStream& out)
{
    out << "Usage: qorx invoke CLASS [Property=Value ...] OPERATION [ARG ...] [--print PROPERTY ...]\n\n"
        << "Creates the component registered as CLASS (\"Library.Class\", any letter case), sets the\n"
        << "properties, calls OPERATION with the arguments and prints its result, the events it raised,\n"
        << "its error properties and the properties named after --print.\n\n"
        << "Values are text, converted to each property's and parameter's type. Two typed values:\n"
        << "  Property=stream:PATH   for a log-stream property (LogFileName, LogFileObject,\n"
        << "                         LogFileStream): a single-byte (Latin-1) text stream appended to\n"
        << "                         PATH, created when missing, closed when the command ends\n"
        << "  OpenConnection=CONN    a connection property (OpenConnection, ActiveConnection) takes a\n"
        << "                         connection string and opens it\n\n"
        << "Exits 1 when the operation fails or returns False. When it returns False with its error\n"
        << "properties empty, the thread's current-error record is printed if the component left one.\n";
}

QString show(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("(nothing)");
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Lists are joined here because QVariant::toString() gives an empty string for a list that
    // does not hold exactly one item; likewise it would write a bool in lower case.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

// Matched in this exact letter case. The rest of the value is the path: stream:run.log opens
// run.log.
const QString kStreamPrefix = QStringLiteral("stream:");

// A property that takes a log stream: one of the names the components give it, or any property
// that takes an object.
bool takesStream(const QObject* object, const QString& name)
{
    static const QStringList logNames = {QStringLiteral("LogFileName"), QStringLiteral("LogFileObject"),
                                         QStringLiteral("LogFileStream")};
    // With an invalid type the answer is no even for a log name, so the value goes on to
    // late::setProperty as plain text and any complaint comes from there.
    const QMetaType type = late::propertyType(object, name);
    if (!type.isValid())
        return false;
    return logNames.contains(name, Qt::CaseInsensitive) || type.flags().testFlag(QMetaType::PointerToQObject);
}

bool isErrorProperty(const QString& name)
{
    // A substring test in any letter case, so both LastError and ERRNUM qualify.
    return name.contains(QStringLiteral("err"), Qt::CaseInsensitive);
}

} // namespace

int runInvoke(const QStringList& args, Io& io)
{
    // The command's own grammar: help stands where the class or the operation would; every other
    // argument is a value of the call.
    const qsizetype operationAt = std::find_if(args.begin() + std::min<qsizetype>(1, args.size()), args.end(),
                                               [](const QString& a) { return !a.contains(QLatin1Char('=')); }) -
                                  args.begin();
    // operationAt is the first argument after the class without an equals sign, or the end of the
    // list, where value() gives an empty string. So Lib.Class A=1 --help prints the help, while in
    // Lib.Class Run --help the word is an argument of Run.
    if ((!args.isEmpty() && isHelp(args.first())) || isHelp(args.value(operationAt))) {
        printHelp(io.out);
        return 0;
    }
    // Also guards args[0] below against an empty list.
    if (args.size() < 2) {
        printHelp(io.err);
        return 2;
    }
    const QString className = args[0];
    QList<QPair<QString, QString>> properties;
    QString operation;
    QStringList operationArgs;
    QStringList toPrint;
    bool printing = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Once --print is seen, the words that follow are property names, even those with an
        // equals sign. For Lib.Class A=1 Run B=2 --print C the loop gives the property A, the
        // operation Run, the argument B=2 and the name C to print.
        if (a == QStringLiteral("--print")) {
            printing = true;
        } else if (printing) {
            toPrint << a;
        } else if (operation.isEmpty() && a.contains(QLatin1Char('='))) {
            // Split at the first equals sign, so a connection string keeps its own:
            // OpenConnection=Provider=X;User ID=u gives the value Provider=X;User ID=u.
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            properties.append({a.left(eq), a.mid(eq + 1)});
        } else if (operation.isEmpty()) {
            operation = a;
        } else {
            operationArgs << a;
        }
    }
    // Reached by Lib.Class A=1, which has two arguments and so passes the size check.
    if (operation.isEmpty()) {
        io.err << "qorx invoke: no operation given\n";
        return 2;
    }
    try {
        // Streams outlive the component that writes to them, and are closed after it is gone.
        std::vector<std::unique_ptr<TextStream>> streams;
        std::unique_ptr<QObject> object = ComponentRegistry::instance().create(className);
        // Hooked before the properties are set, so that events raised by a setter can be shown
        // too. Being declared after the object, the sink is destroyed before it.
        EventSink events(object.get(), [&](const QString& name, const QVariantList& values) {
            QStringList shown;
            for (const QVariant& v : values)
                shown << show(v);
            io.out << "Event: " << name << "(" << shown.join(QStringLiteral(", ")) << ")\n";
        });
        // Set in the order given, so a property that depends on another must come after it on the
        // command line.
        for (const auto& p : properties) {
            if (p.second.startsWith(kStreamPrefix) && takesStream(object.get(), p.first)) {
                const QString path = p.second.mid(kStreamPrefix.size());
                if (path.isEmpty())
                    throw QorxError(err::InvalidCall, p.first,
                                    p.first + QStringLiteral("=stream: needs a file"));
                // The vector owns the stream and the component gets a bare pointer. The pointer
                // stays valid when the vector grows, as only the unique_ptr moves and not the
                // stream.
                streams.push_back(TextStream::open(path, TextStream::Mode::Append));
                late::setProperty(object.get(), p.first, QVariant::fromValue<QObject*>(streams.back().get()));
            } else {
                late::setProperty(object.get(), p.first, p.second);
            }
        }
        QVariantList callArgs;
        for (const QString& a : operationArgs)
            callArgs << a;
        // Cleared after creation and property setting, so a record read further down stems from
        // the call and not from the set-up.
        CurrentError::clear();
        const QVariant result = late::call(object.get(), operation, callArgs);
        if (result.isValid())
            io.out << "Result: " << show(result) << "\n";
        bool errorShown = false;
        for (const QString& name : late::propertyNames(object.get())) {
            if (!isErrorProperty(name))
                continue;
            const QVariant v = late::property(object.get(), name);
            // An empty value or 0 counts as no error. One property that passes sets errorShown,
            // which silences both fallback messages below.
            if (!show(v).isEmpty() && show(v) != QStringLiteral("0")) {
                io.out << name << ": " << show(v) << "\n";
                errorShown = true;
            }
        }
        for (const QString& name : toPrint)
            io.out << name << ": " << show(late::property(object.get(), name)) << "\n";
        // A failure is a result of type bool that is False. An operation that returns the number 0
        // or nothing ends with exit status 0.
        const bool failed = (result.metaType().id() == QMetaType::Bool && !result.toBool());
        const CurrentError current = CurrentError::get();
        if (failed && !errorShown && current.isSet())
            io.out << "Current error: " << current.number << ": " << current.description << "\n";
        else if (failed && !errorShown)
            io.err << "qorx invoke: " << operation << " returned False\n";
        return failed ? 1 : 0;
    } catch (const QorxError& e) {
        // The component and its streams are already destroyed here, and event lines written before
        // the error stay in the output.
        io.err << "qorx invoke: error " << e.number() << ": " << e.description() << "\n";
        return 1;
    }
}

} // namespace qorx::host
