#pragma once

#include <cstdint>
#include <string>

// Texts of the size and count columns and of the progress dialogs. Both return a new string rather
// than a shared buffer, because transfer workers format their progress lines on their own threads.

// Decimal digits with a comma between groups of three, counted from the right: 1234567 -> "1,234,567".
std::string FormatNumber(std::uint64_t nValue);

// Whole kilobytes, rounded up, grouped, followed by " KB". Anything up to 1024 bytes, an empty file
// included, shows as "1 KB", so that no listed file ever looks like it holds nothing.
std::string FormatSizeKB(std::uint64_t nBytes);
