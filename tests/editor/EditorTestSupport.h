#pragma once

// Helpers shared by the editor tests: finding controls by component name,
// letting the message loop deliver asynchronous notifications, and a host-side
// listener that records what the processor tells the host.

#include "editor/StereoMapPanel.h"
#include "editor/TrelvaneAudioProcessorEditor.h"
#include "plugin/TrelvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

namespace editortest
{
inline juce::Component* findByName (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;

        if (auto* found = findByName (*child, name))
            return found;
    }

    return nullptr;
}

template <typename ControlType>
ControlType& control (juce::Component& root, const juce::String& name)
{
    auto* found = dynamic_cast<ControlType*> (findByName (root, name));

    if (found == nullptr)
        throw std::runtime_error (("no control " + name + " of the expected class").toStdString());

    return *found;
}

// Runs the message loop long enough for asynchronous slider, combo-box and
// change-broadcaster notifications (and the processor's 20 ms deferral timer).
inline void deliverPendingMessages (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// What a host learns through the processor's listener interface.
struct HostRecorder : public juce::AudioProcessorListener
{
    struct Change
    {
        int index;
        float value;
    };

    // Everything in the order the host heard it, for checking that each change
    // lies inside its gesture.
    struct Event
    {
        enum Kind { begin, change, end } kind;
        int index;
        float value;
    };

    std::vector<Change> changes;
    std::vector<int> gestureBegins, gestureEnds;
    std::vector<Event> events;

    void clear()
    {
        changes.clear();
        gestureBegins.clear();
        gestureEnds.clear();
        events.clear();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
        events.push_back ({ Event::change, index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        gestureBegins.push_back (index);
        events.push_back ({ Event::begin, index, 0.0f });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        gestureEnds.push_back (index);
        events.push_back ({ Event::end, index, 0.0f });
    }
};

// Counts every change message the processor sends.
struct ChangeCounter : public juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

// A mouse event on a component as the framework delivers it. Each call gets a
// distinct time: a knob skips a wheel event repeated at one time.
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    static juce::int64 tick = 0;
    const auto now = juce::Time (juce::Time::currentTimeMillis() + ++tick);
    return juce::MouseEvent (source, position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downAt, now, clicks, position != downAt);
}

// An open editor with its map open, the host listening from then on.
struct OpenMapEditor : public ::testing::Test
{
    TrelvaneAudioProcessor processor;
    std::unique_ptr<TrelvaneAudioProcessorEditor> editor;
    HostRecorder host;

    void SetUp() override
    {
        processor.prepareToPlay (48000, 512);
        editor = std::make_unique<TrelvaneAudioProcessorEditor> (processor);
        editor->setMapOpen (true);
        deliverPendingMessages();
        map().refreshIfStale();
        processor.addListener (&host);
    }

    void TearDown() override
    {
        processor.removeListener (&host);
        editor.reset();
    }

    template <typename ControlType>
    ControlType& find (const juce::String& name) { return control<ControlType> (*editor, name); }

    StereoMapPanel& map() { return *editor->getMapPanel(); }
};

inline const char* const rowWords[] = { "gain", "freq", "width", "angle", "level" };
} // namespace editortest
