#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// Writing a piece into the room a text already has, without a call into Qt for each piece: a
// record line takes some fifteen pieces a row, and each field of each row is put into the room of
// the row before. Both write only where Qt's own append would, and only into a text that nobody
// else holds; false, with the text untouched, where that is not so.
namespace qorx::script {

// `text` followed by `piece`, when the room past the text's end can take it.
inline bool appendInRoom(QString& text, QStringView piece)
{
    QString::DataPointer& d = text.data_ptr();
    const qsizetype n = piece.size();
    if (d.needsDetach() || d.freeSpaceAtEnd() < n)
        return false;
    std::copy_n(piece.utf16(), n, d.data() + d.size);
    d.size += n;
    // Every text's room has a place for the closing null past its capacity, as Qt's appends use.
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
