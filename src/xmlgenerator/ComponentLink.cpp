/*
 * Connects a generator component to its log stream and repository, and remakes the XML folder. The
 * stream is held weakly, so that a host may destroy it first; each operation is then given null in
 * its place. An injected repository takes precedence over the connection string.
 */
#include "ComponentLink.h"

#include "FileSystem.h"
#include "GeneratorContext.h"
#include "QorxError.h"
#include "SqlXmlRepository.h"
#include "TextStream.h"
#include "Vb.h"

#include <QDir>

namespace qorx::xmlgen {

QObject* ComponentLink::logFile() const
{
    return m_log.data();
}

void ComponentLink::setLogFile(QObject* stream)
{
    // An object that is no TextStream casts to null, which unsets the log.
    setLogStream(qobject_cast<TextStream*>(stream));
}

void ComponentLink::setLogStream(TextStream* stream)
{
    m_log = stream;
    m_linkedCtx->log = stream;
}

bool ComponentLink::runWithRepository(const std::function<bool()>& operation,
                                      const std::function<QString(const QorxError&)>& describe) const
{
    return withRepository(*m_linkedCtx, m_repository, m_connectionString, m_log.data(), operation, describe);
}

std::shared_ptr<XmlRepository> ComponentLink::repositoryForReads() const
{
    return m_repository ? m_repository : std::make_shared<SqlXmlRepository>(m_connectionString);
}

void recreateXmlFolder(QString& xmlPath, bool clear)
{
    xmlPath = vb::Trim(xmlPath);
    if (!clear || xmlPath.isEmpty())
        return;
    fs::deleteTree(xmlPath);
    // mkdir makes only the last folder of the path, so a missing parent ends in the error.
    if (!QDir().mkdir(xmlPath))
        throw QorxError(err::PathNotFound, QStringLiteral("ClearXMLDirectory"),
                        runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + xmlPath);
}

} // namespace qorx::xmlgen
