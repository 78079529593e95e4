#include "frame/PaneFrames.h"

#include "frame/TitleBar.h"
#include "frame/TraceBar.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"

#include <QFocusEvent>
#include <QListView>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

CPaneFrame::CPaneFrame(CFileView* pView, QWidget* pParent)
    : QWidget(pParent), m_pLayout(new QVBoxLayout(this)), m_pView(pView), m_pTitleBar(new CTitleBar(this)) {
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    m_pTitleBar->setObjectName(QStringLiteral("titleBar"));
    m_pView->setParent(this);
    m_pLayout->addWidget(m_pTitleBar);
    m_pLayout->addWidget(m_pView, 1);

    // The splitter cell around the frame gives the pane its edges: no sunken border inside it.
    m_pView->DetailsView()->setFrameShape(QFrame::NoFrame);
    m_pView->IconView()->setFrameShape(QFrame::NoFrame);

    // The frame takes the focus only to pass it on to the view's list.
    setFocusPolicy(Qt::ClickFocus);
    connect(m_pTitleBar, &CTitleBar::Pressed, this, [this] { FocusView(Qt::MouseFocusReason); });
    connect(m_pView, &CFileView::ActivationChanged, m_pTitleBar, &CTitleBar::SetActive);
}

CPaneFrame::~CPaneFrame() = default;

void CPaneFrame::ShowTitleBar(bool bShow) {
    m_pTitleBar->setVisible(bShow);
}

bool CPaneFrame::IsTitleBarVisible() const {
    return !m_pTitleBar->isHidden();
}

void CPaneFrame::FocusView(Qt::FocusReason eReason) {
    if (QWidget* pList = m_pView->ActiveView())
        pList->setFocus(eReason);
}

void CPaneFrame::focusInEvent(QFocusEvent* pEvent) {
    QWidget::focusInEvent(pEvent);
    FocusView(pEvent->reason());
}

CShellFrame::CShellFrame(CLocalOperations& operations, QWidget* pParent)
    : CPaneFrame(new CShellView(operations), pParent) {
    setObjectName(QStringLiteral("shellFrame"));
    TitleBar()->SetIcon(style()->standardIcon(QStyle::SP_DirIcon));
    CTitleBar* pTitle = TitleBar();
    connect(ShellView(), &CShellView::LocationChanged, pTitle, &CTitleBar::SetText);
}

CShellView* CShellFrame::ShellView() const {
    return static_cast<CShellView*>(View());
}

CFtpFrame::CFtpFrame(CTransferJobs& jobs, QWidget* pParent, SRemoteTimeouts timeouts, SFtpPaneContext context)
    : CPaneFrame(new CFtpView(jobs, nullptr, timeouts, context), pParent), m_pTraceBar(new CTraceBar(this)) {
    setObjectName(QStringLiteral("ftpFrame"));
    m_pLayout->addWidget(m_pTraceBar);
    TitleBar()->SetIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));

    CFtpView* pFtp = FtpView();
    CTitleBar* pTitle = TitleBar();
    // The title is the pane's own form of the location, "FTP://host/path".
    connect(pFtp, &CFtpView::LocationChanged, pTitle, [pTitle, pFtp] { pTitle->SetText(pFtp->TitleText()); });
    CTraceBar* pTrace = m_pTraceBar;
    connect(pFtp, &CFtpView::TraceLine, pTrace, [pTrace](const QString& strText, int nKind) {
        pTrace->AddLine(strText, CFtpView::TraceLineColor(nKind));
    });
}

CFtpView* CFtpFrame::FtpView() const {
    return static_cast<CFtpView*>(View());
}

bool CFtpFrame::IsTraceBarVisible() const {
    return !m_pTraceBar->isHidden();
}

void CFtpFrame::ShowTraceBar(bool bShow) {
    m_pTraceBar->setVisible(bShow);
}
