#include "CurrentError.h"

#include "QorxError.h"

namespace qorx {

namespace {
// Defined in the platform library only, so that every component library shares one record per
// thread.
thread_local CurrentError t_current;
} // namespace

CurrentError CurrentError::get()
{
    return t_current;
}

void CurrentError::set(long number, const QString& source, const QString& description)
{
    t_current.number = number;
    t_current.source = source;
    t_current.description = description;
}

void CurrentError::set(const QorxError& error)
{
    set(error.number(), error.source(), error.description());
}

void CurrentError::clear()
{
    t_current = CurrentError{};
}

} // namespace qorx
