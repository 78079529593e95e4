#include "util/PrivateTempFolder.h"

#include "local/PrivateFolder.h"

CPrivateFolder& PrivateTempFolder() {
    // Also removed at the end of the process when the program did not end through ExitInstance.
    static CPrivateFolder s_folder("volmar-bivane-");
    return s_folder;
}
