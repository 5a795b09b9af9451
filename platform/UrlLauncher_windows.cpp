/*
 * ShellExecuteW starts the program registered for the URL's scheme, without a command line.
 */
#include "platform/SystemUrlOpener.h"

#include <windows.h>
#include <shellapi.h>

namespace orvane::platform
{

void openWithSystem (const juce::String& url)
{
    ShellExecuteW (nullptr, L"open", url.toWideCharPointer(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace orvane::platform
