#include "ftp/FtpResult.h"

#include "ftp/FtpTexts.h"

namespace {

std::string SilenceText(EFtpCode eCode) {
    return Tx(eCode == EFtpCode::Lost ? FtpTexts::ConnectionClosed : FtpTexts::ReplyTimedOut);
}

} // namespace

std::string SFtpResult::Text() const {
    if (eCode == EFtpCode::Refused && !strReply.empty())
        return strReply;
    if (!strText.empty())
        return strText;
    if (!strReply.empty())
        return strReply;
    return SilenceText(eCode);
}

std::string SFtpResult::ReplyOrText() const {
    return strReply.empty() ? Text() : strReply;
}

std::string SFtpResult::AnswerText() const {
    return strReply.empty() ? SilenceText(eCode) : strReply;
}

SFtpResult SFtpResult::Failure(EFtpCode eCode, std::string strText) {
    SFtpResult result;
    result.eCode = eCode;
    result.strText = std::move(strText);
    return result;
}
