#pragma once

#include <string>

// Event codes of NotifyEventSink.
enum EFtpEvent {
    FTPEVT_COMMAND = 0,  // a command line as sent (the password of PASS masked)
    FTPEVT_REPLY = 1,    // a reply line, or the notice that the server closed the connection
    FTPEVT_LISTLINE = 2, // a raw line of a listing
    FTPEVT_ERROR = 3,    // an error of the client, as its operation's result tells it
    FTPEVT_INFO = 4,     // a note for the trace: why the client did what it did
};

// Receives the trace of a connection: the lines it sends and reads, and its notes. What an operation
// came to is its result (SRemoteResult), never read back from here: an error line is the trace's copy of
// the result's text. Called on the thread that uses the connection; every slot has an empty default.
class CRemoteEventSink {
public:
    virtual ~CRemoteEventSink() = default;

    virtual void OnCommandSent(const std::string& strText) { (void)strText; }
    virtual void OnReplyLine(const std::string& strText) { (void)strText; }
    virtual void OnListLine(const std::string& strText) { (void)strText; }
    virtual void OnError(const std::string& strText) { (void)strText; }
    virtual void OnInfo(const std::string& strText) { (void)strText; }
};
