#include "FtpTool.h"
#include "net/SocketLayer.h"
#include "util/Texts.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Messages are English unless the user's locale is Chinese.
    const char* pszLocale = std::getenv("LC_ALL");
    if (pszLocale == nullptr || *pszLocale == '\0')
        pszLocale = std::getenv("LC_MESSAGES");
    if (pszLocale == nullptr || *pszLocale == '\0')
        pszLocale = std::getenv("LANG");
    SetTextLanguage(LanguageForLocale(pszLocale));
    if (!InitSocketLayer()) {
        std::fputs("volmar-ftp: cannot set up the socket layer\n", stderr);
        return FTPTOOL_FAILED;
    }
    return RunFtpTool(std::vector<std::string>(argv + 1, argv + argc));
}
