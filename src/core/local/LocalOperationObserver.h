#pragma once

#include <cstdint>
#include <string>

// The answers to "replace the existing item?".
enum class ELocalReplaceAnswer { Replace, ReplaceAll, Skip, Cancel };

// What the replace question shows: the item that is there and the one that would take its place.
struct SLocalReplaceQuestion {
    std::string strName;         // the existing item's name
    std::string strExistingPath; // its full path
    std::string strSourcePath;   // the item that would replace it
    std::uint64_t nExistingSize = 0;
    std::int64_t nExistingTime = 0; // modification time, seconds since 1970
    std::uint64_t nNewSize = 0;
    std::int64_t nNewTime = 0;
    std::string strExisting;      // "size KB (bytes)\r\ndate" of the existing item
    std::string strNew;           // the same of the new one
    std::uint64_t nItemsLeft = 0; // items the operation still has, this one included
};

struct SLocalProgress {
    int nPercent = 0; // of the whole operation; never above 100 and never backwards
    std::uint64_t nDoneBytes = 0;
    std::uint64_t nTotalBytes = 0;
    std::uint64_t nDoneItems = 0;
    std::uint64_t nTotalItems = 0;
};

// How a local file operation reports to whoever started it, in place of the desktop's dialogs. Every
// call comes on the operation's worker thread; a window-side observer hands them to its own thread. A
// question blocks the operation until it returns.
class ILocalOperationObserver {
public:
    virtual ~ILocalOperationObserver() = default;

    virtual void OnCaption(const std::string& strText) { (void)strText; }
    // The item being worked on, and where it goes.
    virtual void OnFirstLine(const std::string& strText) { (void)strText; }
    virtual void OnSecondLine(const std::string& strText) { (void)strText; }
    virtual void OnProgress(const SLocalProgress& progress) { (void)progress; }
    virtual ELocalReplaceAnswer AskReplace(const SLocalReplaceQuestion& question) {
        (void)question;
        return ELocalReplaceAnswer::Cancel;
    }
    // An item the operation could not handle, and why; it goes on with the others.
    virtual void OnItemFailed(const std::string& strPath, const std::string& strReason) {
        (void)strPath;
        (void)strReason;
    }
    // Once, when the operation has ended: its result text, and whether it did everything it was asked.
    virtual void OnDone(const std::string& strResult, bool bSuccess) {
        (void)strResult;
        (void)bSuccess;
    }
};
