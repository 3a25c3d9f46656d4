/*
 * Brings the standard rows of one component's parts in line with its development copy, one pass
 * per call, and records the outcome in the revision table. Each pass reads both copies afresh and
 * matches parts by the text of their keys. Pass "A" has to run before the comparing pass of the
 * same revision, because that pass looks up which parts already have a revision row. The SQL is
 * assembled from the column lists in the table description, so the order of bound values must
 * follow the order of those lists.
 */
#include "PartDeltas.h"

#include "Vb.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::scm {

namespace {

// Both NULL, or both values with the same text (trimmed of blanks when the table compares so).
bool sameValue(const QVariant& a, const QVariant& b, bool trimmed)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Values are compared as text, so a number 5 equals the string "5". With trimming, "AB" equals
    // "AB "; without it they differ.
    return trimmed ? vb::Trim(a.toString()) == vb::Trim(b.toString()) : a.toString() == b.toString();
}

// Compares by position and stops at the first difference; both rows must have been read with the
// same column list.
bool sameContent(const PartRow& a, const PartRow& b, bool trimmed)
{
    for (qsizetype i = 0; i < a.content.size(); ++i)
        if (!sameValue(a.content[i], b.content[i], trimmed))
            return false;
    return true;
}

QSet<QString> keysOf(const std::vector<PartRow>& rows)
{
    QSet<QString> keys;
    for (const PartRow& r : rows)
        keys.insert(partKeyText(r));
    return keys;
}

// The parts that already have a row in this revision (those pass "A" has just written).
QSet<QString> keysInRevision(db::Connection& db, const PartTable& table, const Component& c, qint16 revision)
{
    // The keys are selected in the order of table.keys, so that partKeyText builds the same text
    // here as for rows from readParts.
    db::Rows rows = db.query(QStringLiteral("select ") + table.keys.join(QStringLiteral(", ")) +
                                 QStringLiteral(" from ") + table.revisionTable + kObjectWhere +
                                 QStringLiteral(" and revi = ?"),
                             c.standardKey() + QVariantList{revision});
    QSet<QString> keys;
    while (rows.next()) {
        PartRow r;
        for (int i = 0; i < int(table.keys.size()); ++i)
            r.key << rows.value(i);
        keys.insert(partKeyText(r));
    }
    return keys;
}

// The placeholders run object key first, then part keys in table order; callers must append their
// values in that sequence.
QString keyWhere(const PartTable& table)
{
    QString where = kObjectWhere;
    for (const QString& k : table.keys)
        where += QStringLiteral(" and ") + k + QStringLiteral(" = ?");
    return where;
}

void updateContent(db::Connection& db, const PartTable& table, const Component& c, const PartRow& standard,
                   const PartRow& development)
{
    // A NULL development text number leaves the standard one as it was.
    QStringList sets;
    QVariantList values;
    for (qsizetype i = 0; i < table.contents.size(); ++i) {
        // The text number is by convention the last content column, so it is recognised by
        // position and not by name.
        const bool isTxtn = i + 1 == table.contents.size();
        if (isTxtn && development.content[i].isNull())
            continue;
        sets << table.contents[i] + QStringLiteral(" = ?");
        values << development.content[i];
    }
    // The values are bound as the statement reads: new contents, object key, part key. The key is
    // the one read from the standard row.
    db.exec(QStringLiteral("update ") + table.table + QStringLiteral(" set ") +
                sets.join(QStringLiteral(", ")) + keyWhere(table),
            values + c.standardKey() + standard.key);
}

} // namespace

bool checkinParts(db::Connection& db, const PartTable& table, const Component& c, qint16 revision,
                  const QString& user, const QString& mode)
{
    const QString logn = user.toLower();
    const std::vector<PartRow> development = readParts(db, table, c.developmentKey());
    // Both copies are in memory before anything is written, so a pass's own inserts and deletes
    // don't affect its comparison.
    const std::vector<PartRow> standard = readParts(db, table, c.standardKey());

    if (mode == QLatin1String("A")) {
        const QSet<QString> inStandard = keysOf(standard);
        std::vector<PartRow> added;
        for (const PartRow& d : development)
            if (!inStandard.contains(partKeyText(d)))
                added.push_back(d);
        insertParts(db, table, c.standardKey(), added);
        insertPartRevisions(db, table, c.standardKey(), added, revision, logn, QStringLiteral("C"));
        return !added.empty();
    }

    if (mode == QLatin1String("D")) {
        const QSet<QString> inDevelopment = keysOf(development);
        std::vector<PartRow> removed;
        for (const PartRow& s : standard) {
            if (inDevelopment.contains(partKeyText(s)))
                continue;
            // The revision row of a removed part keeps its key and text number, while the other
            // contents come from table.emptied. The text number is appended last to match the
            // column order.
            PartRow emptied{s.key, table.emptied};
            emptied.content << s.txtn();
            removed.push_back(emptied);
        }
        insertPartRevisions(db, table, c.standardKey(), removed, revision, logn, QStringLiteral("C"));
        for (const PartRow& r : removed)
            db.exec(QStringLiteral("delete from ") + table.table + keyWhere(table), c.standardKey() + r.key);
        return !removed.empty();
    }

    // The pointers refer into the standard vector, which must not be changed while this map is in
    // use.
    QHash<QString, const PartRow*> byKey;
    for (const PartRow& s : standard)
        byKey.insert(partKeyText(s), &s);
    const QSet<QString> written = keysInRevision(db, table, c, revision);
    std::vector<PartRow> same, changed;
    for (const PartRow& d : development) {
        const QString key = partKeyText(d);
        const PartRow* s = byKey.value(key);
        // A part found only in the development copy belongs to pass "A" and is skipped here.
        if (!s)
            continue;
        if (sameContent(d, *s, table.trimmedCompare)) {
            // A part that pass "A" has just copied already has its "C" row.
            if (!written.contains(key))
                same.push_back(*s);
            continue;
        }
        updateContent(db, table, c, *s, d);
        changed.push_back(d);
    }
    insertPartRevisions(db, table, c.standardKey(), same, revision, logn, QStringLiteral("U"));
    insertPartRevisions(db, table, c.standardKey(), changed, revision, logn, QStringLiteral("C"));
    // Unchanged parts get their "U" rows but don't count as a change, so a pass that finds only
    // those returns false.
    return !changed.empty();
}

} // namespace qorx::scm
