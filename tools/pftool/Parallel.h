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

// A number one thread moves on and another sleeps on until it reaches a value, each
// with a lock of its own. Not std::atomic's wait: where the system has no futex
// (MinGW's library) a waiter slept through its wake-up, and the work never ended.
class Turn {
public:
    void set(int value)
    {
        {
            std::lock_guard lock(m_);
            value_ = value;
        }
        cv_.notify_all();
    }
    void add(int delta)
    {
        {
            std::lock_guard lock(m_);
            value_ += delta;
        }
        cv_.notify_all();
    }
    template <class Ok>
    void waitUntil(Ok ok)
    {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return ok(value_); });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    int value_ = 0;
};

// Runs work(state, i) for i in [0, n) on `jobs` threads, each with a State of its
// own, made on the thread before its first item and gone before the thread ends;
// results keep the input order.
template <class R, class State, class Work>
std::vector<R> ParallelMapWith(int n, int jobs, Work work, const std::function<void(int)>& progress = {})
{
    std::vector<R> out(n);
    std::atomic<int> next{0}, done{0};
    auto run = [&] {
        State state;
        for (int i; (i = next.fetch_add(1)) < n;) {
            out[i] = work(state, i);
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

// Runs work(i) for i in [0, n) on `jobs` threads; results keep the input order.
template <class R, class Work>
std::vector<R> ParallelMap(int n, int jobs, Work work, const std::function<void(int)>& progress = {})
{
    struct Nothing {};
    return ParallelMapWith<R, Nothing>(
        n, jobs, [&work](Nothing&, int i) { return work(i); }, progress);
}

// Runs work(item) on `jobs` threads for each item that next() gives (an optional;
// nothing at the end) and hands each to take(i, item, result) on the calling thread,
// in the order given, as soon as it and all before it are done. Items go to the
// threads `batch` at a time, so that small ones meet at a lock once per batch, and
// next() is called under that lock: a walk may find them while the first are read.
// Each thread has at most `ahead` batches made or being made that are not yet taken,
// so memory stays bounded however many items there are, and so does each thread's
// allocator arena, whose touched pages would otherwise creep up with the rare moments
// one thread holds many; a thread that falls behind holds the others up only once
// they are that far ahead. Finished batches wait in a ring, each batch in its own
// place. The calling thread
// takes no lock the threads contend for: a place is handed over by its own
// counters, and a thread sleeps only while its place is still taken. A batch taken
// goes back to the thread that made it to be freed: freed on the calling thread, each
// of its blocks would wait for the lock of the maker's allocator arena. `progress` is
// called on the calling thread. Returns the number of items.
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
        bool last = false;  // the source ended while it was filled
    };
    struct Slot {
        Turn free;   // the number of the batch that may be put here next
        Turn ready;  // the number of the batch that waits here
        Batch batch;
        int maker = 0;
    };
    struct Spent {  // batches taken, to be freed by their maker
        std::mutex m;
        std::vector<Batch> batches;
    };
    std::vector<Slot> ring(static_cast<size_t>(window));
    for (int s = 0; s < window; ++s) {
        ring[size_t(s)].free.set(s);
        ring[size_t(s)].ready.set(-1);
    }
    std::vector<Spent> spent(static_cast<size_t>(jobs));
    std::vector<Turn> pending(static_cast<size_t>(jobs));  // by maker: claimed, not yet taken
    std::mutex sourceLock;                                 // next() and the batches' numbers
    int claimed = 0;
    bool end = false;

    auto run = [&](int self) {
        for (;;) {
            const int most = std::max(1, ahead);
            pending[size_t(self)].waitUntil([most](int n) { return n < most; });
            pending[size_t(self)].add(1);
            Batch mine;
            int b;
            {
                std::lock_guard lock(sourceLock);
                if (end)
                    return;
                for (int k = 0; k < kBatch; ++k) {
                    if (auto item = next()) {
                        mine.items.push_back(std::move(*item));
                    } else {
                        end = mine.last = true;
                        break;
                    }
                }
                b = claimed++;
            }
            {
                std::vector<Batch> toFree;
                {
                    std::lock_guard lock(spent[size_t(self)].m);
                    toFree.swap(spent[size_t(self)].batches);
                }
            }
            mine.results.reserve(mine.items.size());
            for (const Item& item : mine.items)
                mine.results.push_back(work(item));
            Slot& slot = ring[size_t(b % window)];
            slot.free.waitUntil([b](int n) { return n == b; });
            const bool last = mine.last;
            slot.batch = std::move(mine);
            slot.maker = self;
            slot.ready.set(b);
            if (last)
                return;
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(jobs));
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(run, t);
    int done = 0;
    for (int b = 0;; ++b) {
        Slot& slot = ring[size_t(b % window)];
        slot.ready.waitUntil([b](int n) { return n == b; });
        Batch got = std::move(slot.batch);
        const int maker = slot.maker;
        slot.free.set(b + window);
        for (size_t k = 0; k < got.items.size(); ++k)
            take(done + int(k), got.items[k], got.results[k]);
        const int before = done;
        done += int(got.items.size());
        const bool last = got.last;
        {
            std::lock_guard lock(spent[size_t(maker)].m);
            spent[size_t(maker)].batches.push_back(std::move(got));
        }
        pending[size_t(maker)].add(-1);
        if (progress && before / 64 != done / 64)
            progress(done);
        if (last)
            break;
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
