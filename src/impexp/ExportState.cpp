/*
 * Gathers what the export's log needs while the data files are being written: progress lines, file
 * names, record counts, application codes and the error. Progress goes through append into a
 * memory buffer that spills to a temporary file, and copyProgressTo later replays both parts in
 * order. Each data file made here shares a counter with this object, so recordCounts can still
 * report it after the file object is gone.
 */
#include "ExportState.h"

#include "Clock.h"
#include "ExportFile.h"
#include "ExportFormat.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "Vb.h"

#include <QTemporaryFile>

namespace qorx::impexp {

ExportState::ExportState(db::Connection& connection, ExportOptions options, QString folder)
    : m_connection(connection), m_options(options), m_folder(std::move(folder))
{
}

// Destroying m_progress also deletes the temporary file from disk.
ExportState::~ExportState() = default;

// The time follows the text directly, so the text must bring its own separator, as in "Started at
// ".
void ExportState::log(const QString& text)
{
    append(format::Tab3 + text + logTime() + format::LineEnd);
}

void ExportState::note(const QString& text)
{
    append(format::Tab3 + text + format::LineEnd);
}

// Below 65536 pending bytes nothing touches the disk, so a short export makes no temporary file.
// After a spill, m_pending holds only what comes behind the file's content.
void ExportState::append(const QString& text)
{
    m_pending += text.toLatin1();
    if (m_pending.size() < (1 << 16))
        return;
    if (!m_progress) {
        m_progress = std::make_unique<QTemporaryFile>(
            paths::join(paths::tempFolder(), QStringLiteral("export-XXXXXX.log")));
        if (!m_progress->open())
            throw QorxError(err::PathFileAccess, m_progress->fileTemplate(),
                            QStringLiteral("Path/File access error: cannot create a temporary file in ") +
                                paths::tempFolder());
    }
    if (m_progress->write(m_pending) != m_pending.size())
        throw QorxError(57, m_progress->fileName(),
                        QStringLiteral("Device I/O error: ") + m_progress->fileName());
    m_pending.resize(0);
}

// The spilled part is older and goes first. One byte is one character, so a chunk may end anywhere
// without damaging text.
void ExportState::copyProgressTo(ExportFile& file)
{
    if (m_progress) {
        m_progress->seek(0);
        while (!m_progress->atEnd())
            file.write(QString::fromLatin1(m_progress->read(1 << 16)));
    }
    file.write(QString::fromLatin1(m_pending));
}

std::unique_ptr<ExportFile> ExportState::createProfileFile(const QString& name)
{
    // Created before it is listed: if the constructor throws, neither the file list nor the counts
    // name the file.
    auto file = std::make_unique<ExportFile>(m_folder, name);
    m_profileFiles += name + format::LineEnd;
    m_counts.emplace_back(name, std::make_shared<qint64>(0));
    file->setRecordCounter(m_counts.back().second);
    return file;
}

// Kept in lists of its own because the log names dictionary files before the others, whatever
// order they were created in.
std::unique_ptr<ExportFile> ExportState::createDictionaryFile(const QString& name)
{
    auto file = std::make_unique<ExportFile>(m_folder, name);
    m_dictionaryFiles += name + format::LineEnd;
    m_dictionaryCounts.emplace_back(name, std::make_shared<qint64>(0));
    file->setRecordCounter(m_dictionaryCounts.back().second);
    return file;
}

QString ExportState::recordCounts() const
{
    // In the order of the file list: the dictionary files, then the others.
    std::vector<std::pair<QString, std::shared_ptr<qint64>>> all = m_dictionaryCounts;
    all.insert(all.end(), m_counts.begin(), m_counts.end());
    QString out;
    for (size_t i = 0; i < all.size(); ++i) {
        // A file written again replaced the earlier one: its last count holds.
        bool later = false;
        // Names differing only in case count as one file. With Zqmap170.dat at 5 and a later
        // zqmap170.dat at 12, only the line with 12 is written.
        for (size_t j = i + 1; j < all.size() && !later; ++j)
            later = all[j].first.compare(all[i].first, Qt::CaseInsensitive) == 0;
        if (!later)
            out += format::Tab3 + format::RecordsIn + all[i].first + format::RecordsOf +
                   QString::number(*all[i].second) + format::LineEnd;
    }
    return out;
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

// A QorxError becomes error 999, its own number moving into the text: head, "57", three spaces,
// description. Other exceptions pass through, and a plain false from the body sets no error here.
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
    // The cache below is keyed to the system's second, which a set clock need not follow.
    if (Clock::isSet()) {
        const QDateTime now = Clock::now();
        return vb::ShortDate(now.date()) + QStringLiteral("   ") + vb::LongTime(now.time());
    }
    // The local time reads the time zone's file again on every call, and an export logs every
    // object: the text is made again only when the second changes.
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        const QDateTime local = Clock::now();
        text = vb::ShortDate(local.date()) + QStringLiteral("   ") + vb::LongTime(local.time());
        second = now;
    }
    return text;
}

// Call before the code goes into a path, such as zqddi150<code>.dat.
void checkNamePart(const QString& code)
{
    if (!fs::isSafeNamePart(code))
        throw QorxError(
            err::InvalidCall, QStringLiteral("clsExport"),
            QStringLiteral("Invalid procedure call or argument: the application code \"%1\" cannot be "
                           "part of a file or folder name")
                .arg(code));
}

} // namespace qorx::impexp
