#include "remote/RemoteResult.h"

#include "remote/RemoteTexts.h"

namespace {

std::string SilenceText(bool bConnected) {
    return Tx(bConnected ? RemoteTexts::ReplyTimedOut : RemoteTexts::ConnectionClosed);
}

} // namespace

std::string SRemoteResult::Text() const {
    if (eCode == ERemoteCode::Refused && !strReply.empty())
        return strReply;
    if (!strText.empty())
        return strText;
    if (!strReply.empty())
        return strReply;
    return SilenceText(bConnected);
}

std::string SRemoteResult::ReplyOrText() const {
    return strReply.empty() ? Text() : strReply;
}

std::string SRemoteResult::AnswerText() const {
    return strReply.empty() ? SilenceText(bConnected) : strReply;
}

SRemoteResult SRemoteResult::Failure(ERemoteCode eCode, std::string strText) {
    SRemoteResult result;
    result.eCode = eCode;
    result.strText = std::move(strText);
    return result;
}
