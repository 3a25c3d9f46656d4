#pragma once

#include <QString>

namespace qorx::scriptgen::legacy {

// A script is only written when the script runner would run it: its text is parsed and its names
// bound as `qorx run-script --check` does. A refused script throws error 219 naming the object,
// the runner's first complaint and the rule of the document that the complaint's line came from.
void checkWithRunner(const QString& script, const QString& object, const QString& fileName);

} // namespace qorx::scriptgen::legacy
