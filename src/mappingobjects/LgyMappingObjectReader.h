#pragma once

#include "MappingObjectReader.h"

namespace qorx::mo {

// The reader of the legacy build: table codes are package (2), module (3) and a table part of
// any length, so that a legacy code "zq" + "tbl"/"fil" + the table or file name fits; names keep
// their case; and either side may take its field lists from the legacy fields (zqlgy150).
class LgyMappingObjectReader : public MappingObjectReader
{
public:
    LgyMappingObjectReader();

    void setLegacyTarget(bool on) { m_legacyTarget = on; }
    bool legacyTarget() const { return m_legacyTarget; }
    void setLegacySource(bool on) { m_legacySource = on; }
    bool legacySource() const { return m_legacySource; }

    // True when the name ends with ".CSV" or ".TXT" in any case.
    static bool isFlatFile(const QString& name);

    // Adds the fields of one legacy table or file; a table without fields adds nothing. False
    // (recorded) on a failure, also for a field name met twice.
    bool getLegacyTableFields(const QString& application, const QString& tableCode, bool source);

protected:
    bool getTargetFields(const QString& tableCode) override;
    bool getSourceFields(const QString& tableCode) override;

private:
    bool m_legacyTarget = false;
    bool m_legacySource = false;
};

} // namespace qorx::mo
