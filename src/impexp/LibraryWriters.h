#pragma once

#include <QList>

namespace qorx::impexp {

class ExportState;

// The writers of the function library (Zqlib100.dat and, with revisions, Zqlib105.dat). Their
// records keep the profile number and VRC of the row they come from. Checked-out working copies
// (rows under a development VRC of one of the profiles) never travel.
class LibraryWriters
{
public:
    explicit LibraryWriters(ExportState& state) : m_state(state) {}

    // A flattened profile: per function name, the definition of the most derived profile of the
    // chain (the profile alone unless the parents are followed), and with revisions the revisions
    // of exactly that definition.
    bool exportIncludes(qint16 profile);
    // A profile set: every row of the listed profiles.
    bool exportZqlib100(const QList<qint16>& profiles);
    bool exportZqlib105(const QList<qint16>& profiles);

private:
    ExportState& m_state;
};

} // namespace qorx::impexp
