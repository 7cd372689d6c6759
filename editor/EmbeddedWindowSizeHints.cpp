// The X11 declarations the framework keeps out of its public header: its own
// Xlib entry points and the display it opened.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/EmbeddedWindowSizeHints.h"

namespace EmbeddedWindowSizeHints
{
void publish (juce::Component& component, int width, int height)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    if (peer == nullptr || width <= 0 || height <= 0)
        return;

    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto scale = peer->getPlatformScaleFactor();
    const int w = juce::roundToInt (width * scale), h = juce::roundToInt (height * scale);

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (auto* hints = x11->xAllocSizeHints())
    {
        // The requested size too, as the framework writes it.
        hints->flags = USSize | PMinSize | PMaxSize;
        hints->width = hints->min_width = hints->max_width = w;
        hints->height = hints->min_height = hints->max_height = h;
        x11->xSetWMNormalHints (system->getDisplay(), window, hints);
        x11->xFree (hints);
    }
#else
    juce::ignoreUnused (component, width, height);
#endif
}
} // namespace EmbeddedWindowSizeHints
