#include "dialogs/ProgressDlg.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

bool CProgressDlg::s_bMinimized = false;

namespace {

QLabel* MakeLine(const char* pszName, QWidget* pParent) {
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QLatin1String(pszName));
    // File names may hold "&" or "<"; they are shown as they are, and a long path is clipped rather
    // than widening the window.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(false);
    pLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return pLabel;
}

} // namespace

CProgressDlg::CProgressDlg(EProgressAnimation eAnimation, bool bShow, QWidget* pParent)
    : QDialog(pParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_pAnimation(new CProgressAnimation(eAnimation, this)), m_pLine1(MakeLine("line1", this)),
      m_pLine2(MakeLine("line2", this)), m_pProgress(new QProgressBar(this)),
      m_pCancel(new QPushButton(tr("取消(&C)"), this)), m_bShow(bShow) {
    setModal(false);
    setWindowIcon(QApplication::windowIcon());
    m_pAnimation->setObjectName(QStringLiteral("animation"));

    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setRange(m_nLower, m_nUpper);
    m_pProgress->setValue(m_nLower);
    m_pProgress->setTextVisible(false);

    m_pCancel->setObjectName(QStringLiteral("cancel"));
    // Enter must never reach the button: it would cancel the job.
    m_pCancel->setAutoDefault(false);
    m_pCancel->setDefault(false);
    connect(m_pCancel, &QPushButton::clicked, this, &CProgressDlg::OnCancel);

    auto* pBottom = new QHBoxLayout;
    pBottom->addWidget(m_pProgress, 1);
    pBottom->addWidget(m_pCancel);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pAnimation, 0, Qt::AlignHCenter);
    pLayout->addSpacing(6);
    pLayout->addWidget(m_pLine1);
    pLayout->addWidget(m_pLine2);
    pLayout->addSpacing(4);
    pLayout->addLayout(pBottom);
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::SetCaption(const QString& strCaption) {
    m_strCaption = strCaption;
    setWindowTitle(m_strCaption);
}

void CProgressDlg::SetLine1(const QString& strText) {
    m_pLine1->setText(strText);
}

void CProgressDlg::SetLine2(const QString& strText) {
    m_pLine2->setText(strText);
}

void CProgressDlg::SetProgress(int nPercent) {
    if (m_nUpper == 0 || m_nUpper == m_nLower)
        return;
    const int nPos = (nPercent - m_nLower) * 100 / (m_nUpper - m_nLower);
    // A negative position stays at the lower end, where the bar control of old clamped it.
    m_pProgress->setValue(nPos == 100 ? 100 : qMax(nPos % 100, m_nLower));
}

int CProgressDlg::ProgressValue() const {
    return m_pProgress->value();
}

QString CProgressDlg::Line1() const {
    return m_pLine1->text();
}

QString CProgressDlg::Line2() const {
    return m_pLine2->text();
}

bool CProgressDlg::IsAnimationRunning() const {
    return m_pAnimation->IsRunning();
}

EProgressAnimation CProgressDlg::Animation() const {
    return m_pAnimation->Kind();
}

void CProgressDlg::setVisible(bool bVisible) {
    if (bVisible && !m_bShow)
        return;
    if (bVisible && !m_bShownBefore) {
        m_bShownBefore = true;
        if (s_bMinimized)
            setWindowState(windowState() | Qt::WindowMinimized);
    }
    QDialog::setVisible(bVisible);
}

void CProgressDlg::accept() {}

void CProgressDlg::reject() {
    OnCancel();
}

void CProgressDlg::OnCancel() {
    if (m_bCancelRequested)
        return;
    m_bCancelRequested = true;
    emit CancelRequested();
}

void CProgressDlg::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        pEvent->accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

void CProgressDlg::showEvent(QShowEvent* pEvent) {
    // A window with a parent is made transient for it, and window managers keep transient windows off
    // the taskbar; the progress window wants an entry of its own, as a long job may sit there for
    // hours. The platform window exists by now and is mapped only after this event.
    if (QWindow* pWindow = windowHandle())
        pWindow->setTransientParent(nullptr);
    QDialog::showEvent(pEvent);
}

void CProgressDlg::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::WindowStateChange && m_bShow) {
        const auto* pStateEvent = static_cast<QWindowStateChangeEvent*>(pEvent);
        const bool bWasMinimized = pStateEvent->oldState() & Qt::WindowMinimized;
        const bool bMinimized = windowState() & Qt::WindowMinimized;
        if (bMinimized && !bWasMinimized)
            s_bMinimized = true;
        else if (!bMinimized && bWasMinimized)
            s_bMinimized = false;
    }
    QDialog::changeEvent(pEvent);
}
