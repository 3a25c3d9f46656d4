#include "Clock.h"

namespace qorx {

namespace {
std::function<QDateTime()>& clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}

struct RndState
{
    quint32 value = 0x50000; // the generator's start state, so that an unseeded run repeats
    std::function<float()> override;
};

RndState& rnd()
{
    static RndState state;
    return state;
}
} // namespace

QDateTime Clock::now()
{
    if (clockSource())
        return clockSource()();
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& value)
{
    clockSource() = [value] { return value; };
}

void Clock::setSource(std::function<QDateTime()> source)
{
    clockSource() = std::move(source);
}

void Clock::reset()
{
    clockSource() = nullptr;
}

bool Clock::isSet()
{
    return bool(clockSource());
}

float Random::next()
{
    RndState& s = rnd();
    if (s.override)
        return s.override();
    s.value = (s.value * 1140671485u + 12820163u) & 0xFFFFFFu;
    return static_cast<float>(s.value) / 16777216.0f;
}

void Random::seed(quint32 value)
{
    rnd().value = value & 0xFFFFFFu;
}

void Random::randomize()
{
    if (rnd().override)
        return;
    const QDateTime t = Clock::now();
    seed(static_cast<quint32>(t.time().msecsSinceStartOfDay()) ^ static_cast<quint32>(t.date().toJulianDay()));
}

void Random::setSource(std::function<float()> source)
{
    rnd().override = std::move(source);
}

void Random::reset()
{
    rnd() = RndState{};
}

} // namespace qorx
