/*
 * Compares the stored and the saved XML of a mapping object and words what the save would lose.
 * dumpsOf reduces each document to table, number and rule count; dumpsLeftOut keeps the stored
 * dumps that have no partner in the saved list, and droppedDumpsText turns such a list into a
 * phrase for the user.
 */
#include "DroppedDumps.h"

#include "MoXml.h"

#include <QStringList>

#include <algorithm>

namespace qorx::mo {

namespace {

// Counts direct children only, and skips text and comments, which pugixml also holds as nodes.
int elementChildren(const pugi::xml_node& node)
{
    int n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            ++n;
    return n;
}

// The dumps of a document with their rule counts, keyed by target table and number; the table
// of a dump without TT is the object's own.
std::vector<DroppedDump> dumpsOf(const pugi::xml_node& root)
{
    std::vector<DroppedDump> dumps;
    for (pugi::xml_node dump = root.child("DUMP"); dump; dump = dump.next_sibling("DUMP")) {
        bool numeric = false;
        // A number that is not an integer or does not fit qint16 skips the dump, since the cast
        // below would otherwise change it: " 2 " counts as 2, 40000 is passed over.
        const int number = xml::attribute(dump, QStringLiteral("No")).trimmed().toInt(&numeric);
        if (!numeric || number < -32768 || number > 32767)
            continue;
        // Lower case on both sides makes the later comparison of tables ignore case.
        QString table = xml::attribute(dump, QStringLiteral("TT")).trimmed().toLower();
        if (table.isEmpty())
            table = xml::name(root).toLower();
        dumps.push_back({table, qint16(number), elementChildren(dump)});
    }
    return dumps;
}

QString dumpName(const DroppedDump& d, bool namingTables)
{
    return namingTables ? QStringLiteral("%1 of %2").arg(d.number).arg(d.table) : QString::number(d.number);
}

QString rulesText(int rules)
{
    return rules == 1 ? QStringLiteral("1 rule") : QStringLiteral("%1 rules").arg(rules);
}

} // namespace

DumpsLeftOut dumpsLeftOut(const QString& stored, const QString& saved)
{
    pugi::xml_document before;
    pugi::xml_document after;
    if (!xml::parse(before, stored) || !xml::parse(after, saved))
        return {};
    const std::vector<DroppedDump> kept = dumpsOf(after.document_element());
    DumpsLeftOut left;
    left.mscript = bool(before.document_element().child("MSCRIPT"));
    for (const DroppedDump& d : dumpsOf(before.document_element())) {
        const auto same = [&](const DroppedDump& other) {
            return other.table == d.table && other.number == d.number;
        };
        // A dump without rules loses nothing. One still present under the same table and number
        // counts as kept, whatever its rule count, and a repeated dump is listed once, with the
        // count of its first appearance that has rules.
        if (d.rules > 0 && std::none_of(kept.begin(), kept.end(), same) &&
            std::none_of(left.dumps.begin(), left.dumps.end(), same))
            left.dumps.push_back(d);
    }
    return left;
}

QString droppedDumpsText(std::vector<DroppedDump> dumps, bool namingTables)
{
    if (dumps.empty())
        return {};
    // Numbers compare as integers, so dump 2 comes before dump 10 of the same table.
    std::sort(dumps.begin(), dumps.end(), [](const DroppedDump& a, const DroppedDump& b) {
        return a.table != b.table ? a.table < b.table : a.number < b.number;
    });
    if (dumps.size() == 1) {
        const DroppedDump& d = dumps.front();
        return (d.rules == 1 ? QStringLiteral("the rule") : QStringLiteral("the %1 rules").arg(d.rules)) +
               QStringLiteral(" of dump ") + dumpName(d, namingTables);
    }
    QStringList each;
    // Both texts go in with a single arg call, so a %2 within a table name is not taken for a
    // place marker.
    for (const DroppedDump& d : dumps)
        each << QStringLiteral("%1 (%2)").arg(dumpName(d, namingTables), rulesText(d.rules));
    // At least two entries exist here, so the joined part is not empty: three dumps read "1 (5
    // rules), 2 (2 rules) and 3 (1 rule)".
    const QString last = each.takeLast();
    return QStringLiteral("the rules of dumps ") + each.join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           last;
}

} // namespace qorx::mo
