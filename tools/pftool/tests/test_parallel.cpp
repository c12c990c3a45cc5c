// The threads that read many files: results in input order, and never far ahead.
#include "Parallel.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

TEST(Parallel, InOrderHandsEveryResultInOrderAndStaysWithinItsWindow)
{
    struct Case {
        int n, jobs, batch, ahead;
    };
    for (const Case c : {Case{0, 4, 32, 8}, Case{1, 4, 32, 8}, Case{31, 3, 32, 8}, Case{33, 3, 32, 8},
                         Case{1000, 1, 32, 8}, Case{1000, 16, 32, 1}, Case{300, 7, 1, 2}, Case{64, 64, 1, 1},
                         Case{3000, 2, 4, 1}}) {
        std::atomic<int> started{0};
        int taken = 0, furthest = 0;
        std::mutex m;
        ParallelInOrder<int>(
            c.n, c.jobs, c.batch, c.ahead,
            [&](int i) {
                {
                    std::lock_guard lock(m);
                    furthest = std::max(furthest, i - taken);
                }
                ++started;
                if (i % 7 == 0)  // some items slower than others
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                return i * 2;
            },
            [&](int i, int r) {
                std::lock_guard lock(m);
                ASSERT_EQ(i, taken);
                ASSERT_EQ(r, i * 2);
                ++taken;
            });
        EXPECT_EQ(taken, c.n) << c.n << " " << c.jobs;
        EXPECT_EQ(started.load(), c.n);
        // Waiting batches, the ones being worked on, and the one being taken.
        EXPECT_LE(furthest, (c.ahead * c.jobs + c.jobs + 1) * c.batch) << c.n << " " << c.jobs;
    }
}
