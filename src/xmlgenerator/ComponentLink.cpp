#include "ComponentLink.h"

#include "FileSystem.h"
#include "GeneratorContext.h"
#include "QorxError.h"
#include "SqlXmlRepository.h"
#include "TextStream.h"
#include "Vb.h"

#include <QDir>

namespace qorx::xmlgen {

QObject* ComponentLink::logObject() const
{
    return log.data();
}

void ComponentLink::setLog(GeneratorContext& ctx, TextStream* stream)
{
    log = stream;
    ctx.log = stream;
}

bool ComponentLink::run(GeneratorContext& ctx, const std::function<bool()>& operation,
                        const std::function<QString(const QorxError&)>& describe) const
{
    return withRepository(ctx, repository, connectionString, log.data(), operation, describe);
}

void recreateXmlFolder(QString& xmlPath, bool clear)
{
    xmlPath = vb::Trim(xmlPath);
    if (!clear || xmlPath.isEmpty())
        return;
    fs::deleteTree(xmlPath);
    if (!QDir().mkdir(xmlPath))
        throw QorxError(err::PathNotFound, QStringLiteral("ClearXMLDirectory"),
                        runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + xmlPath);
}

} // namespace qorx::xmlgen
