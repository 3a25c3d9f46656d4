#pragma once

// The search window's work without the window: its connection, the profile and code lists, the
// profile pick, the table-range boxes' focus rule and the checks of "Search".

#include "RecodingSession.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qorx::db {
class Connection;
}

namespace qorx::recoding {

inline const QString kSearchTitle = QStringLiteral("Zelk Utilities");
// Two blanks after "Code", as the system has it.
inline const QString kSelectCode = QStringLiteral("Select Code  To Proceed Further");
inline const QString kDefineDomains = QStringLiteral("Define Domains To Proceed Further");

// One entry of the profile list: "<mprf> - <dsca>", and the profile number as read.
struct ProfileEntry
{
    qint64 mprf = 0;
    QString text;
};

// The table-range boxes, From and To of one row.
enum class RangeRow { Package, Module, Table };

// What "Search" takes from the window.
struct SearchInput
{
    QString code;    // the code list's text, empty when none is chosen
    QString domains; // the domain box's text
    QString packFrom, packTo, modFrom, modTo, tabFrom, tabTo;
};

class SearchCriteria
{
public:
    explicit SearchCriteria(RecodingSession& session);
    ~SearchCriteria();

    // Load of the window: opens its connection with RepositoryConnString and reads the profiles
    // (by mprf) and the conversion codes. An SQLite repository has no login of its own, so there
    // the user and password of the login must be valid in zqusr100. Throws QorxError with the
    // reason; nothing is written.
    void load();
    const QList<ProfileEntry>& profiles() const { return m_profiles; }
    const QStringList& codes() const { return m_codes; }
    std::shared_ptr<db::Connection> connection() const { return m_connection; }
    // Releases the window's connection.
    void close() { m_connection.reset(); }

    // A profile picked: SelProfile (error 6 above 16 bits), and from its zqmap100 row
    // SelTargetAppl, SelScme, SelVers, SelRele and SelCust (unchanged when it has no row). Returns
    // the domains of its target application for the tree, by package and domain; none when the
    // profile has no row.
    QList<DomainEntry> pickProfile(qint64 mprf);

    // The domains of an application, by package and domain code.
    static QList<DomainEntry> domainsOf(db::Connection& db, const QString& application);

    // The To box's text when it gets the focus: the From box's text while the From box holds
    // something else than its default ("aa", "aaa", a table number of 0), else its own. A table
    // number that is no number counts as changed.
    static QString toBoxOnFocus(RangeRow row, const QString& fromText, const QString& toText);

    // "Search": stores the domain box and the range (also when a check fails), checks that a code
    // is chosen and that domains are defined, and stores the code. Returns the message of the
    // failed check, or nothing.
    static std::optional<QString> search(RecodingSession& session, const SearchInput& input);

private:
    RecodingSession& m_session;
    std::shared_ptr<db::Connection> m_connection;
    QList<ProfileEntry> m_profiles;
    QStringList m_codes;
};

} // namespace qorx::recoding
