#pragma once

#include <QStringView>

// The dictionary's one-letter flags and what one look through a rule text told, as the dump
// section's steps ask about them.
namespace qorx::xmlgen::dumplook {

// Whether the text is the one character `c`, told in place: the dictionary's flags are single
// letters, and they are asked about for each field.
inline bool isChar(QStringView text, char16_t c)
{
    return text.size() == 1 && text.front().unicode() == c;
}

// What the steps ask about a rule text, told by one look through it (a table look-up per
// character) when its row is read, rather than by a scan of their own each.
enum RuleLook : quint8 {
    LineBreak = 1,     // "\r" or "\n"
    CallOrComment = 2, // "(" or "|"
    Quote = 4,         // a double quote
    NotPlain = 8,      // a character escaping changes ("&", "<", ">") or one beyond printable ASCII
    NotBlank = 16,     // a character other than a blank
};

} // namespace qorx::xmlgen::dumplook
