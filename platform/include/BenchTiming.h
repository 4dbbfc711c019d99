#pragma once
#include <chrono>

// Seconds per call of body, measured over enough calls to last about 0.3 s
// (the benchmarks' one timing rule).
template <typename Body>
double SecondsPerCall(Body body)
{
    typedef std::chrono::steady_clock Clock;
    long calls = 1;
    for (;;)
    {
        Clock::time_point start = Clock::now();
        for (long i = 0; i < calls; ++i)
            body();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds > 0.3)
            return seconds / static_cast<double>(calls);
        calls *= 2;
    }
}
