/*
 * Writes rule rows directly into the repository tables, so a test decides exactly what the printer
 * finds there. A Key supplies the seven leading columns, and the writers that take one append
 * their own columns to k.values(). Passing a Revision sends the row to the table of numbered
 * revisions instead of the current one, and the two lay out their columns differently.
 */
#pragma once

// Rows for rule-printing tests, written straight into the repository: objects of the fixture's
// profile 2 (VRC B61A/01/CUS1) or any other key, their revisions and checked-out copies.

#include "RepositoryFixture.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace qorx::test::print {

struct Key
{
    int profile = fixture::CustomerProfile;
    QString version = fixture::Version;
    QString release = fixture::Release;
    QString customer = fixture::Customer;
    QString package;
    QString module;
    QString table;

    // The lists passed to insertRow carry no column names, so this order has to match the first
    // seven columns of the tables that a Key is written to.
    QVariantList values() const { return {profile, version, release, customer, package, module, table}; }
};

// A standard object of profile 2 by its 8-character code.
inline Key object(const QString& code)
{
    // "tcibd001" splits into tc, ibd and 001; anything past the eighth character would stay in
    // table.
    Key k;
    k.package = code.mid(0, 2);
    k.module = code.mid(2, 3);
    k.table = code.mid(5);
    return k;
}

// Keeps the profile and the object code but takes the development version, release and customer,
// so the row can stand beside the object's own under another key.
inline Key checkedOut(const QString& code)
{
    Key k = object(code);
    k.version = fixture::DevelopmentVersion;
    k.release = fixture::DevelopmentRelease;
    k.customer = fixture::DevelopmentCustomer;
    return k;
}

using Revision = std::optional<int>;

inline void header(db::Connection& c, const Key& k, const QVariant& prtx, const QVariant& vari = QString(),
                   const QVariant& stbl = QString(), const QVariant& comt = QVariant(),
                   const QVariant& txtn = QVariant(), Revision revi = std::nullopt, int isms = 0)
{
    // The test is for presence, not for the number, so revision 0 would still go to the revision
    // table. The order of the last columns differs: revisions take txtn before comt, current rows
    // comt before txtn.
    if (revi)
        fixture::insertRow(c, QStringLiteral("zqmap125"),
                           k.values() +
                               QVariantList{*revi, prtx, "admin", vari, "C", stbl, isms, txtn, comt});
    else
        fixture::insertRow(c, QStringLiteral("zqmap120"),
                           k.values() + QVariantList{prtx, "M", "admin", "12/14/2026 9:00:00 AM", vari, stbl,
                                                     comt, txtn, isms, QString()});
}

// One main-query part of the source table scpac, scmod, sflno.
inline void queryPartBy(db::Connection& c, const Key& k, const QString& scpac, const QString& scmod,
                        const QString& sflno, const QString& icod, const QVariant& qury,
                        const QVariant& txtn = QVariant(), Revision revi = std::nullopt)
{
    // The revision number follows the source key and icod here, not the object key as in header().
    if (revi)
        fixture::insertRow(c, QStringLiteral("zqmap135"),
                           k.values() +
                               QVariantList{scpac, scmod, sflno, icod, *revi, qury, "admin", "C", txtn});
    else
        fixture::insertRow(c, QStringLiteral("zqmap130"),
                           k.values() + QVariantList{scpac, scmod, sflno, icod, qury, txtn});
}

// One main-query part of a standard source table by its 8-character code.
inline void queryPart(db::Connection& c, const Key& k, const QString& source, const QString& icod,
                      const QVariant& qury, const QVariant& txtn = QVariant(), Revision revi = std::nullopt)
{
    queryPartBy(c, k, source.mid(0, 2), source.mid(2, 3), source.mid(5), icod, qury, txtn, revi);
}

inline void rule(db::Connection& c, const Key& k, int dnum, const QString& fdnm, const QVariant& mrul,
                 const QVariant& txtn = QVariant(), Revision revi = std::nullopt)
{
    // As with query parts, the revision number comes after the row's own columns, here dnum and
    // fdnm.
    if (revi)
        fixture::insertRow(c, QStringLiteral("zqmap145"),
                           k.values() + QVariantList{dnum, fdnm, *revi, mrul, 0, "admin", "A", "C", txtn});
    else
        fixture::insertRow(c, QStringLiteral("zqmap140"),
                           k.values() + QVariantList{dnum, fdnm, mrul, 0, "A", txtn});
}

inline void function(db::Connection& c, const Key& k, const QVariant& func, Revision revi = std::nullopt)
{
    if (revi)
        fixture::insertRow(c, QStringLiteral("zqmap165"),
                           k.values() + QVariantList{*revi, func, "admin", "C", QVariant()});
    else
        fixture::insertRow(c, QStringLiteral("zqmap160"), k.values() + QVariantList{func, QVariant()});
}

// A dictionary field of the fixture's target application.
inline void field(db::Connection& c, const QString& code, const QString& fdnm, int fdno, int dept,
                  const QString& comb = QStringLiteral("N"))
{
    // Takes no Key: the row belongs to the target application, and comb is stored between fdno and
    // dept although it is the last parameter.
    fixture::insertRow(c, QStringLiteral("zqddi150"),
                       {fixture::TargetApplication, code.mid(0, 2), code.mid(2, 3), code.mid(5), fdnm, fdno,
                        comb, QVariant(), dept, "N"});
}

} // namespace qorx::test::print
