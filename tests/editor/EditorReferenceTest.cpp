// The window with the map closed is the window as it has always been: pixel
// for pixel the committed capture, except inside the map toggle's own area.
//
// The capture was made from the editor before the map existed and renewed
// when the value labels moved out of their knobs, whose bounds had cut a
// pixel column or two off some of the values' first and last characters,
// and again when the footer gained its undo, redo, preset and A/B buttons;
// running this test with TRELVANE_WRITE_EDITOR_REFERENCE set writes it again.
#include "EditorTestSupport.h"

#include <cstdlib>

using namespace editortest;

namespace
{
const juce::File referenceFile { TRELVANE_EDITOR_REFERENCE };

TEST (EditorReference, ClosedWindowIsTheSameOutsideTheMapToggle)
{
    TrelvaneAudioProcessor processor;
    TrelvaneAudioProcessorEditor editor (processor);
    deliverPendingMessages();
    const auto capture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    if (std::getenv ("TRELVANE_WRITE_EDITOR_REFERENCE") != nullptr)
    {
        referenceFile.deleteFile();
        juce::FileOutputStream out (referenceFile);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (capture, out));
        GTEST_SKIP() << "wrote " << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    ASSERT_EQ (capture.getBounds(), reference.getBounds());

    const auto toggle = findByName (editor, "mapToggle");
    ASSERT_NE (toggle, nullptr);
    const auto toggleArea = editor.getLocalArea (toggle, toggle->getLocalBounds());

    int differing = 0;
    for (int y = 0; y < capture.getHeight(); ++y)
        for (int x = 0; x < capture.getWidth(); ++x)
            if (! toggleArea.contains (x, y) && capture.getPixelAt (x, y) != reference.getPixelAt (x, y))
                ++differing;
    EXPECT_EQ (differing, 0);
    EXPECT_LT (toggleArea.getWidth() * toggleArea.getHeight(), 1000) << "the toggle's area stays small";
}
} // namespace
