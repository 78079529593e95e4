// known_hosts files as a user's machine may hold them, damaged or hostile: every line is read or
// skipped, never overread, and the answers are the ones the rules give. An entry written for a key
// reads back as that key's, and base64 reads back what it wrote.
#include "ssh/KnownHosts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsPlainToken(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    const CKnownHosts knownHosts(text);
    if (knownHosts.EntryCount() > nSize)
        __builtin_trap();
    // The first line's fields as a host to ask about, a key of each answer's kind.
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    const std::string strHost(firstLine.substr(0, firstLine.find(' ')));
    for (const int nPort : {22, 2222}) {
        const SHostKeyCheck check = knownHosts.Check(strHost, nPort, "ssh-ed25519", text);
        if (check.eStatus != EHostKeyStatus::Unknown && check.nLine == 0)
            __builtin_trap();
    }
    (void)MatchHostPatterns(firstLine, strHost);

    // The input as a key blob: a line written for it names it, plain and hashed.
    const std::string strType = HostKeyTypeName(text);
    if (IsPlainToken(strType)) {
        for (const bool bHash : {false, true}) {
            const CKnownHosts written(KnownHostsLine("host.example.org", 2222, strType, text, bHash));
            if (written.Check("host.example.org", 2222, strType, text).eStatus != EHostKeyStatus::Known)
                __builtin_trap();
        }
    }
    (void)HostKeyFingerprint(text);
    if (Base64Decode(Base64Encode(text)) != std::string(text))
        __builtin_trap();
    (void)Base64Decode(firstLine);
    return 0;
}
