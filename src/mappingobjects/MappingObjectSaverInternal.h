#pragma once

// Private to the MappingObjectSaver*.cpp files, which implement MappingObjectSaver.h between them:
// the save, its checks and the header rows in MappingObjectSaver.cpp, the rows of the main
// queries, dumps and functions in MappingObjectSaverSections.cpp. The helpers both call are here.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qorx::mo::detail {

// A text to store: an empty text stays an empty text (a null QString would be bound as NULL),
// except where the row it replaces held NULL. The reader shows NULL and an empty text alike, so
// this is what lets an unchanged read and save leave every stored value as it was.
inline QVariant storedText(const QString& text, bool wasNull)
{
    if (text.isEmpty())
        return wasNull ? QVariant(QMetaType::fromType<QString>()) : QVariant(QStringLiteral(""));
    return QVariant(text);
}

// The text number: "0" means none and is stored as NULL; anything else as a text.
inline QVariant storedTextNumber(const QString& txtn, bool wasNull)
{
    return txtn == QLatin1String("0") ? QVariant(QMetaType::fromType<QString>()) : storedText(txtn, wasNull);
}

// Keys of the rows a save replaces, joined by a character no code or field name holds.
inline QString rowKey(const QStringList& parts)
{
    return parts.join(QChar(1));
}

} // namespace qorx::mo::detail
