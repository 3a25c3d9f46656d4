/*
 * Reads key=value client settings into members while keeping the raw lines, then rebuilds the text
 * by walking those lines again, so their order and the unknown settings survive a change. Load
 * fills m_lines and the settings, savedText merges the current members into m_lines, and Save
 * writes the result. Passwords take a separate path: Load never fills m_password, and savedText
 * either seals it or carries an existing seal over.
 */
#include "Configuration.h"

#include "ComponentRegistry.h"
#include "FileSystem.h"
#include "KqcText.h"
#include "PasswordSeal.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"

#include <QFile>

namespace qorx::tarvo {

QORX_REGISTER_COMPONENT("Tarvo.Configuration", Configuration);

namespace {

// lineKey has already lower-cased the key, so this plain search also finds a line written as
// "PassWord=".
bool isPasswordKey(const QString& key)
{
    return key.contains(QStringLiteral("password"));
}

QString portText(double port)
{
    return QString::number(static_cast<qint64>(port));
}

} // namespace

bool Configuration::Load(const QString& path)
{
    QStringList lines;
    try {
        // Reading into a local list keeps the earlier state untouched when the file cannot be
        // opened.
        lines = readKqcLines(path);
    } catch (const QorxError&) {
        return false;
    }
    m_lines = lines;
    // A password set for an earlier file must not be sealed into this one.
    m_password.clear();
    for (const QString& line : m_lines) {
        const QString key = lineKey(line);
        const QString value = lineValue(line);
        if (key == QLatin1String("hostname"))
            m_hostName = value;
        else if (key == QLatin1String("dxr"))
            m_serverDxr = value;
        else if (key == QLatin1String("username"))
            m_userName = value;
        else if (key == QLatin1String("procvm"))
            m_procvm = value;
        else if (key == QLatin1String("command"))
            m_command = value;
        else if (key == QLatin1String("protocol"))
            m_protocol = value;
        else if (key == QLatin1String("portnumber"))
            m_portnumber = vb::Val(value);
    }
    return true;
}

QString Configuration::savedText() const
{
    struct Setting
    {
        const char* key;
        QString value;
        bool written = false;
    };
    // A port of 0 counts as unset: a portnumber line already there becomes "portnumber=", and no
    // new line is added.
    Setting settings[] = {{"hostname", m_hostName},   {"dxr", m_serverDxr},    {"username", m_userName},
                          {"procvm", m_procvm},       {"command", m_command},  {"protocol", m_protocol},
                          {"portnumber", m_portnumber != 0 ? portText(m_portnumber) : QString()}};
    const QString sealed = m_password.isEmpty() ? QString() : sealPassword(m_password);
    bool passwordWritten = false;
    QStringList out;
    for (const QString& line : m_lines) {
        const QString key = lineKey(line);
        if (isPasswordKey(key)) {
            // A plain password line of a hand-written file is sealed too, never copied as it is.
            QString seal = sealed;
            // With no new password, a password64 value is a seal already and is kept; sealing it
            // again would leave the client with a seal of a seal.
            if (seal.isEmpty())
                seal = key == QLatin1String("password64") ? lineValue(line) : sealPassword(lineValue(line));
            out << QStringLiteral("password64=") + seal;
            passwordWritten = true;
            continue;
        }
        bool replaced = false;
        for (Setting& s : settings) {
            if (key == QLatin1String(s.key)) {
                out << QLatin1String(s.key) + QLatin1Char('=') + s.value;
                s.written = true;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out << line;
    }
    // Settings that had no line in the file go to the end, and only when they have a value.
    for (const Setting& s : settings)
        if (!s.written && !s.value.isEmpty())
            out << QLatin1String(s.key) + QLatin1Char('=') + s.value;
    if (!passwordWritten && !sealed.isEmpty())
        out << QStringLiteral("password64=") + sealed;
    return out.isEmpty() ? QString() : out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool Configuration::Save(const QString& path)
{
    // The text is complete before the write starts, so a password that cannot be sealed leaves the
    // file as it was.
    try {
        // Owner-only from the first byte: the file carries the sealed password.
        fs::writeFileReplacing(path, TextStream::toLatin1Bytes(savedText()), true);
        return true;
    } catch (const QorxError&) {
        return false;
    }
}

bool Configuration::Delete(const QString& path)
{
    return QFile::remove(path);
}

} // namespace qorx::tarvo
