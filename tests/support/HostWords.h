// Tests that need the host's 32-bit words skip in the measurement build, which runs at 64 bits.
#pragma once

#include <gtest/gtest.h>

#include "host/Records.h"

// Records' layouts, and Integers and references that share one word, are the host's only at 32 bits.
#define SKIP_WITHOUT_HOST_WORDS() \
    if (!host::kHostWords) GTEST_SKIP() << "needs the host's 32-bit words (a measurement build)"
