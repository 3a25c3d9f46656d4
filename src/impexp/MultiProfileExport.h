#pragma once

#include <QList>
#include <QString>

namespace qorx::impexp {

class ExportState;

// The export of a profile with its whole chain of parents, each a profile of its own (folder
// suffix "-M"): one Zqmap100.dat line per profile, the exported one first, the dictionaries of
// every application of the chain, and the hierarchy, mapping, library and (on request) revision
// rows of all of them, each record with its row's own number and VRC.
class MultiProfileExport
{
public:
    explicit MultiProfileExport(ExportState& state) : m_state(state) {}

    bool run();

private:
    bool writeProfiles();
    bool exportZqmap101();
    bool exportZqmap105();
    bool exportRecords(const char* table, bool revision);

    ExportState& m_state;
    QStringList m_applications;
    QList<qint16> m_profiles;
};

} // namespace qorx::impexp
