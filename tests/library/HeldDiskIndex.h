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
    /** Kept by the index's thread: a scan may still wait on it after the index is gone. */
    class HeldWork : public Work
    {
    public:
        juce::WaitableEvent released { true };

    protected:
        void scan (const juce::File& root) override
        {
            while (! released.wait (10))
                if (exitAsked())
                    return;
            Work::scan (root);
        }
    };

public:
    HeldDiskIndex() : HeldDiskIndex (std::make_shared<HeldWork>()) {}

    void hold() { held.released.reset(); }
    void release() { held.released.signal(); }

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

private:
    explicit HeldDiskIndex (const std::shared_ptr<HeldWork>& work) : DiskIndex (work), held (*work) {}

    HeldWork& held;
};
} // namespace orvane::test
