#pragma once

#include <string>

// What decided the end of an operation of the connection.
enum class ERemoteCode {
    Ok,
    Refused,      // the server's reply said no (or, at login, sent no usable greeting or answer)
    Lost,         // the connection could not be made, or it was lost or closed on the way
    TimedOut,     // a data connection moved nothing within its limit
    Cancelled,    // Cancel() or the stop token ended it
    LocalFile,    // a local file could not be opened, read or written
    Tls,          // a TLS handshake, certificate or set-up failed
    NotConnected, // no login to run it on
    Invalid,      // a command, name or reply the client cannot use, or a walk it will not make
    Empty,        // a listing that completed with no entry in it
};

// Which half of a rename the server refused where it tells them apart (see IRemoteSession::RenameOnto):
// renames are not allowed here at all, or only to a name that is free.
enum class ERenameRefusal { None, NoRenames, NotOverExisting };

// The outcome of one operation: a code, the server's last reply in it when one came, and the text
// of the client's own error when it raised one (the trace shows the same line). True for success.
struct SRemoteResult {
    ERemoteCode eCode = ERemoteCode::Ok;
    int nReply = 0;               // the code of strReply; 0 when no reply came
    std::string strReply;         // the server's last reply during the operation, all its lines
    std::string strText;          // the client's error, empty when it raised none
    std::string strNote;          // what the system told with it (an errno text), or the last note before it
    int nLocalError = 0;          // LocalFile: the error number of the local file
    bool bRestartRefused = false; // REST was answered other than 350 (the transfer did not start)
    bool bStoreBegan = false;     // a store had the server's go-ahead: its file may have been written
    bool bConnected = true;       // the login was still there when it ended
    ERenameRefusal eRenameRefused = ERenameRefusal::None; // RenameOnto: what the server refused

    explicit operator bool() const { return eCode == ERemoteCode::Ok; }
    // A listing that completed, with entries or without.
    bool Listed() const { return eCode == ERemoteCode::Ok || eCode == ERemoteCode::Empty; }
    bool HasNegativeReply() const { return nReply >= 400 && nReply < 600; }

    // Why it failed, as the user is told: the server's reply when it refused, else the client's error,
    // else whatever the server said last, else that the connection is gone or silent.
    std::string Text() const;
    // The server's reply when there is one, else Text(): for steps whose answer is the server's (a
    // login, a change of folder).
    std::string ReplyOrText() const;
    // What the server answered, else that the connection is gone or silent; the client's own error
    // is not shown (a checksum or time nobody answered).
    std::string AnswerText() const;

    static SRemoteResult Failure(ERemoteCode eCode, std::string strText);
};

// The outcome of a relay between two connections: the target's result and the source's own.
struct SRemoteRelayResult {
    SRemoteResult target;
    SRemoteResult source;
    bool bSourceLost = false; // the source's login was gone at the end

    explicit operator bool() const { return static_cast<bool>(target); }
    // Whichever side refused decides: a source file that cannot be read, or a target that cannot
    // store it.
    bool SourceDecided() const { return !target && (source.HasNegativeReply() || bSourceLost); }
    // Why it failed: the source's answer when it decided, else the target's Text().
    std::string Text() const { return SourceDecided() ? source.ReplyOrText() : target.Text(); }
};
