#pragma once
// Runs a piece of a test on a thread with a 1 MB stack, the main thread's stack of a
// Windows program, so that deep recursion fails here as it would there. A run that
// never ends fails the test binary instead of hanging the suite.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// A sanitizer's frames are several times larger than a release build's.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint kWindowsMainStack = 4u << 20;
#else
constexpr uint kWindowsMainStack = 1u << 20;
#endif

inline void RunOnSmallStack(std::function<void()> f, uint stackBytes = kWindowsMainStack)
{
    std::unique_ptr<QThread> t(QThread::create(std::move(f)));
    t->setStackSize(stackBytes);
    t->start();
    // Generous: what ends at all ends in milliseconds.
    if (!t->wait(QDeadlineTimer(120000))) {
        ADD_FAILURE() << "не закончилось за две минуты";
        std::fflush(stdout);
        std::_Exit(1);
    }
}
