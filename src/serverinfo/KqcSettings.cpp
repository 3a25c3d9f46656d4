/*
 * Turns a settings string into checked fields and derives the environment's paths from them.
 * Parsing rejects a bad string before a path is built; the file path then joins the root field,
 * the "Lib" and "User" folders as spelled on disk, and the file name. A helper converts caught
 * exceptions into the common error type.
 */
#include "KqcSettings.h"

#include "FileSystem.h"
#include "ServerError.h"

#include <QDir>

namespace qorx::serverinfo {

// The pointer must hold an exception. bad_alloc has to come before its base std::exception, and
// types outside these three pass on to the caller.
QorxError asError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const QorxError& q) {
        return q;
    } catch (const std::bad_alloc&) {
        return QorxError::runtime(7);
    } catch (const std::exception& x) {
        return QorxError(err::InvalidCall, {}, QString::fromLocal8Bit(x.what()));
    }
}

namespace {

// Falls back to the name as given, so a missing folder still yields a path that can be reported.
QString childNoCase(const QString& folder, const QString& name)
{
    const QString found = fs::findNoCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

QString userFolder(const QString& root)
{
    return childNoCase(childNoCase(root, QStringLiteral("Lib")), QStringLiteral("User"));
}

QString clientProgram(const QString& root)
{
    return childNoCase(childNoCase(root, QStringLiteral("bin")), QStringLiteral("rq"));
}

KqcSettings KqcSettings::parse(const QString& settings, int needed)
{
    if (settings.isEmpty())
        throw fault(111, QStringLiteral("Select a valid configuration."));
    KqcSettings s;
    // Empty parts are kept, so "a~|~~|~c" gives three fields and later indexes do not shift.
    s.m_fields = settings.split(QStringLiteral("~|~"));
    if (s.m_fields.size() < needed)
        throw QorxError::runtime(err::SubscriptOutOfRange, ObjectGeneration);
    if (!isPlainFileName(s.fileName()))
        throw QorxError(err::InvalidCall, ObjectGeneration,
                        QStringLiteral("Invalid procedure call or argument: the configuration file name must be a "
                                       "plain file name: ") +
                            s.fileName());
    return s;
}

QString KqcSettings::field(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw QorxError::runtime(err::SubscriptOutOfRange, ObjectGeneration);
    return m_fields.at(index);
}

QString KqcSettings::filePath() const
{
    return QDir(userFolder(root())).filePath(fileName());
}

} // namespace qorx::serverinfo
