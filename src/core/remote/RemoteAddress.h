#pragma once

#include "ftp/FtpSecurity.h"
#include "util/Texts.h"

#include <string>
#include <string_view>

// The protocol a remote site speaks; an address's scheme names it.
enum class ERemoteProtocol { Ftp };

// The address of a remote site as typed into the address bar or stored as a pane's folder:
// ftp://[user[:password]@]host[:port]/path, or ftps:// (TLS from the first byte, port 990) or
// ftpes:// (TLS required after AUTH TLS, port 21).
struct SRemoteAddress {
    ERemoteProtocol eProtocol = ERemoteProtocol::Ftp; // by the scheme
    EFtpSecurity eSecurity = EFtpSecurity::Plain;     // by the scheme, for FTP
    std::string strUser, strPassword;
    bool bHasUser = false;     // a non-empty user name was given
    bool bHasPassword = false; // a ":" followed the user name, even with nothing after it
    std::string strHost;       // without the brackets of an IPv6 address
    int nPort = 21;
    // Decoded, beginning with "/" (from the server's root), or "~" (the login folder), or "~/" and a
    // path below the login folder: "ftp://host/~/dir" is "~/dir", "ftp://host/%7E/dir" is "/~/dir".
    std::string strPath;
};

// Reads strUrl into url; on failure url is left as it was and *pstrError (when given) says why.
//
// The scheme is "ftp", "ftps" or "ftpes" in any case; it sets eSecurity and the default port. The authority
// ends at the first "/"; its last "@" ends the user information, so a password may hold an unencoded "@".
// User, password and path are percent-decoded (a "%" must be followed by two hexadecimal digits); "%2F"
// becomes a "/" byte like any other. Bytes of 0x80 and above pass as they are, so UTF-8 names can be typed.
// The path is not split: no query, fragment or ";type=" is recognised. An empty path is "/". An empty port
// (after a ":") is the scheme's. A path whose first part is "~" as typed ("/~" or "/~/...") is below the
// login folder: it is read as "~" or "~/...".
//
// Refused: a missing host, a port outside 1 to 65535, an IPv6 address without brackets, and control
// characters (below 0x20, and 0x7F) anywhere, encoded or not: a CR LF in a name would end the FTP
// command it is sent in and start another one.
bool ParseRemoteAddress(std::string_view strUrl, SRemoteAddress& url, std::string* pstrError = nullptr);

// The address text of url. The password is written only when bWithPassword is true, so that an
// address shown to the user or kept in the settings never holds it. The scheme follows eSecurity
// (ExplicitIfOffered has none of its own and is written "ftp"); the port is left out when it is the
// scheme's default. ASCII characters that would be read otherwise are percent-encoded; bytes of 0x80 and
// above are kept, so that names in Chinese stay readable in the address bar. A path from the root whose
// first part is a folder named "~" has it written "%7E", so that it does not read as the login folder.
std::string FormatRemoteAddress(const SRemoteAddress& url, bool bWithPassword);

// Whether a path of an address names the login folder or a path below it: "~" or "~/...".
bool IsLoginFolderPath(std::string_view strPath);
// The path of the server that "~" or "~/..." names, below strLogin (the login folder as PWD names it
// right after the login); any other path as it is.
std::string PathBelowLoginFolder(const std::string& strPath, const std::string& strLogin);

// Whether the text begins with one of the schemes above, in any case.
bool IsRemoteAddress(std::string_view strText);
// The scheme an address of that protocol and security is written with: for FTP "ftps://" for
// Implicit, "ftpes://" for ExplicitRequired, else "ftp://".
std::string_view RemoteScheme(ERemoteProtocol eProtocol, EFtpSecurity eSecurity = EFtpSecurity::Plain);

// The port an address of this kind names when it names none: for FTP 990 for Implicit, else 21.
int DefaultRemotePort(ERemoteProtocol eProtocol, EFtpSecurity eSecurity = EFtpSecurity::Plain);

namespace RemoteAddressTexts {

inline constexpr SText NotFtpAddress{
    "這不是 FTP 位址（須以 ftp://、ftps:// 或 ftpes:// 開頭）",
    "This is not an FTP address (it must begin with ftp://, ftps:// or ftpes://)"};
inline constexpr SText MissingHost{"FTP 位址缺少主機名稱", "The FTP address names no host"};
inline constexpr SText BadHost{"主機名稱含有無效字元", "The host name holds a character that is not allowed"};
inline constexpr SText BadIPv6{"IPv6 位址須寫在方括號內，例如 ftp://[::1]/",
                               "An IPv6 address must be written in brackets, as in ftp://[::1]/"};
inline constexpr SText BadPort{"連接埠須為 1 到 65535 之間的數字",
                               "The port must be a number from 1 to 65535"};
inline constexpr SText BadEscape{"位址中的 % 之後須有兩個十六進位數字",
                                 "A % in the address must be followed by two hexadecimal digits"};
inline constexpr SText ControlCharacter{
    "位址含有控制字元（例如換行），不能用於 FTP 指令",
    "The address holds a control character (such as a line break), which cannot go into an FTP command"};

} // namespace RemoteAddressTexts
