#pragma once

#include "LgyMappingObjectReader.h"
#include "MappingObject.h"

namespace qorx::mo {

// The reader component of the legacy build ("ZelkLGYMappingObjects.MappingObject"): the standard
// reader's members, and two flags, set before GetMOXML, that say which side is legacy.
class LgyMappingObject : public MappingObject
{
    Q_OBJECT
    Q_PROPERTY(bool LegacyTarget READ legacyTarget WRITE setLegacyTarget)
    Q_PROPERTY(bool LegacySource READ legacySource WRITE setLegacySource)
public:
    explicit LgyMappingObject(QObject* parent = nullptr);

    bool legacyTarget() const { return legacyReader().legacyTarget(); }
    void setLegacyTarget(bool on) { legacyReader().setLegacyTarget(on); }
    bool legacySource() const { return legacyReader().legacySource(); }
    void setLegacySource(bool on) { legacyReader().setLegacySource(on); }

    // The reader this component was made with is always the legacy one.
    LgyMappingObjectReader& legacyReader() const
    {
        return static_cast<LgyMappingObjectReader&>(const_cast<LgyMappingObject*>(this)->reader());
    }
};

} // namespace qorx::mo
