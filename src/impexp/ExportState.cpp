#include "ExportState.h"

#include "Clock.h"
#include "ExportFile.h"
#include "ExportFormat.h"
#include "QorxError.h"
#include "Vb.h"

namespace qorx::impexp {

ExportState::ExportState(db::Connection& connection, ExportOptions options, QString folder)
    : m_connection(connection), m_options(options), m_folder(std::move(folder))
{
}

void ExportState::log(const QString& text)
{
    m_progress += format::Tab3 + text + logTime() + format::LineEnd;
}

void ExportState::note(const QString& text)
{
    m_progress += format::Tab3 + text + format::LineEnd;
}

std::unique_ptr<ExportFile> ExportState::createProfileFile(const QString& name)
{
    auto file = std::make_unique<ExportFile>(m_folder, name);
    m_profileFiles += name + format::LineEnd;
    return file;
}

std::unique_ptr<ExportFile> ExportState::createDictionaryFile(const QString& name)
{
    auto file = std::make_unique<ExportFile>(m_folder, name);
    m_dictionaryFiles += name + format::LineEnd;
    return file;
}

void ExportState::addApplication(const QString& code)
{
    m_applications += code + format::LineEnd;
}

void ExportState::setError(qint16 number, const QString& description)
{
    m_errorNumber = number;
    m_errorDescription = description;
}

bool ExportState::step(const QString& head, const std::function<bool()>& body)
{
    try {
        return body();
    } catch (const QorxError& e) {
        setError(999, head + QString::number(e.number()) + QStringLiteral("   ") + e.description());
        return false;
    }
}

QString logTime()
{
    const QDateTime now = Clock::now();
    return vb::ShortDate(now.date()) + QStringLiteral("   ") + vb::LongTime(now.time());
}

void checkNamePart(const QString& code)
{
    if (code.isEmpty() || code == QLatin1String(".") || code == QLatin1String("..") ||
        code.contains(QLatin1Char('/')) || code.contains(QLatin1Char('\\')))
        throw QorxError(
            err::InvalidCall, QStringLiteral("clsExport"),
            QStringLiteral("Invalid procedure call or argument: the application code \"%1\" cannot be "
                           "part of a file or folder name")
                .arg(code));
}

} // namespace qorx::impexp
