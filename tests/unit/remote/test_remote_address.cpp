#include "remote/RemoteAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The error texts are compared in English; the language is put back after.
class CRemoteAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_eOldLanguage = GetTextLanguage();
        SetTextLanguage(ELanguage::English);
    }
    void TearDown() override { SetTextLanguage(m_eOldLanguage); }

private:
    ELanguage m_eOldLanguage = ELanguage::Chinese;
};

void ExpectSameUrl(const SRemoteAddress& actual, const SRemoteAddress& expected) {
    EXPECT_EQ(actual.strUser, expected.strUser);
    EXPECT_EQ(actual.bHasUser, expected.bHasUser);
    EXPECT_EQ(actual.strPassword, expected.strPassword);
    EXPECT_EQ(actual.bHasPassword, expected.bHasPassword);
    EXPECT_EQ(actual.strHost, expected.strHost);
    EXPECT_EQ(actual.nPort, expected.nPort);
    EXPECT_EQ(actual.strPath, expected.strPath);
    EXPECT_EQ(actual.eSecurity, expected.eSecurity);
}

SRemoteAddress Url(const char* pszUser, const char* pszPassword, const char* pszHost, int nPort,
                   const char* pszPath) {
    SRemoteAddress url;
    if (pszUser != nullptr) {
        url.strUser = pszUser;
        url.bHasUser = !url.strUser.empty();
    }
    if (pszPassword != nullptr) {
        url.strPassword = pszPassword;
        url.bHasPassword = true;
    }
    url.strHost = pszHost;
    url.nPort = nPort;
    url.strPath = pszPath;
    return url;
}

TEST_F(CRemoteAddressTest, ParsesTheParts) {
    struct SCase {
        const char* pszName;
        std::string strUrl;
        SRemoteAddress expected;
    };
    const SCase arrCases[] = {
        {"host alone", "ftp://ftp.example.org", Url(nullptr, nullptr, "ftp.example.org", 21, "/")},
        {"host and root", "ftp://ftp.example.org/", Url(nullptr, nullptr, "ftp.example.org", 21, "/")},
        {"scheme in any case", "FTP://Host.Example/pub/", Url(nullptr, nullptr, "Host.Example", 21, "/pub/")},
        {"user", "ftp://anna@host/dir", Url("anna", nullptr, "host", 21, "/dir")},
        {"user, password and port", "ftp://anna:secret@host:2121/dir/file.txt",
         Url("anna", "secret", "host", 2121, "/dir/file.txt")},
        {"empty password", "ftp://anna:@host/", Url("anna", "", "host", 21, "/")},
        {"password without user", "ftp://:pw@host/", Url(nullptr, "pw", "host", 21, "/")},
        {"empty user information", "ftp://@host/", Url(nullptr, nullptr, "host", 21, "/")},
        {"the last @ ends the user information", "ftp://anna:p@ss@host/",
         Url("anna", "p@ss", "host", 21, "/")},
        {"IPv6 with port", "ftp://[::1]:2121/x", Url(nullptr, nullptr, "::1", 2121, "/x")},
        {"IPv6 without port", "ftp://u@[fe80::a:b]/", Url("u", nullptr, "fe80::a:b", 21, "/")},
        {"IPv6 with IPv4 tail", "ftp://[::ffff:10.0.0.1]", Url(nullptr, nullptr, "::ffff:10.0.0.1", 21, "/")},
        {"IPv4", "ftp://127.0.0.1:65535/", Url(nullptr, nullptr, "127.0.0.1", 65535, "/")},
        {"empty port is the default", "ftp://host:/x", Url(nullptr, nullptr, "host", 21, "/x")},
        {"percent escapes", "ftp://us%65r:p%40ss%3a@host/my%20file%2Fpart",
         Url("user", "p@ss:", "host", 21, "/my file/part")},
        {"typed blanks and UTF-8 pass", "ftp://host/\xe4\xb8\xad\xe6\x96\x87/my file",
         Url(nullptr, nullptr, "host", 21, "/\xe4\xb8\xad\xe6\x96\x87/my file")},
        {"plus is not a blank", "ftp://host/a+b", Url(nullptr, nullptr, "host", 21, "/a+b")},
        {"question mark and hash belong to the path", "ftp://host/a?b#c",
         Url(nullptr, nullptr, "host", 21, "/a?b#c")},
        {"doubled slash stays", "ftp://host//etc", Url(nullptr, nullptr, "host", 21, "//etc")},
        {"the login folder", "ftp://host/~", Url(nullptr, nullptr, "host", 21, "~")},
        {"the login folder with its slash", "ftp://host/~/", Url(nullptr, nullptr, "host", 21, "~/")},
        {"below the login folder", "ftp://anna@host/~/dir/f.txt",
         Url("anna", nullptr, "host", 21, "~/dir/f.txt")},
        {"an escaped tilde is a folder of that name", "ftp://host/%7E/dir",
         Url(nullptr, nullptr, "host", 21, "/~/dir")},
        {"a tilde in a longer name", "ftp://host/~anna/x", Url(nullptr, nullptr, "host", 21, "/~anna/x")},
        {"a tilde further down", "ftp://host/a/~/x", Url(nullptr, nullptr, "host", 21, "/a/~/x")},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        SRemoteAddress url;
        std::string strError;
        ASSERT_TRUE(ParseRemoteAddress(c.strUrl, url, &strError)) << strError;
        ExpectSameUrl(url, c.expected);
    }
}

SRemoteAddress Secured(SRemoteAddress url, EFtpSecurity eSecurity) {
    url.eSecurity = eSecurity;
    return url;
}

// The TLS schemes: their security, their default port, and the way back to the same text.
TEST_F(CRemoteAddressTest, TlsSchemes) {
    struct SCase {
        const char* pszName;
        std::string strUrl;
        SRemoteAddress expected;
        const char* pszFormatted;
    };
    const SCase arrCases[] = {
        {"ftps is implicit on 990", "ftps://anna@host/pub",
         Secured(Url("anna", nullptr, "host", 990, "/pub"), EFtpSecurity::Implicit), "ftps://anna@host/pub"},
        {"ftps with port 21", "FTPS://host:21/",
         Secured(Url(nullptr, nullptr, "host", 21, "/"), EFtpSecurity::Implicit), "ftps://host:21/"},
        {"ftps empty port is 990", "ftps://host:/",
         Secured(Url(nullptr, nullptr, "host", 990, "/"), EFtpSecurity::Implicit), "ftps://host/"},
        {"ftpes requires explicit TLS on 21", "ftpes://[::1]/x",
         Secured(Url(nullptr, nullptr, "::1", 21, "/x"), EFtpSecurity::ExplicitRequired), "ftpes://[::1]/x"},
        {"ftpes with port 990", "FtpEs://h:990/",
         Secured(Url(nullptr, nullptr, "h", 990, "/"), EFtpSecurity::ExplicitRequired), "ftpes://h:990/"},
        {"ftp stays plain", "ftp://h:990/", Url(nullptr, nullptr, "h", 990, "/"), "ftp://h:990/"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        SRemoteAddress url;
        std::string strError;
        ASSERT_TRUE(ParseRemoteAddress(c.strUrl, url, &strError)) << strError;
        ExpectSameUrl(url, c.expected);
        EXPECT_EQ(FormatRemoteAddress(url, false), c.pszFormatted);
    }
    // Only "if offered" has no scheme of its own: it is written as plain FTP.
    EXPECT_EQ(FormatRemoteAddress(
                  Secured(Url(nullptr, nullptr, "h", 21, "/"), EFtpSecurity::ExplicitIfOffered), false),
              "ftp://h/");
}

TEST_F(CRemoteAddressTest, RefusesWithTheReason) {
    struct SCase {
        const char* pszName;
        std::string strUrl;
        const SText& reason;
    };
    const SCase arrCases[] = {
        {"other scheme", "http://host/", RemoteAddressTexts::NotFtpAddress},
        {"one slash", "ftp:/host/", RemoteAddressTexts::NotFtpAddress},
        {"bare host", "host/pub", RemoteAddressTexts::NotFtpAddress},
        {"sftp is another protocol", "sftp://host/", RemoteAddressTexts::NotFtpAddress},
        {"ftpx", "ftpx://host/", RemoteAddressTexts::NotFtpAddress},
        {"ftps with one slash", "ftps:/host/", RemoteAddressTexts::NotFtpAddress},
        {"empty", "", RemoteAddressTexts::NotFtpAddress},
        {"nothing after the scheme", "ftp://", RemoteAddressTexts::MissingHost},
        {"path without host", "ftp:///pub", RemoteAddressTexts::MissingHost},
        {"user without host", "ftp://anna@/pub", RemoteAddressTexts::MissingHost},
        {"port without host", "ftp://:21/", RemoteAddressTexts::MissingHost},
        {"empty brackets", "ftp://[]/", RemoteAddressTexts::MissingHost},
        {"port 0", "ftp://host:0/", RemoteAddressTexts::BadPort},
        {"port 65536", "ftp://host:65536/", RemoteAddressTexts::BadPort},
        {"port with letters", "ftp://host:21a/", RemoteAddressTexts::BadPort},
        {"negative port", "ftp://host:-21/", RemoteAddressTexts::BadPort},
        {"long port", "ftp://host:0000021/", RemoteAddressTexts::BadPort},
        {"IPv6 port 0", "ftp://[::1]:0/", RemoteAddressTexts::BadPort},
        {"IPv6 without brackets", "ftp://::1/", RemoteAddressTexts::BadIPv6},
        {"bracket not closed", "ftp://[::1/", RemoteAddressTexts::BadIPv6},
        {"junk after the bracket", "ftp://[::1]x/", RemoteAddressTexts::BadIPv6},
        {"not hexadecimal", "ftp://[zz::1]/", RemoteAddressTexts::BadIPv6},
        {"IPv4 in brackets", "ftp://[10.0.0.1]/", RemoteAddressTexts::BadIPv6},
        {"blank in the host", "ftp://ho st/", RemoteAddressTexts::BadHost},
        {"percent in the host", "ftp://ho%73t/", RemoteAddressTexts::BadHost},
        {"lone percent", "ftp://host/100%", RemoteAddressTexts::BadEscape},
        {"one digit after percent", "ftp://host/a%4", RemoteAddressTexts::BadEscape},
        {"not hexadecimal after percent", "ftp://host/a%G1", RemoteAddressTexts::BadEscape},
        {"bad escape in the password", "ftp://u:%zz@host/", RemoteAddressTexts::BadEscape},
        {"CR LF typed in the path", "ftp://host/a\r\nDELE x", RemoteAddressTexts::ControlCharacter},
        {"CR LF encoded in the path", "ftp://host/a%0D%0ADELE%20x", RemoteAddressTexts::ControlCharacter},
        {"line feed encoded in the user", "ftp://u%0Ax@host/", RemoteAddressTexts::ControlCharacter},
        {"NUL encoded in the password", "ftp://u:p%00@host/", RemoteAddressTexts::ControlCharacter},
        {"DEL in the path", "ftp://host/a%7F", RemoteAddressTexts::ControlCharacter},
        {"tab in the host", "ftp://ho\tst/", RemoteAddressTexts::ControlCharacter},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        SRemoteAddress url = Url("old", "old", "old.example", 99, "/old");
        const SRemoteAddress before = url;
        std::string strError;
        EXPECT_FALSE(ParseRemoteAddress(c.strUrl, url, &strError));
        EXPECT_EQ(strError, c.reason.pszEnglish);
        ExpectSameUrl(url, before);
        EXPECT_FALSE(ParseRemoteAddress(c.strUrl, url)) << "the error text is optional";
    }
}

TEST_F(CRemoteAddressTest, FormatsWithAndWithoutPassword) {
    struct SCase {
        const char* pszName;
        SRemoteAddress url;
        const char* pszWithPassword;
        const char* pszWithout;
    };
    const SCase arrCases[] = {
        {"host only", Url(nullptr, nullptr, "host", 21, "/"), "ftp://host/", "ftp://host/"},
        {"empty path is the root", Url(nullptr, nullptr, "host", 21, ""), "ftp://host/", "ftp://host/"},
        {"relative path gets its slash", Url(nullptr, nullptr, "host", 21, "pub"), "ftp://host/pub",
         "ftp://host/pub"},
        {"user, password, port", Url("anna", "s3cr:t@", "ftp.example", 2121, "/pub/my file#1"),
         "ftp://anna:s3cr%3At%40@ftp.example:2121/pub/my%20file%231",
         "ftp://anna@ftp.example:2121/pub/my%20file%231"},
        {"password without user", Url(nullptr, "pw", "host", 21, "/"), "ftp://:pw@host/", "ftp://host/"},
        {"IPv6 in brackets", Url(nullptr, nullptr, "::1", 2121, "/x"), "ftp://[::1]:2121/x",
         "ftp://[::1]:2121/x"},
        {"path characters that need no escape", Url(nullptr, nullptr, "h", 21, "/a:b@c!$&'()*+,;=d-._~"),
         "ftp://h/a:b@c!$&'()*+,;=d-._~", "ftp://h/a:b@c!$&'()*+,;=d-._~"},
        {"escapes percent, question mark and quotes", Url(nullptr, nullptr, "h", 21, "/100%?\"x\""),
         "ftp://h/100%25%3F%22x%22", "ftp://h/100%25%3F%22x%22"},
        {"UTF-8 stays readable", Url(nullptr, nullptr, "h", 21, "/\xe4\xb8\xad\xe6\x96\x87"),
         "ftp://h/\xe4\xb8\xad\xe6\x96\x87", "ftp://h/\xe4\xb8\xad\xe6\x96\x87"},
        {"below the login folder", Url(nullptr, nullptr, "h", 21, "~/my dir"), "ftp://h/~/my%20dir",
         "ftp://h/~/my%20dir"},
        {"a folder named ~ at the root", Url(nullptr, nullptr, "h", 21, "/~/x"), "ftp://h/%7E/x",
         "ftp://h/%7E/x"},
        {"a root folder named ~ alone", Url(nullptr, nullptr, "h", 21, "/~"), "ftp://h/%7E", "ftp://h/%7E"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(FormatRemoteAddress(c.url, true), c.pszWithPassword);
        EXPECT_EQ(FormatRemoteAddress(c.url, false), c.pszWithout);
    }
}

TEST_F(CRemoteAddressTest, FormattedAddressReadsBackTheSame) {
    const SRemoteAddress arrUrls[] = {
        Url(nullptr, nullptr, "ftp.example.org", 21, "/"),
        Url("anna", "p@ss:/word%", "host", 2121, "/pub/my file/100%/a?b#c"),
        Url("user name@corp", "", "10.0.0.1", 65535, "/x/"),
        Url(nullptr, "only password", "host", 21, "/"),
        Url("u", "p", "fe80::1", 1, "/\xe4\xb8\xad\xe6\x96\x87/\"quoted\" [1] {2} ^`|\\"),
        Url(nullptr, nullptr, "host", 21, "~"),
        Url(nullptr, nullptr, "host", 21, "~/dir/~/x"),
        Url(nullptr, nullptr, "host", 21, "/~"),
        Url(nullptr, nullptr, "host", 21, "/~/dir"),
        Url(nullptr, nullptr, "host", 21, "/~x"),
    };
    for (const SRemoteAddress& url : arrUrls) {
        const std::string strText = FormatRemoteAddress(url, true);
        SCOPED_TRACE(strText);
        SRemoteAddress parsed;
        std::string strError;
        ASSERT_TRUE(ParseRemoteAddress(strText, parsed, &strError)) << strError;
        ExpectSameUrl(parsed, url);
    }
}

// "~" is the login folder, as PWD names it right after the login; any other path stays as it is.
TEST_F(CRemoteAddressTest, PathBelowTheLoginFolder) {
    struct SCase {
        const char* pszPath;
        const char* pszLogin;
        const char* pszExpected;
    };
    const SCase arrCases[] = {
        {"~", "/home/anna", "/home/anna"},
        {"~/", "/home/anna", "/home/anna/"},
        {"~/dir/f", "/home/anna", "/home/anna/dir/f"},
        {"~/dir", "/", "/dir"},
        {"~", "/", "/"},
        {"/~/dir", "/home/anna", "/~/dir"},
        {"/pub", "/home/anna", "/pub"},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(std::string(c.pszPath) + " from " + c.pszLogin);
        EXPECT_EQ(IsLoginFolderPath(c.pszPath), c.pszPath[0] == '~');
        EXPECT_EQ(PathBelowLoginFolder(c.pszPath, c.pszLogin), c.pszExpected);
    }
}

} // namespace
