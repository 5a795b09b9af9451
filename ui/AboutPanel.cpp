#include "ui/AboutPanel.h"

namespace ui
{
AboutPanel::AboutPanel (juce::AudioProcessor::WrapperType)
{
    setVisible (false);
}

void AboutPanel::show()
{
    setVisible (true);
    toFront (true);
}
} // namespace ui
