#include "remote/RemoteAddress.h"

#include "util/StringUtil.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

bool IsAlpha(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}
bool IsHighByte(char ch) {
    return static_cast<unsigned char>(ch) >= 0x80;
}
bool IsControl(char ch) {
    return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
}

bool HasControl(std::string_view str) {
    for (char ch : str)
        if (IsControl(ch))
            return true;
    return false;
}

bool Fail(std::string* pstrError, const SText& text) {
    if (pstrError != nullptr)
        *pstrError = Tx(text);
    return false;
}

// Percent-decoding. The result is the text of what is wrong, or nullptr.
const SText* Decode(std::string_view str, std::string& strDecoded) {
    if (!PercentDecode(str, strDecoded))
        return &RemoteAddressTexts::BadEscape;
    // Checked after decoding: "%0D%0A" is as dangerous as a typed line break.
    if (HasControl(strDecoded))
        return &RemoteAddressTexts::ControlCharacter;
    return nullptr;
}

// Letters, digits and "-._~" of a host name, and UTF-8 bytes, which the resolver may know.
bool IsHostCharacter(char ch) {
    return IsAlpha(ch) || IsAsciiDigit(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~' ||
           IsHighByte(ch);
}

// Hexadecimal groups, with an embedded IPv4 address at the end ("::ffff:10.0.0.1"); no zone index.
bool IsIPv6Character(char ch) {
    return HexDigitValue(ch) >= 0 || ch == ':' || ch == '.';
}

bool ParsePort(std::string_view str, int& nPort, int nDefault) {
    if (str.empty()) {
        nPort = nDefault; // "host:" names no port (RFC 3986 3.2.3): the scheme's own
        return true;
    }
    int n = 0;
    if (!ParseSmallDecimal(str, 5, n) || n < 1 || n > 65535)
        return false;
    nPort = n;
    return true;
}

bool IsUnreserved(char ch) {
    return IsAlpha(ch) || IsAsciiDigit(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

// Characters a path segment may hold as they are (RFC 3986 pchar and "/").
bool IsPathCharacter(char ch) {
    switch (ch) {
    case '/':
    case ':':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return IsUnreserved(ch);
    }
}

void AppendEncoded(std::string& strOut, std::string_view str, bool (*pfnKeep)(char)) {
    AppendPercentEncoded(strOut, str, [pfnKeep](char ch) { return IsHighByte(ch) || pfnKeep(ch); });
}

// Every scheme an address may have; the first of a protocol is the one it is written with.
struct SScheme {
    std::string_view strPrefix;
    ERemoteProtocol eProtocol;
    EFtpSecurity eSecurity;
};

constexpr SScheme kSchemes[] = {
    {"ftp://", ERemoteProtocol::Ftp, EFtpSecurity::Plain},
    {"ftps://", ERemoteProtocol::Ftp, EFtpSecurity::Implicit},
    {"ftpes://", ERemoteProtocol::Ftp, EFtpSecurity::ExplicitRequired},
};

// The scheme the address begins with, in any case; null for none of ours.
const SScheme* FindScheme(std::string_view strUrl) {
    for (const SScheme& scheme : kSchemes)
        if (strUrl.size() >= scheme.strPrefix.size() &&
            EqualsNoCaseAscii(strUrl.substr(0, scheme.strPrefix.size()), scheme.strPrefix))
            return &scheme;
    return nullptr;
}

} // namespace

bool IsRemoteAddress(std::string_view strText) {
    return FindScheme(strText) != nullptr;
}

std::string_view RemoteScheme(ERemoteProtocol eProtocol, EFtpSecurity eSecurity) {
    const SScheme* pFirst = nullptr;
    for (const SScheme& scheme : kSchemes) {
        if (scheme.eProtocol != eProtocol)
            continue;
        if (scheme.eSecurity == eSecurity)
            return scheme.strPrefix;
        if (pFirst == nullptr)
            pFirst = &scheme;
    }
    return pFirst != nullptr ? pFirst->strPrefix : kSchemes[0].strPrefix;
}

bool ParseRemoteAddress(std::string_view strUrl, SRemoteAddress& url, std::string* pstrError) {
    if (HasControl(strUrl))
        return Fail(pstrError, RemoteAddressTexts::ControlCharacter);
    const SScheme* pScheme = FindScheme(strUrl);
    if (pScheme == nullptr)
        return Fail(pstrError, RemoteAddressTexts::NotFtpAddress);
    strUrl.remove_prefix(pScheme->strPrefix.size());

    const std::size_t nSlash = strUrl.find('/');
    const std::string_view strAuthority = strUrl.substr(0, nSlash);
    const std::string_view strRawPath =
        nSlash == std::string_view::npos ? std::string_view() : strUrl.substr(nSlash);

    SRemoteAddress result;
    result.eProtocol = pScheme->eProtocol;
    result.eSecurity = pScheme->eSecurity;
    result.nPort = DefaultRemotePort(result.eProtocol, result.eSecurity);
    std::string_view strHostPort = strAuthority;
    const std::size_t nAt = strAuthority.rfind('@');
    if (nAt != std::string_view::npos) {
        const std::string_view strUserInfo = strAuthority.substr(0, nAt);
        strHostPort = strAuthority.substr(nAt + 1);
        const std::size_t nColon = strUserInfo.find(':');
        if (const SText* pError = Decode(strUserInfo.substr(0, nColon), result.strUser))
            return Fail(pstrError, *pError);
        if (nColon != std::string_view::npos) {
            if (const SText* pError = Decode(strUserInfo.substr(nColon + 1), result.strPassword))
                return Fail(pstrError, *pError);
            result.bHasPassword = true;
        }
        result.bHasUser = !result.strUser.empty();
    }

    std::string_view strPort;
    bool bHasPort = false;
    if (!strHostPort.empty() && strHostPort.front() == '[') {
        const std::size_t nClose = strHostPort.find(']');
        if (nClose == std::string_view::npos)
            return Fail(pstrError, RemoteAddressTexts::BadIPv6);
        const std::string_view strHost = strHostPort.substr(1, nClose - 1);
        if (strHost.empty())
            return Fail(pstrError, RemoteAddressTexts::MissingHost);
        if (strHost.find(':') == std::string_view::npos)
            return Fail(pstrError, RemoteAddressTexts::BadIPv6);
        for (char ch : strHost)
            if (!IsIPv6Character(ch))
                return Fail(pstrError, RemoteAddressTexts::BadIPv6);
        result.strHost.assign(strHost);
        const std::string_view strAfter = strHostPort.substr(nClose + 1);
        if (!strAfter.empty()) {
            if (strAfter.front() != ':')
                return Fail(pstrError, RemoteAddressTexts::BadIPv6);
            strPort = strAfter.substr(1);
            bHasPort = true;
        }
    } else {
        const std::size_t nColon = strHostPort.find(':');
        if (nColon != std::string_view::npos) {
            if (strHostPort.find(':', nColon + 1) != std::string_view::npos)
                return Fail(pstrError, RemoteAddressTexts::BadIPv6);
            strPort = strHostPort.substr(nColon + 1);
            bHasPort = true;
        }
        const std::string_view strHost = strHostPort.substr(0, nColon);
        if (strHost.empty())
            return Fail(pstrError, RemoteAddressTexts::MissingHost);
        for (char ch : strHost)
            if (!IsHostCharacter(ch))
                return Fail(pstrError, RemoteAddressTexts::BadHost);
        result.strHost.assign(strHost);
    }
    if (bHasPort && !ParsePort(strPort, result.nPort, DefaultRemotePort(result.eProtocol, result.eSecurity)))
        return Fail(pstrError, RemoteAddressTexts::BadPort);

    // "~" as typed, not "%7E": the login folder.
    const bool bLogin = strRawPath == "/~" || strRawPath.starts_with("/~/");
    if (const SText* pError = Decode(bLogin ? strRawPath.substr(1) : strRawPath, result.strPath))
        return Fail(pstrError, *pError);
    if (result.strPath.empty())
        result.strPath.push_back('/');

    url = std::move(result);
    return true;
}

int DefaultRemotePort(ERemoteProtocol eProtocol, EFtpSecurity eSecurity) {
    (void)eProtocol;
    return eSecurity == EFtpSecurity::Implicit ? 990 : 21;
}

std::string FormatRemoteAddress(const SRemoteAddress& url, bool bWithPassword) {
    std::string strUrl(RemoteScheme(url.eProtocol, url.eSecurity));
    const bool bPassword = bWithPassword && url.bHasPassword;
    if (url.bHasUser || bPassword) {
        AppendEncoded(strUrl, url.strUser, IsUnreserved);
        if (bPassword) {
            strUrl.push_back(':');
            AppendEncoded(strUrl, url.strPassword, IsUnreserved);
        }
        strUrl.push_back('@');
    }
    const bool bBrackets = url.strHost.find(':') != std::string::npos;
    if (bBrackets)
        strUrl.push_back('[');
    strUrl.append(url.strHost);
    if (bBrackets)
        strUrl.push_back(']');
    if (url.nPort != DefaultRemotePort(url.eProtocol, url.eSecurity)) {
        strUrl.push_back(':');
        strUrl.append(std::to_string(url.nPort));
    }
    std::string_view strPath = url.strPath;
    if (IsLoginFolderPath(strPath)) {
        strUrl.append("/~");
        strPath.remove_prefix(1);
    } else if (IsLoginFolderPath(strPath.substr(std::min<std::size_t>(1, strPath.size())))) {
        strUrl.append("/%7E"); // a folder named "~" at the root
        strPath.remove_prefix(2);
    } else if (strPath.empty() || strPath.front() != '/') {
        strUrl.push_back('/');
    }
    AppendEncoded(strUrl, strPath, IsPathCharacter);
    return strUrl;
}

bool IsLoginFolderPath(std::string_view strPath) {
    return strPath == "~" || strPath.starts_with("~/");
}

std::string PathBelowLoginFolder(const std::string& strPath, const std::string& strLogin) {
    if (!IsLoginFolderPath(strPath))
        return strPath;
    std::string strBelow = strPath.substr(1);
    if (strLogin.empty() || strLogin.back() != '/')
        return strLogin + strBelow;
    return strLogin + (strBelow.empty() ? strBelow : strBelow.substr(1));
}
