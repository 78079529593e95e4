#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A download that did not finish stays beside its target for a later resume: the bytes that came, in
// a hidden file, and a small side file recording which server file they are the start of, with that
// file's size and time when the download began. A resume continues the bytes only while the server's
// file still has that size and time; any other file is downloaded whole.
//
// For the target /dl/a.bin they are /dl/.a.bin.volmar-part and /dl/.a.bin.volmar-part-source.
struct SPartialSource {
    std::string strSource; // the server's file: user@host:port/path
    std::uint64_t nSize = 0;
    std::int64_t nTime = 0; // its modification time as listed; 0 when unknown
    bool operator==(const SPartialSource&) const = default;
};

std::string PartialPathOf(const std::string& strLocal);
std::string PartialRecordPathOf(const std::string& strLocal);

// Records the source of the partial of strLocal; false when the side file cannot be written.
bool WritePartialRecord(const std::string& strLocal, const SPartialSource& source);
std::optional<SPartialSource> ReadPartialRecord(const std::string& strLocal);

// The size of the partial of strLocal when it may be continued for this source: it is a regular file,
// not empty and shorter than the source, and recorded for the same file, size and a known time.
std::optional<std::uint64_t> ResumablePartialSize(const std::string& strLocal, const SPartialSource& source);

// Removes the partial and its record.
void RemovePartial(const std::string& strLocal);
// After a failed download: the partial stays for a resume when it holds bytes, else both go.
void KeepPartialIfAny(const std::string& strLocal);
