#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace qorx {
class QorxError;
class TextStream;
} // namespace qorx

namespace qorx::xmlgen {

struct GeneratorContext;
class XmlRepository;

// What both generator components keep between their operations besides their settings: where the
// repository comes from and the log stream the host lent them, which may go away before they do.
struct ComponentLink
{
    QString connectionString;
    QPointer<TextStream> log;
    // Injected by the host; without one each operation opens its own from the connection string.
    std::shared_ptr<XmlRepository> repository;

    QObject* logObject() const;
    void setLog(GeneratorContext& ctx, TextStream* stream);
    // Runs an operation with a repository for its duration; a failure that escapes the operation's
    // own handler becomes ctx.errorDescription by `describe`, and False.
    bool run(GeneratorContext& ctx, const std::function<bool()>& operation,
             const std::function<QString(const QorxError&)>& describe) const;
};

// ClearXMLDirectory: trims the XML path and, for True and a path left, deletes the folder with
// everything in it and makes it again. Only the folder given goes: the empty path, "/" and the home
// folder are refused. Throws QorxError.
void recreateXmlFolder(QString& xmlPath, bool clear);

} // namespace qorx::xmlgen
