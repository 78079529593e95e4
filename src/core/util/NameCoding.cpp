#include "util/NameCoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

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

struct SCharsetName {
    ECharset eCharset;
    const char* pszName;
};
constexpr SCharsetName kCharsetNames[] = {
    {ECharset::Auto, "auto"}, {ECharset::Utf8, "utf-8"},         {ECharset::Big5, "big5"},
    {ECharset::Gbk, "gbk"},   {ECharset::ShiftJis, "shift_jis"}, {ECharset::Latin1, "latin-1"},
};

} // namespace

const char* CharsetName(ECharset eCharset) {
    for (const SCharsetName& named : kCharsetNames)
        if (named.eCharset == eCharset)
            return named.pszName;
    return kCharsetNames[0].pszName;
}

std::optional<ECharset> CharsetNamed(std::string_view strName) {
    for (const SCharsetName& named : kCharsetNames)
        if (strName == named.pszName)
            return named.eCharset;
    return std::nullopt;
}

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

namespace {

// The length of the well-formed UTF-8 sequence at bytes[i], or 0 when none begins there.
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i) {
    const auto nLead = static_cast<unsigned char>(bytes[i]);
    std::size_t nMore = 0;
    std::uint32_t nCode = 0;
    if (nLead < 0x80)
        return 1;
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
        return 0;
    }
    if (i + nMore >= bytes.size())
        return 0;
    for (std::size_t k = 1; k <= nMore; ++k) {
        const auto nNext = static_cast<unsigned char>(bytes[i + k]);
        if ((nNext & 0xC0) != 0x80)
            return 0;
        nCode = (nCode << 6) | (nNext & 0x3F);
    }
    // Overlong forms, surrogates and codes past U+10FFFF.
    if ((nMore == 2 && nCode < 0x800) || (nMore == 3 && nCode < 0x10000) ||
        (nCode >= 0xD800 && nCode <= 0xDFFF) || nCode > 0x10FFFF)
        return 0;
    return nMore + 1;
}

// UTF-8 with every byte that begins no well-formed sequence replaced. Not left to iconv: glibc's
// reader takes the old five- and six-byte forms, which no UTF-8 text may hold.
std::string ReplaceInvalidUtf8(std::string_view bytes) {
    std::string strOut;
    strOut.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t nLength = Utf8SequenceAt(bytes, i); nLength > 0) {
            strOut.append(bytes.substr(i, nLength));
            i += nLength;
        } else {
            strOut.append(kReplacement);
            ++i;
        }
    }
    return strOut;
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t nLength = Utf8SequenceAt(bytes, i);
        if (nLength == 0)
            return false;
        i += nLength;
    }
    return true;
}

CNameCoding::CNameCoding(ECharset eCharset, ECharset eFallback, std::shared_ptr<CNameFinding> pFinding)
    : m_eCharset(eCharset), m_eFallback(eFallback == ECharset::Auto ? ECharset::Utf8 : eFallback),
      m_pFinding(pFinding ? std::move(pFinding) : std::make_shared<CNameFinding>()) {}

bool CNameCoding::IsUtf8() const {
    return m_eCharset == ECharset::Utf8 || (m_eCharset == ECharset::Auto && !m_pFinding->FallbackSeen());
}

void CNameCoding::SeeName(std::string_view bytes) {
    if (m_eCharset == ECharset::Auto && !m_pFinding->FallbackSeen() && !IsValidUtf8(bytes))
        m_pFinding->SetFallbackSeen();
}

std::string CNameCoding::FromServer(std::string_view bytes) {
    SeeName(bytes);
    return TextFromServer(bytes);
}

std::string CNameCoding::TextFromServer(std::string_view bytes) const {
    if (m_eCharset != ECharset::Auto)
        return Read(m_eCharset, bytes);
    // Once the fallback is seen, even a text that happens to be valid UTF-8 is read in it.
    if (m_pFinding->FallbackSeen() || !IsValidUtf8(bytes))
        return Read(m_eFallback, bytes);
    return std::string(bytes);
}

std::string CNameCoding::Read(ECharset eSet, std::string_view bytes) const {
    if (eSet == ECharset::Utf8)
        return ReplaceInvalidUtf8(bytes);
    return Convert(IconvName(eSet), "UTF-8", bytes, true).value_or(std::string());
}

std::optional<std::string> CNameCoding::ToServer(std::string_view strUtf8) const {
    if (IsUtf8())
        return std::string(strUtf8);
    const ECharset eSet = m_eCharset == ECharset::Auto ? m_eFallback : m_eCharset;
    return Convert("UTF-8", IconvName(eSet), strUtf8, false);
}
