#pragma once

#include <QByteArray>

namespace qorx::scriptgen::legacy {

// True only where a deciphered document's single-byte text is surely well-formed XML: the subset
// the legacy XML generator writes (elements, attributes, text, the five predefined entities).
// Anything outside that subset (comments, instructions, character references, a declaration, C1
// controls ...) and anything it finds wrong gives false, and the strict check decides. It runs on
// every document of a run, where the strict parser alone was the largest cost.
bool surelyWellFormedLatin1(const QByteArray& bytes);

} // namespace qorx::scriptgen::legacy
