#pragma once

// The rules a save of a mapping object drops with a whole dump: the dumps whose rules the
// repository holds and the saved document holds none of (its script no longer declares the dump,
// or its rules were all cleared). The editor asks before such a save, and `qorx mo save` tells
// what it dropped, in the same words.

#include <QString>

#include <vector>

namespace qorx::mo {

struct DroppedDump
{
    QString table; // the dump's target table (an M-script's own for each dump)
    qint16 number = 0;
    int rules = 0;
};

// The dumps with rules of an object's XML `stored` (as read) that the XML `saved` leaves out (no
// DUMP element of that table and number), and whether the object is an M-script; none when either
// text is not a mapping-object document.
struct DumpsLeftOut
{
    std::vector<DroppedDump> dumps;
    bool mscript = false;
};
DumpsLeftOut dumpsLeftOut(const QString& stored, const QString& saved);

// "the 5 rules of dump 1", "the rule of dump 2", "the rules of dumps 1 (5 rules) and 2 (1 rule)";
// with `namingTables` each dump with its table: "the 2 rules of dump 2 of tdsls401". Empty for none.
QString droppedDumpsText(std::vector<DroppedDump> dumps, bool namingTables);

} // namespace qorx::mo
