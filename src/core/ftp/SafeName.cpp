#include "ftp/SafeName.h"

bool IsSafeEntryName(std::string_view strName) {
    if (strName.empty() || strName == "." || strName == "..")
        return false;
    return strName.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}
