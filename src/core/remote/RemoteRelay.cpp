#include "remote/RemoteSession.h"

SRemoteRelayResult RelayFile(IRemoteSession& source, const std::string& strSourceName, IRemoteSession& target,
                             const std::string& strTargetName, bool bBinary, std::uint64_t nStartCount,
                             const RemoteProgressFn& fnProgress, bool bAppend) {
    SRemoteRelayResult result;
    bool bSourceAsked = false;
    const RemoteReaderFn fnOpenSource = [&] {
        bSourceAsked = true;
        return source.OpenRead(strSourceName, bBinary, bAppend ? nStartCount : 0, result.source);
    };
    result.target = target.WriteFrom(fnOpenSource, strTargetName, bBinary, bAppend, nStartCount, fnProgress,
                                     result.source);
    if (!bSourceAsked) {
        // The target could not ask for the bytes: the source was never asked.
        result.source.eCode = source.IsCancelled()    ? ERemoteCode::Cancelled
                              : !source.IsConnected() ? ERemoteCode::Lost
                                                      : ERemoteCode::Invalid;
        result.source.bConnected = source.IsConnected();
    }
    result.bSourceLost = !source.IsConnected();
    return result;
}
