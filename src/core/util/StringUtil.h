#pragma once

#include <string>
#include <string_view>
#include <vector>

// Appends the pieces of strText between the separators to arrParts, each trimmed of white space;
// empty pieces count, so "a,,b," gives "a", "", "b", "" and "" gives one empty piece. The result is
// the number of pieces appended plus one: the PASV reply parser checks for 7 (six numbers).
int SplitString(std::string_view strText, char chSeparator, std::vector<std::string>& arrParts);
