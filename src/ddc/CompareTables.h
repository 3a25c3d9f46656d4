#pragma once

#include "ComparisonWorkerComponent.h"

namespace qorx::ddc {

// "Qorx20DDC.CompareTables": compares the child fields, fields, indexes and
// tables of two applications within one comparison run.
class CompareTables : public ComparisonWorkerComponent
{
    Q_OBJECT
public:
    explicit CompareTables(QObject* parent = nullptr);
};

} // namespace qorx::ddc
