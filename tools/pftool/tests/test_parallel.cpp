// The threads that read many files: results in input order, and never far ahead.
#include "tools/pftool/Parallel.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

TEST(Parallel, InOrderHandsEveryResultInOrderAndStaysWithinItsWindow)
{
    struct Case {
        int n, jobs, batch, ahead;
    };
    for (const Case c :
         {Case{0, 4, 32, 8}, Case{1, 4, 32, 8}, Case{31, 3, 32, 8}, Case{33, 3, 32, 8}, Case{1000, 1, 32, 8},
          Case{1000, 16, 32, 1}, Case{300, 7, 1, 2}, Case{64, 64, 1, 1}, Case{3000, 2, 4, 1}}) {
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

// Items from a source that finds them as it goes (a folder walk): it is asked for one
// at a time, never past its end, and every item comes back once, in its order.
TEST(Parallel, InOrderOfASourceAsksItOneAtATimeAndKeepsItsOrder)
{
    for (const int n : {0, 1, 31, 32, 33, 5000}) {
        for (const int jobs : {1, 3, 15}) {
            int given = 0, taken = 0;
            std::atomic<int> inside{0};
            bool overlapped = false, pastEnd = false;
            const int counted = ParallelInOrderOf<std::string>(
                [&]() -> std::optional<std::string> {
                    overlapped |= inside.fetch_add(1) != 0;
                    std::optional<std::string> item;
                    if (given < n)
                        item = "file " + std::to_string(given++) + std::string(40, '.');  // on the heap
                    else
                        pastEnd |= given++ > n;
                    inside.fetch_sub(1);
                    return item;
                },
                jobs, 32, 2, [](const std::string& item) { return item.substr(0, item.find('.')); },
                [&](int i, const std::string& item, std::string& result) {
                    ASSERT_EQ(i, taken);
                    ASSERT_EQ(result, "file " + std::to_string(i));
                    ASSERT_EQ(item.substr(0, result.size()), result);
                    ++taken;
                });
            EXPECT_EQ(counted, n);
            EXPECT_EQ(taken, n);
            EXPECT_FALSE(overlapped) << n << " " << jobs;
            EXPECT_FALSE(pastEnd) << n << " " << jobs;
        }
    }
}
