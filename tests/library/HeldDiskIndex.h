#pragma once

#include "library/DiskIndex.h"
#include "library/LibraryPanel.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane::test
{
/** A disk index whose scans wait at their start while held, so a test sees a running scan
    for as long as it needs; a stop still ends a waiting scan. Its file is read at once, so
    searches never wait for the read. */
class HeldDiskIndex : public DiskIndex
{
public:
    // The waiting thread uses this class's members: it must end before they go.
    ~HeldDiskIndex() override
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    void hold() { released.reset(); }
    void release() { released.signal(); }

    /** Puts a held index in the overlay's place, before anything scanned. */
    static HeldDiskIndex& installIn (ui::LibraryPanel& overlay)
    {
        auto index = std::make_shared<HeldDiskIndex>();
        index->load();
        index->hold();
        overlay.diskIndex->broadcaster.removeChangeListener (&overlay);
        overlay.diskIndex = index;
        index->broadcaster.addChangeListener (&overlay);
        return *index;
    }

protected:
    void scan (const juce::File& root) override
    {
        while (! released.wait (10))
            if (threadShouldExit())
                return;
        DiskIndex::scan (root);
    }

private:
    juce::WaitableEvent released { true };
};
} // namespace orvane::test
