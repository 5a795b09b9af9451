#pragma once

#include "library/LibraryEntry.h"

#include <memory>

#include <juce_data_structures/juce_data_structures.h>

namespace orvane
{

/** What the library remembers for the user across sessions and hosts, on a property file
    in the user's application-data folder ("OrvanePlayer/OrvanePlayer.settings").

    Every setter re-reads the file first and writes it at once, so two hosts sharing the
    file keep each other's changes; the list getters re-read it too. Message thread only. */
class AppSettings
{
public:
    AppSettings();

    /** The one live object of the process, built on demand. Any thread. */
    static std::shared_ptr<AppSettings> getShared();

    /** "OrvanePlayer-index.json" beside the settings file. */
    juce::File getIndexFile() const;

    void setLastFolder (const juce::String& folderPath);
    juce::File getLastFolder() const;

    /** The empty text clears it. */
    void setLastImage (const juce::String& imagePath);
    juce::File getLastImage() const;

    /** Browser row last selected in a volume image; -1 when none was stored. */
    void setPosition (const juce::String& imagePath, int row);
    int getPosition (const juce::String& imagePath) const;

    void writeEntryList (const juce::String& key, const juce::Array<LibraryEntry>& entries);
    juce::Array<LibraryEntry> readEntryList (const juce::String& key) const;

    /** To the front with its own label, once; at most 25, newest first. */
    void addRecent (const LibraryEntry& entry);
    juce::Array<LibraryEntry> getRecent();

    /** Removes the first equal favourite, or appends the entry. */
    void toggleFavourite (const LibraryEntry& entry);
    bool isFavourite (const LibraryEntry& entry);
    juce::Array<LibraryEntry> getFavourites();

    static constexpr int maxRecent = 25;

private:
    void store (const juce::String& key, const juce::String& value);
    juce::File fileAt (const juce::String& key) const;

    std::unique_ptr<juce::PropertiesFile> properties;
};

} // namespace orvane
