#pragma once

#include <QStringView>
#include <QtGlobal>

namespace qorx {

// True when no byte has its high bit set (eight bytes at a time: most texts tested are short, and
// every value or document read is looked at). Plain ASCII reads the same as Latin-1 and as UTF-8.
bool isAsciiText(const char* text, qsizetype size);
// The same for a text: no character beyond U+007F.
bool isAsciiText(QStringView text);

} // namespace qorx
