// What CFtpConnectionEx asks and tells about one file on the server besides its bytes: checksums,
// size and modification time, for the checks and the file times after a transfer. Only commands the
// server's FEAT reply listed are sent.

#include "ftp/FtpConnectionEx.h"

#include "ftp/FtpTexts.h"
#include "ftp/ListingParser.h"
#include "ftp/ReplyParse.h"
#include "util/StringUtil.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace {

struct SChecksumCommand {
    EChecksum eAlgorithm;
    const char* pszHashName; // as HASH and OPTS HASH name it
    const char* pszCommand;  // the older command of its own
};

// In the order of preference: the strongest first.
constexpr std::array<SChecksumCommand, 4> kChecksumCommands{{
    {EChecksum::Sha256, "SHA-256", "XSHA256"},
    {EChecksum::Sha1, "SHA-1", "XSHA1"},
    {EChecksum::Md5, "MD5", "XMD5"},
    {EChecksum::Crc32, nullptr, "XCRC"},
}};

const SChecksumCommand& CommandOf(EChecksum eAlgorithm) {
    for (const SChecksumCommand& command : kChecksumCommands)
        if (command.eAlgorithm == eAlgorithm)
            return command;
    return kChecksumCommands.back();
}

// The words of a feature's parameter text, split at ";", "," and blanks.
template <class TFn>
void ForEachWord(std::string_view strText, TFn&& fn) {
    while (!strText.empty()) {
        const std::size_t nEnd = strText.find_first_of("; ,");
        const std::string_view strWord = strText.substr(0, nEnd);
        if (!strWord.empty())
            fn(strWord);
        strText = nEnd == std::string_view::npos ? std::string_view() : strText.substr(nEnd + 1);
    }
}

// How HASH's parameter text lists an algorithm: not at all, as one of several, or starred as the one
// the server uses until OPTS HASH chooses another.
enum class EHashListing { None, Listed, Current };

EHashListing HashListing(const CFtpFeatures& features, const char* pszName) {
    if (pszName == nullptr || !features.Has("HASH"))
        return EHashListing::None;
    EHashListing eListing = EHashListing::None;
    ForEachWord(features.Parameters("HASH"), [&](std::string_view strWord) {
        const bool bStarred = strWord.back() == '*';
        if (bStarred)
            strWord.remove_suffix(1);
        if (EqualsNoCaseAscii(strWord, pszName))
            eListing = bStarred ? EHashListing::Current : EHashListing::Listed;
    });
    return eListing;
}

// "YYYYMMDDHHMMSS" in UTC (RFC 3659 2.3).
std::string FormatFtpTimestamp(std::int64_t nTime) {
    const std::time_t t = static_cast<std::time_t>(nTime);
    std::tm utc{};
    char szText[32] = "";
    if (gmtime_r(&t, &utc) == nullptr || std::strftime(szText, sizeof szText, "%Y%m%d%H%M%S", &utc) != 14)
        return std::string();
    return szText;
}

} // namespace

bool CFtpConnectionEx::OffersUniqueFact() const {
    const std::vector<CFtpFeatures::SMlstFact> arrFacts = m_ctl.Features().MlstFacts();
    return std::any_of(arrFacts.begin(), arrFacts.end(), [](const CFtpFeatures::SMlstFact& fact) {
        return EqualsNoCaseAscii(fact.strName, "unique");
    });
}

bool CFtpConnectionEx::OffersChecksum(EChecksum eAlgorithm) const {
    const SChecksumCommand& command = CommandOf(eAlgorithm);
    return HashListing(m_ctl.Features(), command.pszHashName) != EHashListing::None ||
           m_ctl.Features().Has(command.pszCommand);
}

std::optional<EChecksum> CFtpConnectionEx::OfferedChecksum() const {
    // HASH first, whatever the X commands: it is the one with a defined reply.
    for (const SChecksumCommand& command : kChecksumCommands)
        if (HashListing(m_ctl.Features(), command.pszHashName) != EHashListing::None)
            return command.eAlgorithm;
    for (const SChecksumCommand& command : kChecksumCommands)
        if (m_ctl.Features().Has(command.pszCommand))
            return command.eAlgorithm;
    return std::nullopt;
}

bool CFtpConnectionEx::DoGetChecksum(const std::string& strName, EChecksum eAlgorithm, std::string& strHex) {
    if (!CheckConnected(FtpTexts::NotConnected))
        return false;
    const SChecksumCommand& command = CommandOf(eAlgorithm);
    int nCode = 0;
    const EHashListing eListing = HashListing(m_ctl.Features(), command.pszHashName);
    if (eListing != EHashListing::None) {
        const bool bCurrent = m_ctl.Quirks().strHashChosen.empty()
                                  ? eListing == EHashListing::Current
                                  : m_ctl.Quirks().strHashChosen == command.pszHashName;
        if (!bCurrent) {
            if (!m_ctl.Command(std::string("OPTS HASH ") + command.pszHashName, nCode) || nCode != 200)
                return false;
            m_ctl.Quirks().strHashChosen = command.pszHashName;
        }
        return m_ctl.SlowCommand("HASH " + strName, nCode) &&
               ParseChecksumReply(m_ctl.Reply(), eAlgorithm, strHex);
    }
    if (!m_ctl.Features().Has(command.pszCommand))
        return false;
    return m_ctl.SlowCommand(command.pszCommand + (" " + strName), nCode) &&
           ParseChecksumReply(m_ctl.Reply(), eAlgorithm, strHex);
}

bool CFtpConnectionEx::DoGetFacts(const std::string& strPath, CFileStatus& entry) {
    if (!m_ctl.Features().Has("MLST") || !CheckConnected(FtpTexts::NotConnected))
        return false;
    int nCode = 0;
    if (!m_ctl.Command(strPath.empty() ? std::string("MLST") : "MLST " + strPath, nCode) || nCode != 250)
        return false;
    // RFC 3659 7.2: the facts come between the first and the last line, on a line that begins with
    // a blank.
    std::string_view strText = m_ctl.Reply();
    while (!strText.empty()) {
        const std::size_t nEnd = strText.find('\n');
        const std::string_view strLine = strText.substr(0, nEnd);
        strText = nEnd == std::string_view::npos ? std::string_view() : strText.substr(nEnd + 1);
        if (strLine.starts_with(' ') && ParseMlstLine(strLine.substr(1), entry))
            return true;
    }
    return false;
}

bool CFtpConnectionEx::DoGetSize(const std::string& strName, std::uint64_t& nSize) {
    // The size of a file in binary type is its bytes (RFC 3659 4); after a binary transfer, as nearly
    // always, the type is binary already and is not asked for again.
    if (!OffersSize() || (m_ctl.Quirks().chType != 'I' && !DoSetTransferType('I')))
        return false;
    int nCode = 0;
    return m_ctl.Command("SIZE " + strName, nCode) && ParseSizeReply(m_ctl.Reply(), nSize);
}

bool CFtpConnectionEx::DoGetModificationTime(const std::string& strName, std::int64_t& nTime) {
    if (!OffersModificationTime() || !CheckConnected(FtpTexts::NotConnected))
        return false;
    int nCode = 0;
    return m_ctl.Command("MDTM " + strName, nCode) && ParseMdtmReply(m_ctl.Reply(), nTime);
}

std::string CFtpConnectionEx::TimeSettingCommand() const {
    // MFMT (RFC draft-somers-ftp-mfxx) takes the time in UTC and says so. SITE UTIME is no standard:
    // its forms and its reading of the time differ between servers, and the only sure sign that a
    // server has it is its FEAT reply naming it (" SITE UTIME", or UTIME among the SITE words). A
    // SITE HELP to find out would be one more command for every server that lists nothing, and
    // MDTM with a time argument (which some servers take as a request to set it) could be read as a
    // file name by others; neither is tried.
    if (m_ctl.Features().Has("MFMT"))
        return "MFMT";
    bool bSiteUtime = false;
    ForEachWord(m_ctl.Features().Parameters("SITE"), [&](std::string_view strWord) {
        bSiteUtime = bSiteUtime || EqualsNoCaseAscii(strWord, "UTIME");
    });
    return bSiteUtime ? "SITE UTIME" : std::string();
}

bool CFtpConnectionEx::DoSetModificationTime(const std::string& strName, std::int64_t nTime) {
    const std::string strCommand = TimeSettingCommand();
    if (strCommand.empty() || !CheckConnected(FtpTexts::NotConnected))
        return false;
    const std::string strTime = FormatFtpTimestamp(nTime);
    if (strTime.empty())
        return false;
    int nCode = 0;
    if (strCommand == "MFMT")
        return m_ctl.Command("MFMT " + strTime + " " + strName, nCode) && nCode == 213;
    // The form with the access, modification and creation times and the zone named: the shorter
    // one leaves the zone to the server.
    return m_ctl.Command("SITE UTIME " + strName + " " + strTime + " " + strTime + " " + strTime + " UTC",
                         nCode) &&
           nCode >= 200 && nCode < 300;
}
