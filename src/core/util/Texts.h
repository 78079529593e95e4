#pragma once

#include <initializer_list>
#include <string>

// Texts the engine reports (errors, progress lines, results). The engine has no tr(): each module
// keeps a table of SText, the Traditional Chinese text and its English gloss, and the window side or
// the command-line tool picks the interface language once at start.

enum class ELanguage { Chinese, English };

struct SText {
    const char* pszChinese;
    const char* pszEnglish;
};

void SetTextLanguage(ELanguage eLanguage);
ELanguage GetTextLanguage();

// The text in the current interface language.
const char* Tx(const SText& text);

// The language a locale name asks for: "zh", "zh_TW", "zh-Hant_TW.UTF-8", ... are Chinese, all
// others English.
ELanguage LanguageForLocale(const char* pszLocale);

// The text, in the current language, with its first "%s" replaced by `strArg`. Names and replies are
// put in as they are: a "%" in them is never read as a format directive.
std::string FormatText(const SText& text, const std::string& strArg);

// The text, in the current language, with its "%s" and "%d" directives replaced by `args` in order.
std::string FormatTextArgs(const SText& text, std::initializer_list<std::string> args);
