#include "EnvironmentListing.h"

#include "KqcSettings.h"
#include "RegistryReader.h"
#include "ServerError.h"
#include "TextStream.h"
#include "Vb.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace qorx::serverinfo {
namespace {

const QString MachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tarvo");
const QString UserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tarvo");
const QString FieldEnd = QStringLiteral("~|~");
const QString RecordEnd = QStringLiteral("~^~");

QString cleaned(QString text)
{
    // NULs go first, because one at the end would shield the blanks before it from Trim.
    text.remove(QChar(0));
    return vb::Trim(text);
}

QString field(const QString& label, const QString& value)
{
    return label + value + FieldEnd;
}

// The key must be in lower case, since lineField lowers the text it searches. The skip counts the
// key and its "=", so "hostname=" gives 9; 0 marks a value that is not to be listed.
struct LineKey
{
    const char* key;
    const char* label;
    int skip; // characters before the value
};

// In the order a line is tested; the first key found decides.
const LineKey LineKeys[] = {
    {"service", "SERVICE:", 8},   {"hostname", "HOSTNAME:", 9}, {"dxr=", "DXR:", 4},
    {"domain", "DOMAIN:", 7},     {"username", "USERNAME:", 9}, {"password", "PASSWORD:", 0},
    {"procvm", "PROCVM:", 7},     {"command", "COMMAND:", 8},   {"protocol", "PROTOCOL:", 9},
    {"portnumber", "PORTNUMBER:", 11},
};

QString lineField(const QString& line)
{
    // Keys are sought only in the key part of the line (up to its first "="): a value that holds
    // a key word ("command=... password ...") must not change what the line is.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // The "=" stays in the key part because the key "dxr=" contains it. A line without "=" is
    // searched whole.
    const QString keyPart = (eq < 0 ? line : line.left(eq + 1)).toLower();
    for (const LineKey& k : LineKeys) {
        if (!keyPart.contains(QLatin1String(k.key)))
            continue;
        // The password's label is listed with an empty value, so the stored one does not reach the
        // listing.
        if (k.skip == 0)
            return field(QLatin1String(k.label), {});
        // Counts from the start of the line, so the key has to stand there: "hostname=alpha" gives
        // "HOSTNAME:alpha~|~".
        QString value = line.mid(k.skip);
        if (qstrcmp(k.key, "command") == 0)
            value = vb::Trim(value);
        return field(QLatin1String(k.label), value);
    }
    return {};
}

QStringList configurationFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        throw QorxError(err::PathNotFound, folder, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The extension runs from the first dot: "a.KQC" is taken, "a.b.kqc" is not.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0 && name.mid(dot).toLower() == QLatin1String(".kqc"))
            names << name;
    }
    return names;
}

} // namespace

std::vector<Environment> readEnvironments(const RegistryReader& registry)
{
    QStringList names = registry.subKeys(MachineKey);
    if (names.isEmpty())
        throw fault(119, QStringLiteral(" Unable to Access the Server Registry. IIS Process doesn't have Permission."));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::vector<Environment> rows;
    for (QString name : names) {
        name.remove(QChar(166));
        name = cleaned(name);
        Environment row;
        const QString root = cleaned(registry.value(MachineKey + QLatin1Char('\\') + name, QStringLiteral("DXR")).toString());
        // A key without a root still adds a blank row, so there is one row per subkey;
        // environmentListing passes over the blank ones.
        if (!root.isEmpty()) {
            row.name = name;
            row.root = root;
            row.defaultConfig = cleaned(
                registry.value(UserKey + QLatin1Char('\\') + name + QStringLiteral("\\Configuration"), QStringLiteral("default"))
                    .toString());
        }
        rows.push_back(row);
    }
    return rows;
}

QString clientVersion(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QorxError(err::FileNotFound, path, runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + path);
    const QByteArray bytes = file.readAll();
    // The length is given because the marker includes its NUL, 11 letters and one byte; without it
    // the array would end before the NUL.
    const QByteArray marker("FileVersion\0", 12);
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    // The value ends at the next NUL, or at the end of the file if none follows.
    qsizetype end = bytes.indexOf('\0', start);
    if (end < 0)
        end = bytes.size();
    QString version = QString::fromLatin1(bytes.mid(start, std::min<qsizetype>(end - start, 8)));
    version.remove(QLatin1Char('&'));
    version.remove(QLatin1Char('\r'));
    version.remove(QLatin1Char('\n'));
    return version;
}

QString configurationFields(const QString& path)
{
    QString fields;
    const std::unique_ptr<TextStream> in = TextStream::open(path, TextStream::Mode::Read);
    while (!in->atEndOfStream())
        fields += lineField(in->readLine());
    return fields;
}

QString environmentListing(const RegistryReader& registry, QString& versionError)
{
    QString listing;
    for (const Environment& env : readEnvironments(registry)) {
        if (env.root.isEmpty())
            continue;
        QString prefix = env.root;
        // Stops at one character so that the root folder "/" is not emptied.
        while (prefix.size() > 1 && (prefix.endsWith(QLatin1Char('/')) || prefix.endsWith(QLatin1Char('\\'))))
            prefix.chop(1);
        QString version;
        try {
            version = clientVersion(clientProgram(prefix));
        } catch (...) {
            // The version stays empty and the listing goes on; with several failures the text of
            // the last one remains.
            versionError = errorText(asError(std::current_exception()));
        }
        const QString folder = userFolder(env.root);
        const QStringList files = configurationFiles(folder);
        // These fields are the same for every file of the environment, so they are built once.
        const QString head = field(QStringLiteral("ENVIRONMENT:"), env.name) + field(QStringLiteral("KQCFILEPATH:"), prefix) +
                             field(QStringLiteral("RQVERSION:"), version);
        for (const QString& name : files) {
            const QString path = QDir(folder).filePath(name);
            // The registry names the default by its full path, so the path is compared and not the
            // file name.
            const bool isDefault = path.compare(env.defaultConfig, Qt::CaseInsensitive) == 0;
            listing += field(QStringLiteral("BOLD:"), isDefault ? QStringLiteral("True") : QStringLiteral("False")) +
                       field(QStringLiteral("KQCFILENAME:"), name) + head + configurationFields(path) + RecordEnd;
        }
        // Carries the labels in the order of LineKeys, so that a reader finds every field here
        // too.
        if (files.isEmpty())
            listing += field(QStringLiteral("BOLD:"), QStringLiteral("False")) +
                       field(QStringLiteral("KQCFILENAME:"), QStringLiteral("<empty>")) + head +
                       field(QStringLiteral("SERVICE:"), {}) + field(QStringLiteral("HOSTNAME:"), {}) +
                       field(QStringLiteral("DXR:"), {}) + field(QStringLiteral("DOMAIN:"), {}) +
                       field(QStringLiteral("USERNAME:"), {}) + field(QStringLiteral("PASSWORD:"), {}) +
                       field(QStringLiteral("PROCVM:"), QStringLiteral("procvm")) + field(QStringLiteral("COMMAND:"), {}) +
                       field(QStringLiteral("PROTOCOL:"), QStringLiteral("EXEC")) +
                       field(QStringLiteral("PORTNUMBER:"), QStringLiteral("512")) + RecordEnd;
    }
    if (listing.isEmpty())
        throw QorxError::runtime(err::InvalidCall, ObjectGeneration); // no environment has a root folder
    // Each record ends with the separator, so the last one is dropped; the check above ensures
    // that there is one.
    listing.chop(RecordEnd.size());
    // Done last, on the whole text, so that quotation marks from names, paths and file lines are
    // all replaced.
    listing.replace(QLatin1Char('"'), QChar(1));
    return listing;
}

} // namespace qorx::serverinfo
