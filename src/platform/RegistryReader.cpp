/*
 * Loads an INI file of registry keys into memory once, in the constructor, and answers lookups
 * from that list. Each section becomes a Key with its entries in file order, and later changes to
 * the file are not seen. Section paths and requested paths go through the same normalisation
 * before they are compared, which is what makes the lookups match. Keys are stored flat, so
 * parents and children are worked out from path prefixes.
 */
#include "RegistryReader.h"

#include "QorxError.h"

#include <QFile>

namespace qorx {

// The file is written by people and tools of today, in UTF-8; a line that is not valid UTF-8
// comes from an older single-byte file and is read byte for byte as Latin-1.
static QStringList readLines(const QString& file)
{
    // An existing file that cannot be opened throws error 70, while the constructor treats a
    // missing one as an empty registry.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw QorxError(err::PermissionDenied, file, runtimeErrorText(err::PermissionDenied) + QStringLiteral(": ") + file);
    QByteArray text = f.readAll();
    // With the byte order mark left in, the first line would not begin with "[" and its section
    // would be lost.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QStringList lines;
    for (const QByteArray& bytes : text.split('\n')) {
        // Valid UTF-8 is exactly what comes back from its own decoding.
        const QString line = QString::fromUtf8(bytes);
        // A lone byte E9 decodes to the replacement character, which encodes to three other bytes,
        // so the comparison fails and the line is read as Latin-1.
        lines << (line.toUtf8() == bytes ? line : QString::fromLatin1(bytes));
    }
    return lines;
}

static QString normalised(QString path)
{
    // "A/B/" and "A\B" both become "A\B". Letter case is left alone; the comparisons ignore it.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

// Our own small reader: QSettings would turn "\" in section names into groups and compare
// names by case.
RegistryReader::RegistryReader(const QString& iniFile)
    : m_file(iniFile.isEmpty() ? qEnvironmentVariable("QORX_REGISTRY") : iniFile)
{
    if (m_file.isEmpty() || !QFile::exists(m_file))
        return;
    const QStringList lines = readLines(m_file);
    Key* current = nullptr;
    for (QString line : lines) {
        // Trimming also removes the CR that splitting at LF leaves on lines ending in CR LF.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_keys.append({normalised(line.mid(1, line.size() - 2).trimmed()), {}});
            // Appending may move the list's elements, so the pointer is taken again after each
            // append; adding entries to a key does not move the keys.
            current = &m_keys.last();
            continue;
        }
        // Only the first "=" separates: "a=b=c" is the name "a" with the value "b=c". Entries
        // before the first section and lines without "=" are ignored.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq < 0)
            continue;
        QString name = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Quotes go after the trim, so blanks inside them survive. The size check keeps a lone
        // quote from counting as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        if (name == QStringLiteral("@"))
            name.clear(); // the key's default value
        current->values.append({name, value});
    }
}

const RegistryReader::Key* RegistryReader::find(const QString& keyPath) const
{
    // When several sections have the same path, the first in the file answers. The pointer refers
    // into m_keys.
    const QString wanted = normalised(keyPath);
    for (const Key& key : m_keys)
        if (key.path.compare(wanted, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

bool RegistryReader::keyExists(const QString& keyPath) const
{
    if (find(keyPath))
        return true;
    // A key also exists when only something below it is listed: [A\B\C] alone makes "A" and "A\B"
    // exist.
    return !subKeys(keyPath).isEmpty();
}

QVariant RegistryReader::value(const QString& keyPath, const QString& valueName) const
{
    const Key* key = find(keyPath);
    if (!key)
        return {};
    // Values come back as the text from the file, with no conversion to numbers.
    for (const auto& v : key->values)
        if (v.first.compare(valueName, Qt::CaseInsensitive) == 0)
            return v.second;
    return {};
}

QStringList RegistryReader::subKeys(const QString& keyPath) const
{
    // The closing backslash keeps "A\B" from matching the sibling "A\BC".
    const QString prefix = normalised(keyPath) + QLatin1Char('\\');
    QStringList names;
    for (const Key& key : m_keys) {
        if (!key.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Only the next path part counts: for "A", the key "A\B\C" yields "B". Children that
        // differ only in case are listed once, in the spelling met first.
        const QString child = key.path.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        bool seen = false;
        for (const QString& n : names)
            seen = seen || n.compare(child, Qt::CaseInsensitive) == 0;
        if (!seen && !child.isEmpty())
            names << child;
    }
    return names;
}

QStringList RegistryReader::valueNames(const QString& keyPath) const
{
    QStringList names;
    if (const Key* key = find(keyPath))
        for (const auto& v : key->values)
            names << v.first;
    return names;
}

} // namespace qorx
