#include "dialogs/ProgressDlg.h"

#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"
#include "util/Format.h"
#include "util/Utf8.h"

#include <QApplication>
#include <QDialogButtonBox>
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

QLabel* MakeLine(QLabel* pLabel, const char* pszName) {
    pLabel->setObjectName(QLatin1String(pszName));
    // File names may hold "&" or "<"; they are shown as they are, and a long path is elided rather
    // than widening the window.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(false);
    pLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return pLabel;
}

} // namespace

CElidedLine::CElidedLine(QWidget* pParent) : QLabel(pParent) {}

void CElidedLine::SetText(const QString& strText) {
    m_strText = strText;
    setToolTip(strText);
    Elide();
}

void CElidedLine::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    Elide();
}

void CElidedLine::Elide() {
    const int nWidth = contentsRect().width() - 2 * margin() - 2 * indent();
    setText(fontMetrics().elidedText(m_strText, Qt::ElideMiddle, qMax(0, nWidth)));
}

CProgressDlg::CProgressDlg(EProgressAnimation eAnimation, bool bShow, QWidget* pParent)
    : QDialog(pParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_pAnimation(new CProgressAnimation(eAnimation, this)), m_pLine1(new CElidedLine(this)),
      m_pLine2(new CElidedLine(this)), m_pBytes(new QLabel(this)), m_pProgress(new QProgressBar(this)),
      m_pButtons(new QDialogButtonBox(this)),
      // Not Qt's own Cancel: Alt+C has always reached it, from any of the job's windows.
      m_pCancel(m_pButtons->addButton(tr("取消(&C)"), QDialogButtonBox::RejectRole)), m_bShow(bShow) {
    setModal(false);
    setWindowIcon(QApplication::windowIcon());
    m_pAnimation->setObjectName(QStringLiteral("animation"));
    MakeLine(m_pLine1, "line1");
    MakeLine(m_pLine2, "line2");
    MakeLine(m_pBytes, "bytes");
    m_pBytes->hide();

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
    pBottom->addWidget(m_pButtons);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pAnimation, 0, Qt::AlignHCenter);
    pLayout->addSpacing(6);
    pLayout->addWidget(m_pLine1);
    pLayout->addWidget(m_pLine2);
    pLayout->addWidget(m_pBytes);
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
    m_pLine1->SetText(strText);
}

void CProgressDlg::SetLine2(const QString& strText) {
    m_pLine2->SetText(strText);
}

void CProgressDlg::SetProgress(int nPercent) {
    if (m_nUpper == 0 || m_nUpper == m_nLower)
        return;
    const int nPos = (nPercent - m_nLower) * 100 / (m_nUpper - m_nLower);
    // A negative position stays at the lower end, where the bar control of old clamped it.
    m_pProgress->setValue(nPos == 100 ? 100 : qMax(nPos % 100, m_nLower));
}

void CProgressDlg::SetBytes(std::uint64_t nDone, std::uint64_t nTotal,
                            std::chrono::steady_clock::time_point now) {
    if (nTotal == 0) {
        m_pBytes->hide();
        return;
    }
    // Measured from the first figures on: a job may spend a while logging in before it sends a byte.
    if (!m_speed.IsStarted())
        m_speed.Start(now, nDone);
    else
        m_speed.Measure(nDone, now);
    QString strText = tr("已完成 %1 / %2").arg(Utf8(FormatSizeKB(nDone)), Utf8(FormatSizeKB(nTotal)));
    if (m_speed.dSpeed > 0)
        strText =
            tr("%1，%2/秒").arg(strText, Utf8(FormatSizeKB(static_cast<std::uint64_t>(m_speed.dSpeed))));
    m_pBytes->setText(strText);
    m_pBytes->show();
}

int CProgressDlg::ProgressValue() const {
    return m_pProgress->value();
}

QString CProgressDlg::Line1() const {
    return m_pLine1->Text();
}

QString CProgressDlg::Line2() const {
    return m_pLine2->Text();
}

QString CProgressDlg::BytesLine() const {
    return m_pBytes->isHidden() ? QString() : m_pBytes->text();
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

bool ProgressDialogsShown(ISettingsStore* pStore) {
    return pStore == nullptr || !ReadSettingFlag(*pStore, SettingKeys::HideProgressDlg);
}
