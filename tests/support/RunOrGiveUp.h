#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace orvane::test
{
/** Runs the call on a thread of its own; a call that does not return within 60 s ends the test
    run, as a host would hang there (a FIFO's open) or read without end (a device). */
inline void runOrGiveUp (const std::function<void()>& call)
{
    std::promise<void> done;
    std::thread (
        [&]
        {
            call();
            done.set_value();
        })
        .detach();
    if (done.get_future().wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the call did not return";
        std::fflush (nullptr);
        std::_Exit (1);
    }
}
} // namespace orvane::test
