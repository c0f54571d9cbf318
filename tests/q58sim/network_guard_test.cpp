/*
 * Tests the simulator's address guards: which destinations count as a single host, what counts as
 * loopback, and whether the running process can be shown to sit outside the initial network
 * namespace.
 */
#include "q58sim/network_guard.h"

#include <gtest/gtest.h>

namespace q58::sim {
namespace {

TEST(NetworkGuardTest, OnlySingleHostsAreDestinations) {
    const Ipv4Address own{10, 58, 1, 10};
    const Ipv4Address mask{255, 255, 255, 0};
    struct Case {
        Ipv4Address address;
        bool unicast;
    };
    const Case cases[] = {
        {{10, 58, 1, 1}, true},    {{127, 0, 0, 1}, true},        {{10, 58, 2, 255}, true},
        {{10, 58, 1, 255}, false}, {{255, 255, 255, 255}, false}, {{0, 0, 0, 0}, false},
        {{224, 0, 0, 1}, false},   {{239, 255, 255, 250}, false}, {{240, 0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUnicastDestination(c.address, own, mask), c.unicast) << FormatIpv4(c.address);
    }
    // A host route has no broadcast address of its own.
    EXPECT_TRUE(IsUnicastDestination({10, 58, 1, 255}, own, {255, 255, 255, 255}));
}

TEST(NetworkGuardTest, LoopbackIsAllOf127) {
    EXPECT_TRUE(IsLoopback({127, 0, 0, 1}));
    EXPECT_TRUE(IsLoopback({127, 255, 1, 2}));
    EXPECT_FALSE(IsLoopback({128, 0, 0, 1}));
    EXPECT_FALSE(IsLoopback({10, 127, 0, 1}));
}

// The test process runs in the initial namespace, so the check must not report it as isolated.
TEST(NetworkGuardTest, TheTestProcessNamespaceIsNotProvenIsolated) {
    const auto ns = NamespaceOfThread();
    ASSERT_TRUE(ns.has_value());
    EXPECT_FALSE(IsOutsideInitialNamespace(*ns));
}

}  // namespace
}  // namespace q58::sim
