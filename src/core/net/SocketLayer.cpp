#include "net/SocketLayer.h"

#include <csignal>

bool InitSocketLayer() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPIPE, &action, nullptr) == 0;
}
