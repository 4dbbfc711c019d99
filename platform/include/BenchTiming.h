#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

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

// The middle value (the upper one of an even count); 0 for none.
inline double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The value that share (0..1) of the values do not exceed, by rank; 0 for none.
inline double PercentileOf(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()));
    return values[std::min(rank, values.size() - 1)];
}

// Seconds per call of body over calls calls.
template <typename Body>
double SecondsPerCallOver(Body& body, long calls)
{
    typedef std::chrono::steady_clock Clock;
    Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i)
        body();
    return std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(calls);
}

// How many calls of body last about seconds (at least one).
template <typename Body>
long CallsLasting(Body& body, double seconds)
{
    long calls = 1;
    for (;;)
    {
        double perCall = SecondsPerCallOver(body, calls);
        if (perCall * static_cast<double>(calls) >= seconds / 4 || calls >= (1L << 24))
        {
            long wanted = static_cast<long>(seconds / (perCall > 0 ? perCall : 1e-9));
            return std::max(1L, std::min(wanted, 1L << 26));
        }
        calls *= 2;
    }
}

// A subject timed beside its reference: seconds per call of each (medians
// of the rounds) and the median of the rounds' subject / reference.
struct BenchComparison
{
    double referenceSeconds;
    double subjectSeconds;
    double ratio;
};

// Times reference and subject in alternating rounds of about roundSeconds
// each (the one that goes first alternates too), so that a change in the
// machine's load meets both alike; a round's ratio compares neighbours.
template <typename Reference, typename Subject>
BenchComparison CompareInRounds(Reference reference, Subject subject, int rounds = 15, double roundSeconds = 0.02)
{
    const long referenceCalls = CallsLasting(reference, roundSeconds);
    const long subjectCalls = CallsLasting(subject, roundSeconds);
    std::vector<double> referenceTimes, subjectTimes, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        double referenceTime, subjectTime;
        if (round % 2 == 0)
        {
            referenceTime = SecondsPerCallOver(reference, referenceCalls);
            subjectTime = SecondsPerCallOver(subject, subjectCalls);
        }
        else
        {
            subjectTime = SecondsPerCallOver(subject, subjectCalls);
            referenceTime = SecondsPerCallOver(reference, referenceCalls);
        }
        referenceTimes.push_back(referenceTime);
        subjectTimes.push_back(subjectTime);
        ratios.push_back(subjectTime / referenceTime);
    }
    return BenchComparison{MedianOf(referenceTimes), MedianOf(subjectTimes), MedianOf(ratios)};
}

// "ok" when the ratio keeps to its bound (an upper bound unless atLeast).
inline const char* BenchVerdict(double ratio, double bound, bool atLeast = false)
{
    return (atLeast ? ratio >= bound : ratio <= bound) ? "ok" : "MISSED";
}
