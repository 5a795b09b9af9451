#pragma once

/** The host parameters' IDs. Hosts store them in their sessions and automation: never change one. */
namespace orvane::parameterIds
{
inline constexpr const char* patch = "patch";
inline constexpr const char* volume = "volume";
inline constexpr const char* tune = "tune";
inline constexpr const char* filter = "filter";
inline constexpr const char* interp = "interp";
inline constexpr const char* polyphony = "polyphony";
inline constexpr const char* mode = "mode";
inline constexpr const char* routing = "routing";
inline constexpr const char* voicemode = "voicemode";
inline constexpr const char* character = "character";
} // namespace orvane::parameterIds
