#pragma once

#include "ftp/FtpSecurity.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Asks what to do with a server certificate that could not be verified: shows what is wrong with it,
// its subject, issuer, validity and SHA-256 fingerprint, and offers to trust it once, to trust it
// always, or to reject it. Reject is the default button, and Escape and the close box reject too. A
// certificate that differs from the one trusted before for that server is a loud warning with both
// fingerprints.
class CCertificateDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCertificateDlg(const SCertificateCheck& check, QWidget* pParent = nullptr);
    ~CCertificateDlg() override;

    // The answer after exec(); Reject unless a trust button was pressed.
    ECertificateDecision Decision() const { return m_eDecision; }

    // The text of one problem, as the dialog shows it.
    static QString ProblemText(ECertificateProblem eProblem);

private:
    ECertificateDecision m_eDecision = ECertificateDecision::Reject;
};
