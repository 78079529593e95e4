#include "ftp/FtpResult.h"

#include "ftp/FtpTexts.h"

namespace {

std::string SilenceText(bool bConnected) {
    return Tx(bConnected ? FtpTexts::ReplyTimedOut : FtpTexts::ConnectionClosed);
}

} // namespace

std::string SFtpResult::Text() const {
    if (eCode == EFtpCode::Refused && !strReply.empty())
        return strReply;
    if (!strText.empty())
        return strText;
    if (!strReply.empty())
        return strReply;
    return SilenceText(bConnected);
}

std::string SFtpResult::ReplyOrText() const {
    return strReply.empty() ? Text() : strReply;
}

std::string SFtpResult::AnswerText() const {
    return strReply.empty() ? SilenceText(bConnected) : strReply;
}

SFtpResult SFtpResult::Failure(EFtpCode eCode, std::string strText) {
    SFtpResult result;
    result.eCode = eCode;
    result.strText = std::move(strText);
    return result;
}
