#include "Clock.h"

#include <ctime>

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

// Milliseconds of the local day XOR the local Julian day. A clock set by a test is asked each
// time; the system's is read below Qt's local time, which reads the time zone again on every
// call: Randomize runs before every draw of a cipher's salt.
quint32 clockSeed()
{
    if (!Clock::isSet()) {
        timespec now{};
        tm local{};
        if (clock_gettime(CLOCK_REALTIME, &now) == 0 && localtime_r(&now.tv_sec, &local)) {
            const qint64 msecs = ((qint64(local.tm_hour) * 60 + local.tm_min) * 60 + qMin(local.tm_sec, 59)) * 1000 +
                                 now.tv_nsec / 1000000;
            const QDate day(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            if (day.isValid())
                return static_cast<quint32>(msecs) ^ static_cast<quint32>(day.toJulianDay());
        }
    }
    const QDateTime t = Clock::now();
    return static_cast<quint32>(t.time().msecsSinceStartOfDay()) ^ static_cast<quint32>(t.date().toJulianDay());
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
    seed(clockSeed());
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
