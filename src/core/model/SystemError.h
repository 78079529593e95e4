#pragma once

#include <string>

// The system's text for an errno value, as strerror gives it ("No such file or directory").
std::string ErrorText(int nError);
