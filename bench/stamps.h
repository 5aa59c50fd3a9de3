#pragma once

// Moments of a start-up, written by the programs the start-up benchmark runs: "name ns"
// lines on the steady clock, appended to the file named by TONKELIN_BENCH_STAMPS (if set).
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tonkelin::bench {

inline void stamp(const char* name) {
    static std::FILE* file = [] {
        const char* path = std::getenv("TONKELIN_BENCH_STAMPS");
        return path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(file, "%s %lld\n", name,
                 static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(file);
}

}  // namespace tonkelin::bench
