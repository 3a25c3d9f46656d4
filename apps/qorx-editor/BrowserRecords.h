#pragma once

#include <QString>

#include <vector>

namespace qorx::db {
class Connection;
}

namespace qorx::editorapp {

// The settings the browsers get from the profile.
struct BrowserSettings
{
    QString scm;            // zqmap100.scme, as stored
    QString owner;          // the profile's owner (ownr, deciphered): the browsers' Rux user
    qint16 profileType = 1; // 2 for a legacy source application, else 1
};

// What the host hands the browsers, read from the repository: the record strings of the mapping
// objects and of the library functions of a profile, either of the profile and all its parents
// ("all") or, for each object or function, only the row of the nearest profile ("latest").
class BrowserRecords
{
public:
    BrowserRecords(db::Connection& connection, int profile) : m_connection(connection), m_profile(profile) {}

    // Throws QorxError 1 when the profile has no row.
    BrowserSettings settings();
    QString objects(bool latest);
    QString functions(bool latest);

    // A field as a record carries it: the separators "|" and "^" cannot be escaped, so a value
    // holding one is shown with a broken bar instead rather than shifting the fields after it.
    static QString field(const QString& value);

private:
    // The profile itself and its parents, nearest first (zqmap101).
    struct Level
    {
        qint64 profile = 0;
        QString version, release, customer;
    };
    std::vector<Level> levels();
    bool underScm(qint64 profile);

    db::Connection& m_connection;
    int m_profile;
};

} // namespace qorx::editorapp
