#pragma once

#include <gtest/gtest.h>

#include "q58bed/test_bed.h"

namespace q58::test {

// The bed itself is a library the demo shares.
using namespace q58::bed;

// A test on the multi-host test bed: skipped, with the reason, where the bed cannot be made (not
// root). The bed is empty until the test brings it up, and always removed afterwards.
class BedTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = TestBed::UnavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }

    TestBed bed;
};

}  // namespace q58::test
