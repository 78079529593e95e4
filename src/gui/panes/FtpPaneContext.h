#pragma once

class CBivaneSettings;
class CTrustedCertificates;

// What an FTP pane takes from the running program: the keep-alive and slow-reply settings it starts
// with, and the certificates the user trusts, which every connection it makes (its own and its
// jobs') checks. Handed in by whoever makes the pane; one made without them (tests) keeps its
// defaults and trusts only the system's authorities.
struct SFtpPaneContext {
    const CBivaneSettings* pSettings = nullptr;
    CTrustedCertificates* pTrusted = nullptr;
};
