#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace orvane
{
// One live T per process while anyone holds it: every plug-in instance in a host shares
// the settings, the disk index and the update checker. The holder owns nothing, so the
// object goes with its last holder and the next call builds a fresh one.
template <typename T>
std::shared_ptr<T> getSharedInstance()
{
    static juce::SpinLock lock;
    static std::weak_ptr<T> instance;

    const juce::SpinLock::ScopedLockType sl (lock); // spins, then yields between attempts
    auto live = instance.lock();
    if (live == nullptr)
    {
        live = std::make_shared<T>();
        instance = live;
    }
    return live;
}
} // namespace orvane
