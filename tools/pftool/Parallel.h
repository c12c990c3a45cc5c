#pragma once
// Work over many files on several threads, in the input's order.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

// Runs work(item) on `jobs` threads for each item that next() gives (an optional;
// nothing at the end) and hands each to take(i, item, result) on the calling thread,
// in the order given, as soon as it and all before it are done. Items go to the
// threads `batch` at a time, so that small ones meet at the lock once per batch, and
// next() is called under that lock: a walk may find them while the first are read.
// The threads run at most `ahead` batches each ahead of `take`, so memory stays
// bounded however many items there are, and a thread that falls behind holds the
// others up only once they are that far ahead. A batch taken goes back to the thread
// that made it to be freed: freed on the calling thread, each of its blocks would wait
// for the lock of the maker's allocator arena. `progress` is called on the calling
// thread. Returns the number of items.
template <class R, class Next, class Work, class Take>
int ParallelInOrderOf(Next next, int jobs, int batch, int ahead, Work work, Take take,
                      const std::function<void(int)>& progress = {})
{
    using Item = typename decltype(next())::value_type;
    const int kBatch = std::max(1, batch);
    jobs = std::max(1, jobs);
    const int window = std::max(1, ahead) * jobs;
    struct Batch {
        std::vector<Item> items;
        std::vector<R> results;
    };
    struct Slot {
        Batch batch;
        int maker = 0;
        bool ready = false;
    };
    std::vector<Slot> ring(static_cast<size_t>(window));
    std::vector<std::vector<Batch>> spent(static_cast<size_t>(jobs));  // by maker
    std::mutex m;
    std::condition_variable readyCv, freeCv;
    int claimed = 0, taken = 0;
    bool end = false;

    auto run = [&](int self) {
        for (;;) {
            int b;
            Batch mine;
            std::vector<Batch> toFree;
            {
                std::unique_lock lock(m);
                freeCv.wait(lock, [&] { return end || claimed < taken + window; });
                toFree.swap(spent[size_t(self)]);
                for (int k = 0; !end && k < kBatch; ++k) {
                    if (auto item = next())
                        mine.items.push_back(std::move(*item));
                    else
                        end = true;
                }
                b = claimed;
                claimed += !mine.items.empty();
            }
            toFree.clear();
            if (mine.items.empty()) {
                freeCv.notify_all();  // the others wait for nothing more
                readyCv.notify_one();
                return;
            }
            mine.results.reserve(mine.items.size());
            for (const Item& item : mine.items)
                mine.results.push_back(work(item));
            {
                std::lock_guard lock(m);
                Slot& slot = ring[size_t(b % window)];
                slot.batch = std::move(mine);
                slot.maker = self;
                slot.ready = true;
            }
            readyCv.notify_one();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(jobs));
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(run, t);
    int done = 0;
    for (int b = 0;; ++b) {
        Slot& slot = ring[size_t(b % window)];
        Batch got;
        int maker;
        {
            std::unique_lock lock(m);
            readyCv.wait(lock, [&] { return slot.ready || (end && b == claimed); });
            if (!slot.ready)
                break;
            got = std::move(slot.batch);
            maker = slot.maker;
            slot.ready = false;
            ++taken;
        }
        freeCv.notify_one();
        for (size_t k = 0; k < got.items.size(); ++k)
            take(done + int(k), got.items[k], got.results[k]);
        const int before = done;
        done += int(got.items.size());
        {
            std::lock_guard lock(m);
            spent[size_t(maker)].push_back(std::move(got));
        }
        if (progress && before / 64 != done / 64)
            progress(done);
    }
    for (auto& t : threads)
        t.join();
    if (progress && done % 64 != 0)
        progress(done);
    return done;
}

// The same for i in [0, n): work(i), take(i, result).
template <class R, class Work, class Take>
void ParallelInOrder(int n, int jobs, int batch, int ahead, Work work, Take take,
                     const std::function<void(int)>& progress = {})
{
    int i = 0;
    const int batches = (n + std::max(1, batch) - 1) / std::max(1, batch);
    ParallelInOrderOf<R>([&]() -> std::optional<int> { return i < n ? std::optional(i++) : std::nullopt; },
                         std::clamp(jobs, 1, std::max(1, batches)), batch, ahead, [&](int k) { return work(k); },
                         [&](int k, int, R& r) { take(k, std::move(r)); }, progress);
}
