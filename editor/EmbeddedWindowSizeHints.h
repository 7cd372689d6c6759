#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The size an embedded editor asks its host for, written where X11 hosts
// that embed it through suil (jalv, Ardour) read it: the minimum and maximum
// size hints of the window that holds the editor.
//
// suil gives its host widget the size of the plug-in's resize request as
// its natural size and the window's minimum hint as its minimum, and fits
// the plug-in's window into whatever the host window allots, within the
// window's minimum and maximum hints. The framework's window sets no minimum
// and maximum there (it replaces them with the requested size and position
// whenever it moves), so a host window that does not shrink (GTK's windows
// only grow to fit their content) resized the editor's window back to the
// larger size after every smaller request: the map closed after an
// enlargement left the panel drawn small at the top of a window twice as
// tall, and the grip could never make it smaller. With both hints at the
// requested size the host window may stay larger, but the editor's window
// keeps the size it asked for, centred in it.
namespace EmbeddedWindowSizeHints
{
    // Writes the hints for the window holding `component` (its top-level
    // peer), at `width` x `height` logical pixels. Does nothing without a
    // window or outside X11.
    void publish (juce::Component& component, int width, int height);
}
