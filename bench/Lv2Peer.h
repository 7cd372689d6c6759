#pragma once

#include <map>
#include <memory>
#include <string>

// Another equaliser, loaded as an LV2 plug-in through lilv, so that the
// benchmark can time it in the same run as ours: stereo audio in and out,
// every control input at its default except the ones named, atom ports fed
// empty sequences. Benchmark only: nothing of the plug-in depends on it.
class Lv2Peer
{
public:
    // Empty (isLoaded() false, whyNot() says why) when the plug-in is not
    // installed or cannot be instantiated.
    Lv2Peer (const std::string& uri, double sampleRate, int maxBlockSize,
             const std::map<std::string, float>& controls);
    ~Lv2Peer();

    bool isLoaded() const;
    const std::string& whyNot() const;

    // Processes numSamples (at most maxBlockSize) of each channel; the result
    // is kept inside (the benchmark only needs the work done).
    void process (const float* left, const float* right, int numSamples);
    const float* lastOutput (int channel) const;

private:
    struct Host;
    std::unique_ptr<Host> host;
    std::string failure;
};
