#pragma once

// The rows of a mapping object's revisions: numbering (zqmap110), and the parts of a component
// (field rules of zqmap140, main-query parts of zqmap130) with their revision copies (zqmap145,
// zqmap135). Shared by the check-in and by every other writer of revisions, so that all number
// and mark their rows alike. Every function runs on the caller's connection and transaction.

#include "ScmTypes.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace qorx::scm {

// One target table of a mapping object: its rows under the profile's own VRC (the standard rows)
// and, while it is checked out, under the development VRC.
struct Component
{
    qint16 profile = 0;
    Vrc standard;
    Vrc development;
    TableCode code;

    QVariantList standardKey() const { return objectParams(profile, standard, code); }
    QVariantList developmentKey() const { return objectParams(profile, development, code); }
};

// The highest revision recorded in zqmap110 for the component under `standard`; none when it has
// none.
std::optional<qint16> highestRevision(db::Connection& db, qint16 profile, const Vrc& standard,
                                      const TableCode& code);

// Appends the component's zqmap110 row: sdat the date of `now`, logn the user in lower case,
// pexp 0.
void insertRevisionInfo(db::Connection& db, qint16 profile, const Vrc& standard, const TableCode& code,
                        qint16 revision, const QString& rinf, const QString& isid, const QString& user,
                        const QDateTime& now);

// A table of parts of a component and its revision table.
struct PartTable
{
    QString table;         // zqmap140 / zqmap130
    QString revisionTable; // zqmap145 / zqmap135
    QStringList keys;      // dnum, fdnm / scpac, scmod, sflno, icod
    QStringList contents;  // mrul, type, stat, txtn / qury, txtn (txtn last)
    // Content of the revision row of a removed part (txtn left out): "" "0" "" / "".
    QVariantList emptied;
    // Pass "M" compares the main-query texts without their leading and trailing blanks, the
    // field rules as stored.
    bool trimmedCompare = false;
};
const PartTable& ruleTable();
const PartTable& queryTable();

struct PartRow
{
    QVariantList key;
    QVariantList content; // in the order of PartTable::contents; a NULL is a null QVariant
    const QVariant& txtn() const { return content.last(); }
};

// The parts of one component under one VRC (objectKey: objectParams), in key order.
std::vector<PartRow> readParts(db::Connection& db, const PartTable& table, const QVariantList& objectKey);
// A text of the key that tells parts apart.
QString partKeyText(const PartRow& row);
void insertPart(db::Connection& db, const PartTable& table, const QVariantList& objectKey,
                const PartRow& row);
void insertParts(db::Connection& db, const PartTable& table, const QVariantList& objectKey,
                 const std::vector<PartRow>& rows);
// Appends a revision row of the part under the standard key: logn and csta as given.
void insertPartRevision(db::Connection& db, const PartTable& table, const QVariantList& standardKey,
                        const PartRow& row, qint16 revision, const QString& logn, const QString& csta);
void insertPartRevisions(db::Connection& db, const PartTable& table, const QVariantList& standardKey,
                         const std::vector<PartRow>& rows, qint16 revision, const QString& logn,
                         const QString& csta);

// Appends rows of `columns` values each, many rows to a statement.
void insertRows(db::Connection& db, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows);

} // namespace qorx::scm
