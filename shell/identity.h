// The engine's name, version and author, as the "uci" reply and the start-up
// line give them.
#pragma once

inline constexpr const char* ENGINE_NAME = "Korvel 1.0";
inline constexpr const char* ENGINE_AUTHOR = "Tavelmoor";
