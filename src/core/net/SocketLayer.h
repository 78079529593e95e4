#pragma once

// What a POSIX process needs before it uses sockets: a peer that closes its end must show up as an
// error on the write, not as a SIGPIPE that ends the program. False when that cannot be arranged.
bool InitSocketLayer();
