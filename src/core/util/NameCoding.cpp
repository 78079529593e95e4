#include "util/NameCoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Converts the whole text; a byte the source set cannot read is replaced (bReplace) or ends the
// conversion with nothing.
std::optional<std::string> Convert(const char* pszFrom, const char* pszTo, std::string_view input,
                                   bool bReplace) {
    iconv_t cd = iconv_open(pszTo, pszFrom);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string strOut;
    char szBuffer[1024];
    char* pIn = const_cast<char*>(input.data());
    std::size_t nInLeft = input.size();
    std::optional<std::string> result;
    for (;;) {
        char* pOut = szBuffer;
        std::size_t nOutLeft = sizeof szBuffer;
        const std::size_t nDone = iconv(cd, nInLeft > 0 ? &pIn : nullptr, &nInLeft, &pOut, &nOutLeft);
        strOut.append(szBuffer, static_cast<std::size_t>(pOut - szBuffer));
        if (nDone != static_cast<std::size_t>(-1)) {
            if (nInLeft == 0) {
                // The shift state back to its start (nothing for the sets offered here).
                pOut = szBuffer;
                nOutLeft = sizeof szBuffer;
                iconv(cd, nullptr, nullptr, &pOut, &nOutLeft);
                strOut.append(szBuffer, static_cast<std::size_t>(pOut - szBuffer));
                result = std::move(strOut);
                break;
            }
            continue;
        }
        if (errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        if (!bReplace)
            break;
        strOut.append(kReplacement);
        ++pIn;
        --nInLeft;
        if (nInLeft == 0) {
            result = std::move(strOut);
            break;
        }
    }
    iconv_close(cd);
    return result;
}

} // namespace

const char* IconvName(ECharset eCharset) {
    switch (eCharset) {
    case ECharset::Auto:
    case ECharset::Utf8:
        return "UTF-8";
    case ECharset::Big5:
        return "BIG5";
    case ECharset::Gbk:
        return "GBK";
    case ECharset::ShiftJis:
        return "SHIFT_JIS";
    case ECharset::Latin1:
        return "ISO-8859-1";
    }
    return "UTF-8";
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto nLead = static_cast<unsigned char>(bytes[i]);
        std::size_t nMore = 0;
        std::uint32_t nCode = 0;
        if (nLead < 0x80) {
            ++i;
            continue;
        }
        if (nLead >= 0xC2 && nLead <= 0xDF) {
            nMore = 1;
            nCode = nLead & 0x1F;
        } else if (nLead >= 0xE0 && nLead <= 0xEF) {
            nMore = 2;
            nCode = nLead & 0x0F;
        } else if (nLead >= 0xF0 && nLead <= 0xF4) {
            nMore = 3;
            nCode = nLead & 0x07;
        } else {
            return false;
        }
        if (i + nMore >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= nMore; ++k) {
            const auto nNext = static_cast<unsigned char>(bytes[i + k]);
            if ((nNext & 0xC0) != 0x80)
                return false;
            nCode = (nCode << 6) | (nNext & 0x3F);
        }
        // Overlong forms, surrogates and codes past U+10FFFF.
        if ((nMore == 2 && nCode < 0x800) || (nMore == 3 && nCode < 0x10000) ||
            (nCode >= 0xD800 && nCode <= 0xDFFF) || nCode > 0x10FFFF)
            return false;
        i += nMore + 1;
    }
    return true;
}

CNameCoding::CNameCoding(ECharset eCharset, ECharset eFallback)
    : m_eCharset(eCharset), m_eFallback(eFallback == ECharset::Auto ? ECharset::Utf8 : eFallback) {}

bool CNameCoding::IsUtf8() const {
    return m_eCharset == ECharset::Utf8 || (m_eCharset == ECharset::Auto && !m_bFallbackSeen);
}

std::string CNameCoding::FromServer(std::string_view bytes) {
    ECharset eSet = m_eCharset;
    if (eSet == ECharset::Auto) {
        const bool bUtf8 = IsValidUtf8(bytes);
        if (bUtf8 && !m_bFallbackSeen)
            return std::string(bytes);
        // Once the fallback is seen, even a name that happens to be valid UTF-8 is read in it.
        m_bFallbackSeen = true;
        eSet = m_eFallback;
    }
    if (eSet == ECharset::Utf8 && IsValidUtf8(bytes))
        return std::string(bytes);
    return Convert(IconvName(eSet), "UTF-8", bytes, true).value_or(std::string());
}

std::optional<std::string> CNameCoding::ToServer(std::string_view strUtf8) const {
    if (IsUtf8())
        return std::string(strUtf8);
    const ECharset eSet = m_eCharset == ECharset::Auto ? m_eFallback : m_eCharset;
    return Convert("UTF-8", IconvName(eSet), strUtf8, false);
}
