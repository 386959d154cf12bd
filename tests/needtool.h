#pragma once
// A suite that needs an outside tool (Wine, the probe, Xvfb) skips without it on a
// developer's machine; where QV_REQUIRE_TOOLS is set (the README's test command and CI
// install every tool) a missing one fails instead, so that nothing is skipped unseen.
#include <QTest>

#define QV_NEED_TOOL(available, what)                                                                        \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (qEnvironmentVariableIsSet("QV_REQUIRE_TOOLS")) QFAIL("missing: " what);                      \
            QSKIP("needs " what);                                                                            \
        }                                                                                                    \
    } while (false)
