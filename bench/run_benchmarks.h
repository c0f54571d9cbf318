#pragma once

// The part of every benchmark program's main after its Qt application is made: the benchmarks
// need a running application for sockets, timers or painting.

#include <benchmark/benchmark.h>

namespace q58 {

inline int RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace q58
