// The one place that knows every protocol: the session of an address's protocol.
#include "ftp/FtpConnectionEx.h"
#include "remote/RemoteSession.h"

std::unique_ptr<IRemoteSession> MakeRemoteSession(ERemoteProtocol eProtocol, SRemoteTimeouts timeouts) {
    switch (eProtocol) {
    case ERemoteProtocol::Ftp:
        break;
    }
    return std::make_unique<CFtpConnectionEx>(timeouts);
}
