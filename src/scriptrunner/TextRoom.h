#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>

// Writing a piece into the room a text already has, without a call into Qt for each piece: a
// record line takes some fifteen pieces a row, and each field of each row is put into the room of
// the row before. Both write only where Qt's own append would, and only into a text that nobody
// else holds; false, with the text untouched, where that is not so.
namespace qorx::script {

// Most pieces and fields are a few characters long: they are copied by two moves of a fixed size
// that overlap, within the piece, in place of a call of memcpy each.
inline void copyCharacters(const char16_t* from, qsizetype n, char16_t* to)
{
    auto move = [&](auto bytes, qsizetype at) {
        std::memcpy(&bytes, from + at, sizeof bytes);
        std::memcpy(to + at, &bytes, sizeof bytes);
    };
    if (n > 16)
        std::copy_n(from, n, to);
    else if (n > 8)
        move(std::array<quint64, 2>{}, 0), move(std::array<quint64, 2>{}, n - 8);
    else if (n > 4)
        move(quint64{}, 0), move(quint64{}, n - 4);
    else if (n > 2)
        move(quint32{}, 0), move(quint32{}, n - 2);
    else if (n > 0)
        move(char16_t{}, 0), move(char16_t{}, n - 1);
}

// `text` followed by `piece`, when the room past the text's end can take it.
inline bool appendInRoom(QString& text, QStringView piece)
{
    QString::DataPointer& d = text.data_ptr();
    const qsizetype n = piece.size();
    if (d.needsDetach() || d.freeSpaceAtEnd() < n)
        return false;
    copyCharacters(piece.utf16(), n, d.data() + d.size);
    d.size += n;
    // Every text's room has a place for the closing null past its capacity, as Qt's appends use.
    d.data()[d.size] = u'\0';
    return true;
}

// `text` followed by the Latin-1 characters of a number written on the stack, when the room past
// the text's end can take them.
inline bool appendLatin1InRoom(QString& text, const char* chars, qsizetype n)
{
    QString::DataPointer& d = text.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() < n)
        return false;
    char16_t* to = d.data() + d.size;
    for (qsizetype i = 0; i < n; ++i)
        to[i] = uchar(chars[i]);
    d.size += n;
    d.data()[d.size] = u'\0';
    return true;
}

// `text` becomes `piece`, in its room when that can take it.
inline bool replaceInRoom(QString& text, QStringView piece)
{
    QString::DataPointer& d = text.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() + d.size < piece.size())
        return false;
    d.size = 0;
    return appendInRoom(text, piece);
}

} // namespace qorx::script
