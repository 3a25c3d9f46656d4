#pragma once

// Private to the XmlBuilder*.cpp files, which implement XmlBuilder.h between them: the tree and
// the header elements in XmlBuilder.cpp, the document kept as text while a read only appends in
// XmlBuilderText.cpp, the dumps in XmlBuilderDumps.cpp, the tables in XmlBuilderTables.cpp. The
// helpers that more than one of them calls are here, inline, as the read's loops call them.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <string>

namespace qorx::mo::detail {

inline QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

// What xml::isValidName answers, for a name of ASCII characters other than NUL.
inline bool validAsciiName(const std::string& name)
{
    if (name.empty())
        return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto startChar = [&](char c) { return letter(c) || c == '_' || c == ':'; };
    if (!startChar(name[0]))
        return false;
    for (const char c : name)
        if (!(startChar(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

inline void append(std::u16string& out, QStringView text)
{
    out.append(text.utf16(), size_t(text.size()));
}

} // namespace qorx::mo::detail
