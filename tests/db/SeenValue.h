#pragma once

// What a reader of the gateway saw of one value, for tests that compare the gateway's own reading
// of an engine's rows with what Qt's driver gives for the same rows.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <ostream>

namespace qorx::test {

struct Seen
{
    int type = 0;
    bool null = false;
    bool textNull = false;
    QString text;
    QByteArray bytes;

    bool operator==(const Seen&) const = default;
};

inline void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "type " << s.type << (s.null ? " null" : "") << (s.textNull ? " text-null" : "") << " '"
        << s.text.toStdString() << "' bytes " << s.bytes.toHex().toStdString();
}

inline Seen seen(const QVariant& v)
{
    return {v.typeId(), v.isNull(), v.toString().isNull(), v.toString(), v.toByteArray()};
}

// The value as readers of the gateway always saw it through Qt's driver (its integers widened).
inline QVariant throughDriver(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
        return QVariant(v.toLongLong());
    return v;
}

} // namespace qorx::test
