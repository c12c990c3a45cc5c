#pragma once
// Work over many files on several threads, in the input's order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs work(i) for i in [0, n) on `jobs` threads; results keep the input order.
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

// Runs work(i) for i in [0, n) on `jobs` threads and hands each result to
// take(i, result) on the calling thread, in input order, as soon as it and all before
// it are done. Items go to the threads `batch` at a time, so that small ones meet at
// the lock once per batch; the threads run at most `ahead` batches each ahead of
// `take`, so memory stays bounded however large n is, and a thread that falls behind
// holds the others up only once they are that far ahead. `progress` is called on the
// calling thread.
template <class R, class Work, class Take>
void ParallelInOrder(int n, int jobs, int batch, int ahead, Work work, Take take,
                     const std::function<void(int)>& progress = {})
{
    const int kBatch = std::max(1, batch);
    const int batches = (n + kBatch - 1) / kBatch;
    jobs = std::clamp(jobs, 1, std::max(1, batches));
    const int window = std::max(1, ahead) * jobs;
    struct Slot {
        std::vector<R> items;
        bool ready = false;
    };
    std::vector<Slot> ring(static_cast<size_t>(window));
    std::mutex m;
    std::condition_variable readyCv, freeCv;
    int claimed = 0, taken = 0;

    auto run = [&] {
        for (;;) {
            int b;
            {
                std::unique_lock lock(m);
                freeCv.wait(lock, [&] { return claimed >= batches || claimed < taken + window; });
                if (claimed >= batches)
                    return;
                b = claimed++;
            }
            if (b == batches - 1)  // the others wait for nothing more
                freeCv.notify_all();
            std::vector<R> items;
            const int end = std::min(n, (b + 1) * kBatch);
            items.reserve(size_t(end - b * kBatch));
            for (int i = b * kBatch; i < end; ++i)
                items.push_back(work(i));
            {
                std::lock_guard lock(m);
                ring[size_t(b % window)].items = std::move(items);
                ring[size_t(b % window)].ready = true;
            }
            readyCv.notify_one();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(jobs));
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(run);
    for (int b = 0; b < batches; ++b) {
        Slot& slot = ring[size_t(b % window)];
        std::vector<R> items;
        {
            std::unique_lock lock(m);
            readyCv.wait(lock, [&] { return slot.ready; });
            items = std::move(slot.items);
            slot.ready = false;
            ++taken;
        }
        freeCv.notify_one();
        for (int k = 0; k < int(items.size()); ++k)
            take(b * kBatch + k, std::move(items[size_t(k)]));
        const int done = std::min(n, (b + 1) * kBatch);
        if (progress && (done % 64 == 0 || done == n))
            progress(done);
    }
    for (auto& t : threads)
        t.join();
}
