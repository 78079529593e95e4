#include "model/SystemError.h"

#include <system_error>

std::string ErrorText(int nError) {
    // The same text as strerror_r, without minding which of its two forms this C library declares.
    return std::system_category().message(nError);
}
