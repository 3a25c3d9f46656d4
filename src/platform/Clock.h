#pragma once

#include <QDateTime>

#include <functional>

namespace qorx {

// The time of day as components see it; tests fix it so that logs and names are repeatable.
class Clock
{
public:
    static QDateTime now();
    static void setFixed(const QDateTime& value);
    static void setSource(std::function<QDateTime()> source);
    static void reset();
    // True while a test has fixed or replaced the clock.
    static bool isSet();
};

// The script language's Rnd generator (a 24-bit linear congruential sequence), so that a seeded
// sequence is repeatable; Randomize seeds it from the clock unless a test fixed the seed.
class Random
{
public:
    // Next value in [0, 1).
    static float next();
    static void seed(quint32 value);
    static void randomize();
    // Replaces the generator, for tests that need chosen values.
    static void setSource(std::function<float()> source);
    static void reset();
};

} // namespace qorx
