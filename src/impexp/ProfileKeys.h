#pragma once

// Profile keys ("12_B70A_01_CUST": number, version, release, customer joined by "_") and the
// two key lists of the import, which say under which key each profile of the folder is stored.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace qorx::impexp {

struct ProfileKey
{
    qint16 number = 0;
    QString vers;
    QString rele;
    QString cust;

    // "12_B70A_01_CUST"
    QString text() const;
    // "B70A_01_CUST"
    QString vrcText() const;
    bool sameVrc(const ProfileKey& other) const
    {
        return vers == other.vers && rele == other.rele && cust == other.cust;
    }
    bool operator==(const ProfileKey&) const = default;
};

// A key of the text form; `what` names the list it came from. Not four parts, or a number that
// is not a 16-bit whole number: QorxError 9 (subscript out of range), for either alike.
ProfileKey parseProfileKey(const QString& text, const QString& what);

// A whole number as the files carry it: decimal digits with an optional "-", blanks around them
// ignored; anything else (a fraction, an exponent, no digits) 13, beyond 16 bits 6. `what` names the
// value in the error.
qint16 int16Value(const QString& text, const QString& what);

// A profile number as the files carry it: as int16Value, and above 0 (no export writes another),
// else 13.
qint16 profileNumberValue(const QString& text, const QString& what);

// The renumbering of one import call: OldVRCDetails and NewVRCDetails, entry for entry.
class KeyMap
{
public:
    // Both lists joined by the character of code 1. Another entry count, or an entry that is no
    // profile key, raises 9.
    KeyMap(const QString& oldDetails, const QString& newDetails);

    qsizetype size() const { return qsizetype(m_old.size()); }
    const ProfileKey& oldKey(qsizetype i) const { return m_old[size_t(i)]; }
    const ProfileKey& newKey(qsizetype i) const { return m_new[size_t(i)]; }
    // The entry of an old key (the first of equal ones), or -1.
    qsizetype indexOf(const QString& oldKeyText) const { return m_index.value(oldKeyText, -1); }

    // The key a record of the folder is stored under: the new entry of its own key. A record
    // whose key is no profile of the folder takes the profile's key when the folder holds one
    // profile, and is refused otherwise (5, naming file, line and key): stored under its own key
    // it would land in an unrelated profile of the repository, or in none. `replaced` tells
    // whether the key changed.
    ProfileKey map(const ProfileKey& recordKey, const QString& file, qint64 line,
                   bool* replaced = nullptr) const;

private:
    std::vector<ProfileKey> m_old;
    std::vector<ProfileKey> m_new;
    QHash<QString, qsizetype> m_index;
};

} // namespace qorx::impexp
