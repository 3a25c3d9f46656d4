#pragma once

// The repository's varbinary columns (usrn, pswd, defa of zqusr100; usrn, mprf of zqusr110;
// ownr of zqmap100) hold a server cast of a text or a number, as stored repositories have it. Every
// writer and reader goes through these helpers so that both sides agree byte for byte:
// - a text is its single-byte (Latin-1) codes, one byte per character, nothing cut or padded;
// - a whole number is 4 bytes, most significant first, two's complement (the server's cast of
//   an int), read back as the server's cast to int reads it: the last 4 bytes, a shorter value
//   padded with zero bytes in front.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace qorx::db::varbinary {

inline QByteArray fromText(const QString& text)
{
    return text.toLatin1();
}

inline QString toText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

inline QByteArray fromInt(qint32 value)
{
    const quint32 v = static_cast<quint32>(value);
    QByteArray bytes(4, '\0');
    for (int n = 0; n < 4; ++n)
        bytes[n] = static_cast<char>((v >> (8 * (3 - n))) & 0xFF);
    return bytes;
}

inline qint32 toInt(const QByteArray& bytes)
{
    quint32 v = 0;
    for (qsizetype n = bytes.size() > 4 ? bytes.size() - 4 : 0; n < bytes.size(); ++n)
        v = (v << 8) | static_cast<unsigned char>(bytes[n]);
    return static_cast<qint32>(v);
}

// A column value as the data layer returns it (blob, or text from a driver that gives text).
inline QByteArray bytesOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
}

} // namespace qorx::db::varbinary
