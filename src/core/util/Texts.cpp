#include "util/Texts.h"

#include <atomic>
#include <cstring>

namespace {
// Set once at start-up, read by every thread.
std::atomic<ELanguage> g_eLanguage{ELanguage::Chinese};
} // namespace

void SetTextLanguage(ELanguage eLanguage) {
    g_eLanguage.store(eLanguage, std::memory_order_relaxed);
}

ELanguage GetTextLanguage() {
    return g_eLanguage.load(std::memory_order_relaxed);
}

const char* Tx(const SText& text) {
    return GetTextLanguage() == ELanguage::Chinese ? text.pszChinese : text.pszEnglish;
}

ELanguage LanguageForLocale(const char* pszLocale) {
    if (pszLocale != nullptr && std::strncmp(pszLocale, "zh", 2) == 0 &&
        (pszLocale[2] == '\0' || pszLocale[2] == '_' || pszLocale[2] == '-' || pszLocale[2] == '.'))
        return ELanguage::Chinese;
    return ELanguage::English;
}

std::string FormatText(const SText& text, const std::string& strArg) {
    std::string strResult = Tx(text);
    if (auto nAt = strResult.find("%s"); nAt != std::string::npos)
        strResult.replace(nAt, 2, strArg);
    return strResult;
}

std::string FormatTextArgs(const SText& text, std::initializer_list<std::string> args) {
    std::string strFormat = Tx(text);
    std::string strResult;
    auto itArg = args.begin();
    for (std::size_t i = 0; i < strFormat.size(); ++i) {
        if (strFormat[i] == '%' && i + 1 < strFormat.size() &&
            (strFormat[i + 1] == 's' || strFormat[i + 1] == 'd') && itArg != args.end()) {
            strResult += *itArg++;
            ++i;
        } else {
            strResult += strFormat[i];
        }
    }
    return strResult;
}
