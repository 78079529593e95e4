#include "dialogs/CertificateDlg.h"

#include "util/Utf8.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kIconSize = 32;

QLabel* MakeValue(const char* pszName, const QString& strText, QWidget* pParent) {
    auto* pLabel = new QLabel(strText, pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(true);
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return pLabel;
}

// In the user's regional format, as every date of the window.
QString Time(std::int64_t nSeconds) {
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(nSeconds).toLocalTime(),
                                      QLocale::ShortFormat);
}

} // namespace

QString CCertificateDlg::ProblemText(ECertificateProblem eProblem) {
    switch (eProblem) {
    case ECertificateProblem::Untrusted:
        return tr("憑證不是由受信任的憑證機構簽發（例如自我簽署的憑證）。");
    case ECertificateProblem::HostMismatch:
        return tr("憑證不是發給這個伺服器名稱的。");
    case ECertificateProblem::NotValidNow:
        return tr("憑證不在有效期間內。");
    case ECertificateProblem::Changed:
        return tr("警告：這個伺服器的憑證與您先前信任的不同！可能有人假冒這個伺服器，"
                  "也可能是伺服器換了憑證。除非您確知原因，否則請拒絕。");
    }
    return {};
}

CCertificateDlg::CCertificateDlg(const SCertificateCheck& check, QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(tr("伺服器憑證"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const bool bChanged = std::find(check.problems.begin(), check.problems.end(),
                                    ECertificateProblem::Changed) != check.problems.end();

    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("icon"));
    pIcon->setPixmap(
        style()
            ->standardIcon(bChanged ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning)
            .pixmap(kIconSize));
    pIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    const QString strServer = Utf8(check.strHost) + QLatin1Char(':') + QString::number(check.nPort);
    auto* pHeadline = MakeValue("headline", tr("無法確認伺服器 %1 的身分。").arg(strServer), this);
    QFont bold = pHeadline->font();
    bold.setBold(true);
    pHeadline->setFont(bold);

    QStringList arrProblems;
    for (ECertificateProblem eProblem : check.problems)
        arrProblems << QStringLiteral("• ") + ProblemText(eProblem);
    auto* pProblems = MakeValue("problems", arrProblems.join(QLatin1Char('\n')), this);
    if (bChanged) {
        pProblems->setFont(bold);
        pProblems->setStyleSheet(QStringLiteral("color: #c00000;"));
    }

    const SCertificateInfo& cert = check.certificate;
    auto* pForm = new QFormLayout;
    pForm->addRow(tr("主體："), MakeValue("subject", Utf8(cert.strSubject), this));
    pForm->addRow(tr("簽發者："), MakeValue("issuer", Utf8(cert.strIssuer), this));
    pForm->addRow(
        tr("有效期間："),
        MakeValue("validity", tr("%1 至 %2").arg(Time(cert.nNotBefore), Time(cert.nNotAfter)), this));
    pForm->addRow(tr("SHA-256 指紋："), MakeValue("fingerprint", Utf8(cert.strSha256), this));
    if (bChanged)
        pForm->addRow(tr("先前信任的指紋："),
                      MakeValue("trustedFingerprint", Utf8(check.strTrustedSha256), this));

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pTrustOnce = pButtons->addButton(tr("信任這一次(&O)"), QDialogButtonBox::AcceptRole);
    QPushButton* pTrustAlways = pButtons->addButton(tr("永遠信任(&A)"), QDialogButtonBox::AcceptRole);
    QPushButton* pReject = pButtons->addButton(tr("拒絕(&R)"), QDialogButtonBox::RejectRole);
    pTrustOnce->setObjectName(QStringLiteral("trustOnce"));
    pTrustAlways->setObjectName(QStringLiteral("trustAlways"));
    pReject->setObjectName(QStringLiteral("reject"));
    for (QPushButton* pButton : {pTrustOnce, pTrustAlways})
        pButton->setAutoDefault(false);
    pReject->setDefault(true);
    connect(pTrustOnce, &QPushButton::clicked, this, [this] {
        m_eDecision = ECertificateDecision::TrustOnce;
        accept();
    });
    connect(pTrustAlways, &QPushButton::clicked, this, [this] {
        m_eDecision = ECertificateDecision::TrustAlways;
        accept();
    });
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pText = new QVBoxLayout;
    pText->addWidget(pHeadline);
    pText->addWidget(pProblems);
    pText->addLayout(pForm);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon);
    pTop->addLayout(pText, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(pButtons);
    pReject->setFocus();
    // Wide enough for a fingerprint and the validity on one line each.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 72);
}

CCertificateDlg::~CCertificateDlg() = default;
