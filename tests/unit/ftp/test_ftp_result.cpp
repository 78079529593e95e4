#include "ftp/FtpResult.h"
#include "ftp/FtpTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SFtpResult Make(EFtpCode eCode, const std::string& strReply, const std::string& strText) {
    SFtpResult result;
    result.eCode = eCode;
    result.nReply = strReply.empty() ? 0 : std::stoi(strReply.substr(0, 3));
    result.strReply = strReply;
    result.strText = strText;
    result.bConnected = eCode != EFtpCode::Lost;
    return result;
}

TEST(FtpResult, OnlyOkIsTrue) {
    EXPECT_TRUE(static_cast<bool>(SFtpResult{}));
    for (EFtpCode eCode :
         {EFtpCode::Refused, EFtpCode::Lost, EFtpCode::TimedOut, EFtpCode::Cancelled, EFtpCode::LocalFile,
          EFtpCode::Tls, EFtpCode::NotConnected, EFtpCode::Invalid, EFtpCode::Empty})
        EXPECT_FALSE(static_cast<bool>(SFtpResult::Failure(eCode, "x"))) << static_cast<int>(eCode);
    EXPECT_TRUE(SFtpResult::Failure(EFtpCode::Empty, "").Listed()) << "an empty folder listed completely";
    EXPECT_FALSE(SFtpResult::Failure(EFtpCode::Lost, "").Listed());
}

// Each way of telling a failure, for the outcomes whose texts differ between them.
TEST(FtpResult, TextsOfAFailure) {
    const std::string strClosed = Tx(FtpTexts::ConnectionClosed);
    const std::string strSilent = Tx(FtpTexts::ReplyTimedOut);
    struct SCase {
        const char* pszName;
        SFtpResult result;
        std::string strText;
        std::string strReplyOrText;
        std::string strAnswer;
    };
    const SCase arrCases[] = {
        {"a refusal is the server's reply", Make(EFtpCode::Refused, "550 No such file", ""),
         "550 No such file", "550 No such file", "550 No such file"},
        {"a refused login names the reply, not the client's summary",
         Make(EFtpCode::Refused, "530 Login incorrect", "Login error"), "530 Login incorrect",
         "530 Login incorrect", "530 Login incorrect"},
        {"the client's error goes before the reply to the abandoned transfer",
         Make(EFtpCode::TimedOut, "426 Aborted", "The data connection timed out"),
         "The data connection timed out", "426 Aborted", "426 Aborted"},
        {"a reply the client cannot use is shown when it raised nothing",
         Make(EFtpCode::Invalid, "213 what", ""), "213 what", "213 what", "213 what"},
        {"the client's error without a reply", Make(EFtpCode::LocalFile, "", "Cannot open file a: gone"),
         "Cannot open file a: gone", "Cannot open file a: gone", strSilent},
        {"a lost connection without a word", Make(EFtpCode::Lost, "", ""), strClosed, strClosed, strClosed},
        {"a silent server", Make(EFtpCode::TimedOut, "", ""), strSilent, strSilent, strSilent},
    };
    for (const SCase& c : arrCases) {
        EXPECT_EQ(c.result.Text(), c.strText) << c.pszName;
        EXPECT_EQ(c.result.ReplyOrText(), c.strReplyOrText) << c.pszName;
        EXPECT_EQ(c.result.AnswerText(), c.strAnswer) << c.pszName;
    }
}

TEST(FtpResult, NegativeRepliesAreFourAndFiveHundreds) {
    EXPECT_FALSE(Make(EFtpCode::Invalid, "227 Entering", "").HasNegativeReply());
    EXPECT_TRUE(Make(EFtpCode::Refused, "421 Bye", "").HasNegativeReply());
    EXPECT_TRUE(Make(EFtpCode::Refused, "553 No", "").HasNegativeReply());
    EXPECT_FALSE(Make(EFtpCode::Lost, "", "").HasNegativeReply());
}

} // namespace
