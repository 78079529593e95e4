#include "ftp/FtpTexts.h"
#include "remote/RemoteResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SRemoteResult Make(ERemoteCode eCode, const std::string& strReply, const std::string& strText) {
    SRemoteResult result;
    result.eCode = eCode;
    result.nReply = strReply.empty() ? 0 : std::stoi(strReply.substr(0, 3));
    result.strReply = strReply;
    result.strText = strText;
    result.bConnected = eCode != ERemoteCode::Lost;
    return result;
}

TEST(RemoteResult, OnlyOkIsTrue) {
    EXPECT_TRUE(static_cast<bool>(SRemoteResult{}));
    for (ERemoteCode eCode : {ERemoteCode::Refused, ERemoteCode::Lost, ERemoteCode::TimedOut,
                              ERemoteCode::Cancelled, ERemoteCode::LocalFile, ERemoteCode::Tls,
                              ERemoteCode::NotConnected, ERemoteCode::Invalid, ERemoteCode::Empty})
        EXPECT_FALSE(static_cast<bool>(SRemoteResult::Failure(eCode, "x"))) << static_cast<int>(eCode);
    EXPECT_TRUE(SRemoteResult::Failure(ERemoteCode::Empty, "").Listed())
        << "an empty folder listed completely";
    EXPECT_FALSE(SRemoteResult::Failure(ERemoteCode::Lost, "").Listed());
}

// Each way of telling a failure, for the outcomes whose texts differ between them.
TEST(RemoteResult, TextsOfAFailure) {
    const std::string strClosed = Tx(FtpTexts::ConnectionClosed);
    const std::string strSilent = Tx(FtpTexts::ReplyTimedOut);
    struct SCase {
        const char* pszName;
        SRemoteResult result;
        std::string strText;
        std::string strReplyOrText;
        std::string strAnswer;
    };
    const SCase arrCases[] = {
        {"a refusal is the server's reply", Make(ERemoteCode::Refused, "550 No such file", ""),
         "550 No such file", "550 No such file", "550 No such file"},
        {"a refused login names the reply, not the client's summary",
         Make(ERemoteCode::Refused, "530 Login incorrect", "Login error"), "530 Login incorrect",
         "530 Login incorrect", "530 Login incorrect"},
        {"the client's error goes before the reply to the abandoned transfer",
         Make(ERemoteCode::TimedOut, "426 Aborted", "The data connection timed out"),
         "The data connection timed out", "426 Aborted", "426 Aborted"},
        {"a reply the client cannot use is shown when it raised nothing",
         Make(ERemoteCode::Invalid, "213 what", ""), "213 what", "213 what", "213 what"},
        {"the client's error without a reply", Make(ERemoteCode::LocalFile, "", "Cannot open file a: gone"),
         "Cannot open file a: gone", "Cannot open file a: gone", strSilent},
        {"a lost connection without a word", Make(ERemoteCode::Lost, "", ""), strClosed, strClosed,
         strClosed},
        {"a silent server", Make(ERemoteCode::TimedOut, "", ""), strSilent, strSilent, strSilent},
    };
    for (const SCase& c : arrCases) {
        EXPECT_EQ(c.result.Text(), c.strText) << c.pszName;
        EXPECT_EQ(c.result.ReplyOrText(), c.strReplyOrText) << c.pszName;
        EXPECT_EQ(c.result.AnswerText(), c.strAnswer) << c.pszName;
    }
}

TEST(RemoteResult, NegativeRepliesAreFourAndFiveHundreds) {
    EXPECT_FALSE(Make(ERemoteCode::Invalid, "227 Entering", "").HasNegativeReply());
    EXPECT_TRUE(Make(ERemoteCode::Refused, "421 Bye", "").HasNegativeReply());
    EXPECT_TRUE(Make(ERemoteCode::Refused, "553 No", "").HasNegativeReply());
    EXPECT_FALSE(Make(ERemoteCode::Lost, "", "").HasNegativeReply());
}

} // namespace
