#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace orvane::test
{
/** Points HOME at a fresh empty folder for the life of the object, so nothing a
    test runs reads or writes the user's settings. Make it before JUCE starts:
    JUCE resolves the per-user folders from HOME. Windows keeps its folders
    elsewhere; there it does nothing. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
#ifndef _WIN32
        if (const char* home = std::getenv ("HOME"))
            previous = home;

        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("orvane-home-" + std::to_string (random()));
        std::filesystem::create_directories (folder);
        setenv ("HOME", folder.c_str(), 1);
#endif
    }

    ~TemporaryHome()
    {
#ifndef _WIN32
        setenv ("HOME", previous.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
#endif
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

private:
    std::filesystem::path folder;
    std::string previous;
};
} // namespace orvane::test
