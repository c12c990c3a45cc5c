#pragma once
// Runs a piece of a test on a thread with a 1 MB stack, the main thread's stack of a
// Windows program, so that deep recursion fails here as it would there. A run that
// never ends fails the test binary instead of hanging the suite.
//
// The system's own thread, joined until it has ended: QThread's wait returns once the
// function is done, while the thread may still be leaving the libraries, and a process
// that exits then never ends under wine. On Windows the thread is made once and kept,
// waiting for the next run: wine also hangs now and then when a process exits just after
// a thread of its own has ended, while ending with a thread that waits is what every
// program does.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

// A sanitizer's frames are several times larger than a release build's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr unsigned kWindowsMainStack = 4u << 20;
#else
constexpr unsigned kWindowsMainStack = 1u << 20;
#endif

namespace small_stack {

struct Run {
    std::function<void()> f;
};

#ifdef _WIN32
struct Worker {
    HANDLE work = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Run* run = nullptr;
};

inline unsigned __stdcall Serve(void* worker)
{
    auto* w = static_cast<Worker*>(worker);
    for (;;) {
        WaitForSingleObject(w->work, INFINITE);
        w->run->f();
        SetEvent(w->done);
    }
}

// The kept thread, made by the first run with its stack size (every run asks for the same).
inline Worker* KeptWorker(unsigned stackBytes)
{
    static Worker* const w = [stackBytes] {
        auto* made = new Worker;
        // As QThread asks for its stack: the size committed, the reservation at least that.
        const auto h = _beginthreadex(nullptr, stackBytes, Serve, made, 0, nullptr);
        if (h == 0)
            return static_cast<Worker*>(nullptr);
        CloseHandle(reinterpret_cast<HANDLE>(h));
        return made;
    }();
    return w;
}
#else
inline void* Entry(void* run)
{
    static_cast<Run*>(run)->f();
    return nullptr;
}
#endif

// Generous: what ends at all ends in milliseconds.
constexpr int kDeadlineSeconds = 120;

}  // namespace small_stack

inline void RunOnSmallStack(std::function<void()> f, unsigned stackBytes = kWindowsMainStack)
{
    small_stack::Run run{std::move(f)};
    bool ended = false;
#ifdef _WIN32
    small_stack::Worker* w = small_stack::KeptWorker(stackBytes);
    ASSERT_NE(w, nullptr);
    w->run = &run;
    SetEvent(w->work);
    ended = WaitForSingleObject(w->done, small_stack::kDeadlineSeconds * 1000) == WAIT_OBJECT_0;
#else
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    pthread_t thread;
    const int made = pthread_create(&thread, &attr, small_stack::Entry, &run);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(made, 0);
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += small_stack::kDeadlineSeconds;
    ended = pthread_timedjoin_np(thread, nullptr, &until) == 0;
#endif
    if (!ended) {
        ADD_FAILURE() << "не закончилось за две минуты";
        std::fflush(stdout);
        std::_Exit(1);
    }
}
