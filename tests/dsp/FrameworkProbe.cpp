// Compiled with the signal path's settings only to show that they refuse a
// framework header: the test built from this file passes when the build fails.
#include "dsp/BandChain.h"
#include <juce_core/juce_core.h>
