#pragma once

// What the recoding utility's windows share for one run: the login variables, set at start-up
// and by the login window, and the selection variables, set by the search window. Every window
// and every step gets the one session of the run instead of reading globals.

#include <QList>
#include <QString>

namespace qorx::recoding {

// One domain of the target application as the search window's tree shows it: the package node
// above it and its own node. Its text is the two run together, the form in which a field's
// dictionary entry (zqddi150.cdom) names its domain.
struct DomainEntry
{
    QString cpac;
    QString cdom;

    QString text() const { return cpac + cdom; }
    friend bool operator==(const DomainEntry&, const DomainEntry&) = default;
};

struct RecodingSession
{
    // Login variables.
    QString RegServer;
    QString RegDatabase;
    QString RegUser;
    // The optional registry value that names the repository's engine; empty means PostgreSQL.
    QString RegProvider;
    QString WindowsUser;
    QString LoginServer;
    QString LoginUser;
    QString LoginPassword;
    QString RepositoryConnString;

    // Selection variables.
    qint16 SelProfile = 0;
    QString SelTargetAppl;
    QString SelScme;
    QString SelVers;
    QString SelRele;
    QString SelCust;
    // The chosen domains as text, separated by ";" ...
    QString SelDomains;
    // ... and as the (package, domain) pairs behind that text, in the same order; the look-ups of
    // a domain's type and length compare the two columns one by one.
    QList<DomainEntry> SelDomainList;
    QString SelPackFrom;
    QString SelPackTo;
    QString SelModFrom;
    QString SelModTo;
    QString SelTabFrom;
    QString SelTabTo;
    QString SelCode;

    // The table range's bounds as whole table codes.
    QString rangeFrom() const { return SelPackFrom + SelModFrom + SelTabFrom; }
    QString rangeTo() const { return SelPackTo + SelModTo + SelTabTo; }
};

} // namespace qorx::recoding
