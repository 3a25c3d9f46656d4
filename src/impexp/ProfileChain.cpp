/*
 * Reads profile rows from zqmap100, turns them into export lines and climbs from a profile to its
 * parents. Both lookups select profileColumns, so a value's place in the row is its place in
 * FlatProfileColumns, and the numeric indexes used here rest on that order. ParentChain starts
 * from a profile already read and calls readProfileByVrc only when asked for a level it does not
 * hold yet.
 */
#include "ProfileChain.h"

#include "ExportFormat.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "Vb.h"
#include "db/Database.h"
#include "db/Varbinary.h"

namespace qorx::impexp {

namespace {

// Zero-based place of ownr in the row and in the line.
constexpr int OwnerColumn = 12;

} // namespace

const QString& profileColumns()
{
    // Built on the first call and kept, so the returned reference stays valid for the callers.
    static const QString columns = [] {
        QStringList names;
        for (const char* c : format::FlatProfileColumns)
            names << QString::fromLatin1(c);
        return names.join(QStringLiteral(", "));
    }();
    return columns;
}

qint16 Profile::number() const
{
    const QVariant& v = m_row.at(0);
    if (v.isNull())
        throw QorxError(err::InvalidUseOfNull, QStringLiteral("zqmap100"),
                        QStringLiteral("Invalid use of Null: a profile without number (mprf)"));
    return toInt16(v.toLongLong(), QStringLiteral("zqmap100"));
}

bool Profile::hasParent() const
{
    return !vb::Trim(verf()).isEmpty();
}

QString Profile::keyText() const
{
    return QStringLiteral("mprf ") + text(0);
}

QStringList Profile::line(bool flattened) const
{
    QStringList values;
    for (size_t c = 0; c < m_row.size(); ++c)
        values << valueText(m_row[c]);
    const QVariant& owner = m_row.at(OwnerColumn);
    if (owner.isNull())
        throw QorxError(
            err::InvalidUseOfNull, QStringLiteral("zqmap100"),
            QStringLiteral("Invalid use of Null: the owner (ownr) of Migration Profile %1 is NULL")
                .arg(text(0)));
    QString plain;
    // A cipher error is caught so that it ends in the same empty text as an owner that deciphers
    // to nothing; the one check below then reports both with the profile number.
    try {
        plain = usermgt::PasswordCipher().CryptPassword(db::varbinary::toText(db::varbinary::bytesOf(owner)),
                                                        false);
    } catch (const QorxError&) {
    }
    if (plain.isEmpty())
        throw QorxError(
            err::TypeMismatch, QStringLiteral("zqmap100"),
            QStringLiteral("Type mismatch: the owner (ownr) of Migration Profile %1 cannot be deciphered")
                .arg(text(0)));
    values[OwnerColumn] = plain;
    if (flattened) {
        values[6] = values[7] = values[8] = QString();
        values[11] = QStringLiteral("1");
    } else if (m_row.at(6).isNull()) {
        // A NULL verf means no parent, so what relf and cusf still hold is not written either.
        values[7] = values[8] = QString();
    }
    return values;
}

std::optional<Profile> readProfile(db::Connection& connection, qint64 number)
{
    db::Rows rows = connection.query(QStringLiteral("select ") + profileColumns() +
                                         QStringLiteral(" from zqmap100 where mprf = ?"),
                                     {number});
    if (!rows.next())
        return std::nullopt;
    return Profile(readRow(rows));
}

std::optional<Profile> readProfileByVrc(db::Connection& connection, const QString& vers, const QString& rele,
                                        const QString& cust)
{
    db::Rows rows =
        connection.query(QStringLiteral("select ") + profileColumns() +
                             QStringLiteral(" from zqmap100 where vers = ? and rele = ? and cust = ? "
                                            "order by mprf"),
                         {vb::Trim(vers), vb::Trim(rele), vb::Trim(cust)});
    if (!rows.next())
        return std::nullopt;
    return Profile(readRow(rows));
}

ParentChain::ParentChain(db::Connection& connection, Profile start) : m_connection(connection)
{
    m_levels.push_back(std::move(start));
}

// Extends the chain until it holds level + 1 or its end is known. With only the start held,
// above(0) reads one parent, appends it and returns it as m_levels[1]; a second above(0) skips the
// loop and runs no query.
ParentChain::Step ParentChain::above(size_t level)
{
    while (level + 1 >= m_levels.size()) {
        // The end is kept once found: the `continue` branches come back here to return it, and
        // later calls past the last level get the same answer without a query.
        if (m_end)
            return *m_end;
        const Profile& top = m_levels.back();
        if (!top.hasParent()) {
            m_end = Step{Kind::Top};
            continue;
        }
        std::optional<Profile> parent = readProfileByVrc(m_connection, top.verf(), top.relf(), top.cusf());
        if (!parent) {
            m_end = Step{Kind::Missing};
            continue;
        }
        // Compared by number with each level, the start included, so a profile that names itself
        // as its parent is a cycle too.
        for (const Profile& p : m_levels) {
            if (p.text(0) == parent->text(0)) {
                // Kept in a member because the step's pointer must outlive this call. With m_end
                // set, the emptied `parent` is not appended below.
                m_cycle = std::move(parent);
                m_end = Step{Kind::Cycle, &*m_cycle};
                break;
            }
        }
        if (!m_end)
            m_levels.push_back(std::move(*parent));
    }
    return Step{Kind::Parent, &m_levels[level + 1]};
}

} // namespace qorx::impexp
