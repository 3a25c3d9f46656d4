#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace qorx {
class QorxError;
class TextStream;
} // namespace qorx

namespace qorx::xmlgen {

struct GeneratorContext;
class XmlRepository;

// What both generator components show besides their settings: where the repository comes from and
// the log stream the host lent them, which may go away before they do. A base of each component
// beside QObject, so that their Q_PROPERTY lines name these functions.
class ComponentLink
{
public:
    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString& value) { m_connectionString = value; }
    QObject* logFile() const;
    void setLogFile(QObject* stream);
    void setLogStream(TextStream* stream);
    // Reads go through `repository` instead of a connection opened from ConnectionString.
    void setRepository(std::shared_ptr<XmlRepository> repository) { m_repository = std::move(repository); }

protected:
    ComponentLink() = default;
    ~ComponentLink() = default;
    // The component's own context, a member constructed after this base: the component's
    // constructor hands it over in its body, before anything else is called.
    void linkContext(GeneratorContext& ctx) { m_linkedCtx = &ctx; }

    // Runs an operation with a repository for its duration; a failure that escapes the operation's
    // own handler becomes the context's errorDescription by `describe`, and False.
    bool runWithRepository(const std::function<bool()>& operation,
                           const std::function<QString(const QorxError&)>& describe) const;
    // The injected repository, or a new one opened from the connection string.
    std::shared_ptr<XmlRepository> repositoryForReads() const;

private:
    GeneratorContext* m_linkedCtx = nullptr;
    QString m_connectionString;
    QPointer<TextStream> m_log;
    std::shared_ptr<XmlRepository> m_repository;
};

// ClearXMLDirectory: trims the XML path and, for True and a path left, deletes the folder with
// everything in it and makes it again. Only the folder given goes: the empty path, "/" and the home
// folder are refused. Throws QorxError.
void recreateXmlFolder(QString& xmlPath, bool clear);

} // namespace qorx::xmlgen
