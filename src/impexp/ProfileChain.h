#pragma once

#include "RecordWriters.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

// One zqmap100 row: the 18 columns of Zqmap100.dat, in that order.
class Profile
{
public:
    explicit Profile(Row row) : m_row(std::move(row)) {}

    const Row& row() const { return m_row; }
    // The profile number; throws 6 beyond 16 bits and 94 for NULL.
    qint16 number() const;
    QString sapp() const { return text(1); }
    QString tapp() const { return text(2); }
    QString vers() const { return text(3); }
    QString rele() const { return text(4); }
    QString cust() const { return text(5); }
    QString verf() const { return text(6); }
    QString relf() const { return text(7); }
    QString cusf() const { return text(8); }
    QString scme() const { return text(10); }
    // A NULL or blank verf means no parent.
    bool hasParent() const;
    QString text(int column) const { return valueText(m_row.at(size_t(column))); }

    // The line of Zqmap100.dat. A flattened profile has no parent VRC and depth 1. The owner is
    // deciphered: a NULL owner throws 94, one the cipher cannot decipher (or that deciphers to
    // nothing) 13; the target-server password stays as stored.
    QStringList line(bool flattened) const;
    // The key of the row in messages.
    QString keyText() const;

private:
    Row m_row;
};

// "mprf, sapp, tapp, ..., apln": the 18 columns in file order.
const QString& profileColumns();

// The profile of that number, if any.
std::optional<Profile> readProfile(db::Connection& connection, qint64 number);
// The profile a parent VRC names: the lowest number among those that carry it. The parts are
// trimmed of blanks, as stored VRCs are.
std::optional<Profile> readProfileByVrc(db::Connection& connection, const QString& vers, const QString& rele,
                                        const QString& cust);

// The chain of parents above a profile, each level looked up once and kept, so that the climb of
// every target table costs no statement after the first.
class ParentChain
{
public:
    enum class Kind { Parent, Top, Missing, Cycle };
    struct Step
    {
        Kind kind;
        // The parent (Parent), or the profile reached a second time (Cycle).
        const Profile* profile = nullptr;
    };

    ParentChain(db::Connection& connection, Profile start);

    // What lies above level `level` (0: the start): its parent, nothing (no parent VRC), a
    // parent VRC that names no profile, or a profile already on the chain.
    Step above(size_t level);
    const Profile& at(size_t level) const { return m_levels.at(level); }
    size_t size() const { return m_levels.size(); }

private:
    db::Connection& m_connection;
    // A deque keeps the levels handed out in place while the chain grows.
    std::deque<Profile> m_levels;
    std::optional<Step> m_end;
    std::optional<Profile> m_cycle;
};

} // namespace qorx::impexp
