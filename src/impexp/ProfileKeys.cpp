/*
 * Turns profile keys and 16-bit numbers from text into values, and finds the key a record is
 * stored under when a folder is imported. Each number passes through int16Value, whether it stands
 * in a key list or in a record. KeyMap parses both lists into parallel vectors and indexes the old
 * keys by the text formed anew from their parsed parts; map forms the same text from a record's
 * key to look it up. Bad input raises a QorxError whose text names the value or the record.
 */
#include "ProfileKeys.h"

#include "ExportFormat.h"
#include "QorxError.h"
#include "Vb.h"

#include <cmath>

namespace qorx::impexp {

QString ProfileKey::text() const
{
    return QString::number(number) + QLatin1Char('_') + vrcText();
}

QString ProfileKey::vrcText() const
{
    return vers + QLatin1Char('_') + rele + QLatin1Char('_') + cust;
}

ProfileKey parseProfileKey(const QString& text, const QString& what)
{
    // Empty parts are kept, so "12___" gives four parts and passes with empty version, release and
    // customer; a "_" inside a part makes a fifth and is refused.
    const QStringList parts = text.split(QLatin1Char('_'));
    if (parts.size() != 4)
        throw QorxError(err::SubscriptOutOfRange, what,
                        QStringLiteral("Subscript out of range: %1 \"%2\" is not a profile key "
                                       "(number_version_release_customer)")
                            .arg(what, text));
    ProfileKey key;
    try {
        // Zero and negative numbers pass here, as only profileNumberValue refuses them.
        key.number = int16Value(parts[0], what);
    } catch (const QorxError& e) {
        throw QorxError(err::SubscriptOutOfRange, what,
                        QStringLiteral("Subscript out of range: %1 \"%2\" has no 16-bit profile number (%3)")
                            .arg(what, text, e.description()));
    }
    key.vers = parts[1];
    key.rele = parts[2];
    key.cust = parts[3];
    return key;
}

namespace {

// Decimal digits after an optional "-". One line feed after the digits is let through: a value
// that carries one reads as its number, not as an error.
bool decimalDigits(const QString& t)
{
    qsizetype n = t.size();
    if (n > 0 && t[n - 1] == QLatin1Char('\n'))
        --n;
    qsizetype i = 0;
    if (i < n && t[i] == QLatin1Char('-'))
        ++i;
    // Empty text, a lone "-" and a lone line feed end here, with no digit left to read.
    if (i == n)
        return false;
    for (; i < n; ++i)
        if (t[i].unicode() < '0' || t[i].unicode() > '9')
            return false;
    return true;
}

} // namespace

qint16 int16Value(const QString& text, const QString& what)
{
    // Nearly every number of a folder is a few plain digits: read them as they stand, without
    // the copy that trimming makes. Anything else takes the checks below.
    {
        const qsizetype n = text.size();
        qsizetype i = n > 0 && text[0] == QLatin1Char('-') ? 1 : 0;
        // Six characters hold the longest 16-bit value, "-32768", and keep v at 999999 or less, so
        // the sum cannot overflow an int.
        if (n > i && n <= 6) {
            int v = 0;
            for (; i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i)
                v = v * 10 + (text[i].unicode() - '0');
            if (i == n) {
                if (text[0] == QLatin1Char('-'))
                    v = -v;
                // A value such as "40000" is not refused here but falls through, so that the
                // checks below raise the overflow.
                if (v >= -32768 && v <= 32767)
                    return qint16(v);
            }
        }
    }
    const QString t = vb::Trim(text);
    // The export writes whole numbers in decimal digits, nothing else.
    if (!decimalDigits(t))
        throw QorxError(err::TypeMismatch, what,
                        QStringLiteral("Type mismatch: %1 \"%2\" is not a number").arg(what, text));
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // The text is known to be digits, so a failed conversion means a number too long even for 64
    // bits: an overflow, not a type mismatch.
    if (!ok || v < -32768 || v > 32767)
        throw QorxError(err::Overflow, what,
                        QStringLiteral("Overflow: %1 \"%2\" is beyond the 16-bit range").arg(what, text));
    return qint16(v);
}

qint16 profileNumberValue(const QString& text, const QString& what)
{
    const qint16 n = int16Value(text, what);
    if (n <= 0)
        throw QorxError(
            err::TypeMismatch, what,
            QStringLiteral("Type mismatch: %1 \"%2\" is no profile number (an export writes numbers "
                           "above 0)")
                .arg(what, text));
    return n;
}

KeyMap::KeyMap(const QString& oldDetails, const QString& newDetails)
{
    const QStringList olds = vb::Split(oldDetails, QString(format::FieldSeparator));
    const QStringList news = vb::Split(newDetails, QString(format::FieldSeparator));
    if (olds.size() != news.size())
        throw QorxError(
            err::SubscriptOutOfRange, QStringLiteral("NewVRCDetails"),
            QStringLiteral("Subscript out of range: OldVRCDetails has %1 entries and NewVRCDetails %2; "
                           "they go entry for entry")
                .arg(olds.size())
                .arg(news.size()));
    for (qsizetype i = 0; i < olds.size(); ++i) {
        m_old.push_back(parseProfileKey(olds[i], QStringLiteral("OldVRCDetails entry %1").arg(i + 1)));
        m_new.push_back(parseProfileKey(news[i], QStringLiteral("NewVRCDetails entry %1").arg(i + 1)));
        // The lists are compared with the key a record forms from its number read as a number.
        const QString key = m_old.back().text();
        // A later duplicate still counts in m_old, so two equal old keys switch off the
        // single-profile fallback of map.
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

ProfileKey KeyMap::map(const ProfileKey& recordKey, const QString& file, qint64 line, bool* replaced) const
{
    qsizetype i = indexOf(recordKey.text());
    // With the single pair 12_B70A_01_CUST to 40_B70A_01_CUST, a record keyed 7_B70A_01_CUST is
    // stored under 40_B70A_01_CUST.
    if (i < 0 && m_old.size() == 1)
        i = 0;
    if (i < 0)
        throw QorxError(err::InvalidCall, file,
                        QStringLiteral("%1 line %2: the record's profile key %3 is no profile of the folder")
                            .arg(file)
                            .arg(line)
                            .arg(recordKey.text()));
    const ProfileKey& to = m_new[size_t(i)];
    // Compared with the record's own key, not the old list entry; loadDevelopmentVrcs derives a
    // new dver only when this is true.
    if (replaced)
        *replaced = !(to == recordKey);
    return to;
}

} // namespace qorx::impexp
