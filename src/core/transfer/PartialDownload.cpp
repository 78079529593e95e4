#include "transfer/PartialDownload.h"

#include "model/RemotePath.h"
#include "transfer/TransferThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// The first line of a record; a record of another form is not trusted.
constexpr const char* kRecordMagic = "volmar-part 1";

std::optional<std::uint64_t> RegularFileSize(const std::string& strPath) {
    struct stat info {};
    if (lstat(strPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}
} // namespace

std::string PartialPathOf(const std::string& strLocal) {
    auto [strFolder, strName] = SplitAfterLastSlash(strLocal);
    return strFolder + "." + strName + ".volmar-part";
}

std::string PartialRecordPathOf(const std::string& strLocal) {
    return PartialPathOf(strLocal) + "-source";
}

bool WritePartialRecord(const std::string& strLocal, const SPartialSource& source) {
    // Written beside and renamed into place: a record is either the old one or the whole new one.
    const std::string strRecord = PartialRecordPathOf(strLocal);
    const std::string strWriting = strRecord + ".new";
    {
        std::ofstream out(strWriting, std::ios::binary | std::ios::trunc);
        out << kRecordMagic << "\nsize " << source.nSize << "\ntime " << source.nTime << "\nsource "
            << source.strSource << "\n";
        out.close();
        if (!out) {
            unlink(strWriting.c_str());
            return false;
        }
    }
    if (std::rename(strWriting.c_str(), strRecord.c_str()) != 0) {
        unlink(strWriting.c_str());
        return false;
    }
    return true;
}

std::optional<SPartialSource> ReadPartialRecord(const std::string& strLocal) {
    std::ifstream in(PartialRecordPathOf(strLocal), std::ios::binary);
    std::string strMagic;
    if (!in || !std::getline(in, strMagic) || strMagic != kRecordMagic)
        return std::nullopt;
    SPartialSource source;
    bool bSize = false;
    bool bTime = false;
    bool bSource = false;
    for (std::string strLine; std::getline(in, strLine);) {
        const std::size_t nBlank = strLine.find(' ');
        if (nBlank == std::string::npos)
            return std::nullopt;
        const std::string strKey = strLine.substr(0, nBlank);
        const std::string strValue = strLine.substr(nBlank + 1);
        std::istringstream value(strValue);
        if (strKey == "size") {
            bSize = static_cast<bool>(value >> source.nSize) && value.peek() == EOF;
        } else if (strKey == "time") {
            bTime = static_cast<bool>(value >> source.nTime) && value.peek() == EOF;
        } else if (strKey == "source") {
            source.strSource = strValue;
            bSource = true;
        }
    }
    if (!bSize || !bTime || !bSource)
        return std::nullopt;
    return source;
}

std::optional<std::uint64_t> ResumablePartialSize(const std::string& strLocal, const SPartialSource& source) {
    // Without a time a changed file of the same size could not be told from the one begun.
    if (source.nTime == 0 || source.nSize == 0)
        return std::nullopt;
    std::optional<std::uint64_t> nSize = RegularFileSize(PartialPathOf(strLocal));
    if (!nSize || *nSize == 0 || *nSize >= source.nSize)
        return std::nullopt;
    std::optional<SPartialSource> recorded = ReadPartialRecord(strLocal);
    if (!recorded || !(*recorded == source))
        return std::nullopt;
    return nSize;
}

void RemovePartial(const std::string& strLocal) {
    unlink(PartialPathOf(strLocal).c_str());
    unlink(PartialRecordPathOf(strLocal).c_str());
}

void KeepPartialIfAny(const std::string& strLocal) {
    std::optional<std::uint64_t> nSize = RegularFileSize(PartialPathOf(strLocal));
    if (!nSize || *nSize == 0)
        RemovePartial(strLocal);
}
