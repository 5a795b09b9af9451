#pragma once

namespace orvane
{

/** What the processor writes into an engine before every render. */
struct EngineSettings
{
    struct PartSettings
    {
        int channel = -1; // -1 off, 0..15
        int patch = 0;    // 0..15
        float level = 1.0f;
    };

    float gain = 1.0f; // linear
    float tune = 0.0f; // cents
    bool filterOn = true;
    bool vintage = false; // false: clean cubic interpolation, true: linear
    int polyphony = 16;
    int multi = 0;     // 0 Single, 1 Multi
    int routing = 0;   // 0 Mix, 1 Disk Assign, 2 Per Part
    int patch = 0;     // Single-mode patch 0..15
    int tonePlay = -1; // 0..95 plays that tone across the keyboard, -1 the patch
    int voiceMode = 0; // 0 VAL, 1 VAF, 2..23 V1..V22
    PartSettings parts[8];
};

} // namespace orvane
