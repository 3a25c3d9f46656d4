/*
 * Checks bytes or UTF-16 units for ASCII; empty text passes.
 */
#include "AsciiText.h"

#include <cstring>

namespace qorx {

bool isAsciiText(const char* text, qsizetype size)
{
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copying avoids a misaligned read; 11 bytes take one word here and three single steps
        // below.
        std::memcpy(&word, text + i, 8);
        high |= word;
    }
    for (; i < size; ++i)
        high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ULL) == 0;
}

bool isAsciiText(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace qorx
