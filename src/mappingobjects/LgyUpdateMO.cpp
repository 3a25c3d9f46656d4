/*
 * Registers the legacy saver component and hands its base class a saver set to the legacy query
 * parser, names of any length and unchanged case.
 */
#include "LgyUpdateMO.h"

#include "ComponentRegistry.h"

namespace qorx::mo {

QORX_REGISTER_COMPONENT("ZelkLGYMappingObjects.UpdateMO", LgyUpdateMO);

namespace {

MappingObjectSaver::Options legacyOptions()
{
    MappingObjectSaver::Options o;
    o.parserClass = QStringLiteral("Qorx20LgyQueryParser.clsLgyQueryParser");
    o.anyLengthNames = true;
    o.keepCase = true;
    return o;
}

} // namespace

LgyUpdateMO::LgyUpdateMO(QObject* parent)
    : UpdateMO(std::make_unique<MappingObjectSaver>(legacyOptions()), parent)
{
}

} // namespace qorx::mo
