/*
 * Fills the search window's lists from the repository and writes the user's choices into the
 * shared RecodingSession. load() has to succeed before pickProfile(), which queries through the
 * connection that load() keeps. The static functions need no such preparation: they work on the
 * connection, session or texts passed to them.
 */
#include "SearchCriteria.h"

#include "QorxError.h"
#include "QorxUserDetails.h"
#include "TableParts.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::recoding {

namespace {

QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// A failed check becomes a QorxError carrying the number and description that the user check
// reports, which ends load() before any list is read.
void validateUser(const std::shared_ptr<db::Connection>& connection, const RecodingSession& session)
{
    usermgt::QorxUserDetails users;
    users.setConnection(connection);
    if (!users.ValidateUser(session.LoginUser, session.LoginPassword))
        throw QorxError(long(users.errorNumber()), QStringLiteral("frmMain"), users.errDescription());
}

} // namespace

// The session is held by reference and must outlive this object.
SearchCriteria::SearchCriteria(RecodingSession& session) : m_session(session) {}

SearchCriteria::~SearchCriteria() = default;

void SearchCriteria::load()
{
    auto connection = db::Connection::open(m_session.RepositoryConnString);
    if (connection->engine() == db::Engine::SQLite)
        validateUser(connection, m_session);
    // Lists and connection are gathered in locals and moved into the members after both queries
    // have succeeded, so a throw leaves the members as they were.
    QList<ProfileEntry> profiles;
    {
        // The inner block ends this result before the next query starts on the same connection.
        db::Rows rows = connection->query(QStringLiteral("select mprf, dsca from zqmap100 order by mprf"));
        while (rows.next())
            profiles.append({rows.value(0).toLongLong(),
                             text(rows.value(0)) + QStringLiteral(" - ") + text(rows.value(1))});
    }
    QStringList codes;
    {
        // Text columns order by their bytes on both engines.
        db::Rows rows = connection->query(QStringLiteral("select distinct code from zqlgy115 order by code"));
        while (rows.next())
            codes << text(rows.value(0));
    }
    m_connection = std::move(connection);
    m_profiles = std::move(profiles);
    m_codes = std::move(codes);
}

QList<DomainEntry> SearchCriteria::pickProfile(qint64 mprf)
{
    // The narrowing comes first: if it throws, no session field has changed.
    m_session.SelProfile = toInt16(mprf, QStringLiteral("frmMain"));
    db::Rows rows = m_connection->query(
        QStringLiteral("select tapp, scme, vers, rele, cust from zqmap100 where mprf = ?"),
        {m_session.SelProfile});
    if (!rows.next())
        return {};
    const QString tapp = text(rows.value(0));
    m_session.SelScme = text(rows.value(1));
    m_session.SelVers = text(rows.value(2));
    m_session.SelRele = text(rows.value(3));
    m_session.SelCust = text(rows.value(4));
    m_session.SelTargetAppl = tapp;
    return domainsOf(*m_connection, tapp);
}

QList<DomainEntry> SearchCriteria::domainsOf(db::Connection& db, const QString& application)
{
    db::Rows rows =
        db.query(QStringLiteral("select cpac, cdom from zqddi220 where appl = ? order by ") +
                     db::Dialect::orderByText(db.engine(), QStringLiteral("cpac")) + QStringLiteral(", ") +
                     db::Dialect::orderByText(db.engine(), QStringLiteral("cdom")),
                 {application});
    QList<DomainEntry> domains;
    while (rows.next())
        domains.append({text(rows.value(0)), text(rows.value(1))});
    return domains;
}

QString SearchCriteria::toBoxOnFocus(RangeRow row, const QString& fromText, const QString& toText)
{
    bool changed = false;
    switch (row) {
    case RangeRow::Package:
        // With From "tc" and To "zz" the To box becomes "tc"; with From still "aa" it keeps "zz".
        changed = fromText != QLatin1String("aa");
        break;
    case RangeRow::Module:
        changed = fromText != QLatin1String("aaa");
        break;
    case RangeRow::Table:
        // "000" has the value 0 and counts as unchanged, "500" as changed. The numeric test comes
        // first because Val yields 0 for text such as "abc", which would pass for the default.
        changed = !vb::IsNumeric(fromText) || vb::Val(fromText) != 0;
        break;
    }
    return changed ? fromText : toText;
}

std::optional<QString> SearchCriteria::search(RecodingSession& session, const SearchInput& input)
{
    session.SelDomains = input.domains;
    session.SelPackFrom = input.packFrom;
    session.SelPackTo = input.packTo;
    session.SelModFrom = input.modFrom;
    session.SelModTo = input.modTo;
    session.SelTabFrom = input.tabFrom;
    session.SelTabTo = input.tabTo;
    // The code is checked before the domains. Without one, the session keeps its earlier SelCode.
    if (input.code.isEmpty())
        return kSelectCode;
    session.SelCode = input.code;
    // Trimming serves the test alone; SelDomains keeps the text as entered.
    if (vb::Trim(input.domains).isEmpty())
        return kDefineDomains;
    return std::nullopt;
}

} // namespace qorx::recoding
