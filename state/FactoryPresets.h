#pragma once

#include "state/PresetFile.h"

// The presets that come with the plug-in, embedded in it as preset files
// (resources/presets, written by tools/presets/make_factory_presets.py). Each
// shows what the per-band direction does: it works on one side or the centre
// of the stereo field and leaves the rest alone.
class FactoryPresets
{
public:
    struct Entry
    {
        const char* name;        // as the menu shows it
        const char* description; // one line on what it does
        const char* fileName;    // of the embedded preset file
    };

    static int size();
    static const Entry& entry (int index);
    // The preset's values, read from its embedded file like any preset file.
    static PresetFile::Loaded load (int index);
};
