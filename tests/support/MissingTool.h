#pragma once

// A test that needs a program or data of the machine (Xvfb, the time-zone database, the sqlite3
// program, python3-pyftpdlib) skips with the reason where it is missing. Under scripts/test.sh
// (QORX_REQUIRE_TOOLS=1), where scripts/packages.txt has installed every one of them, it fails
// instead, so that a machine without them never reports a green run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qorx::test {

inline bool toolsRequired()
{
    const char* value = std::getenv("QORX_REQUIRE_TOOLS");
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace qorx::test

// Use as GTEST_SKIP(): QORX_SKIP_WITHOUT_TOOL() << "the sqlite3 program is not installed";
#define QORX_SKIP_WITHOUT_TOOL()                                                                             \
    return GTEST_MESSAGE_(::qorx::test::toolsRequired()                                                      \
                              ? "Missing, though QORX_REQUIRE_TOOLS is set (see scripts/packages.txt)"       \
                              : "Skipped",                                                                   \
                          ::qorx::test::toolsRequired() ? ::testing::TestPartResult::kFatalFailure           \
                                                        : ::testing::TestPartResult::kSkip)
