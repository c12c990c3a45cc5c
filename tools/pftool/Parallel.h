#pragma once
// Runs work(i) for i in [0, n) on `jobs` threads; results keep the input order.

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

template <class R, class Work>
std::vector<R> ParallelMap(int n, int jobs, Work work, const std::function<void(int)>& progress = {})
{
    std::vector<R> out(n);
    std::atomic<int> next{0}, done{0};
    auto run = [&] {
        for (int i; (i = next.fetch_add(1)) < n;) {
            out[i] = work(i);
            const int d = done.fetch_add(1) + 1;
            if (progress && (d % 64 == 0 || d == n))
                progress(d);
        }
    };
    jobs = std::clamp(jobs, 1, std::max(1, n));
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t)
        threads.emplace_back(run);
    run();
    for (auto& t : threads)
        t.join();
    return out;
}
