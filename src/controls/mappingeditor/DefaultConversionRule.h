#pragma once

#include <QString>

namespace qorx::mapeditor {

// The rule expression that takes a target field's value from a source field, chosen by the type
// names of both (as the field lists show them): dates and UTC times are converted, string arrays
// take their first character position. Names are compared exactly.
QString DefaultConversionRule(const QString& sourceKey, const QString& sourceType, const QString& targetType);

} // namespace qorx::mapeditor
