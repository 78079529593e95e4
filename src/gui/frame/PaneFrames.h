#pragma once

#include "ftp/FtpConnectionEx.h"
#include "panes/FtpPaneContext.h"

#include <QWidget>

class CFileView;
class CFtpView;
class CLocalOperations;
class CShellView;
class CTitleBar;
class CTraceBar;
class CTransferJobs;
class QVBoxLayout;

// A pane frame: fills one splitter cell of the main window and holds one file view with its
// title bar above it. The frame creates its view and wires it to its bars: the view's location is the
// title, its activation the title's active look. Giving the frame the focus, or pressing its title
// bar, puts the keyboard focus into the view's list. The view has no frame border of its own inside.
class CPaneFrame : public QWidget {
    Q_OBJECT
public:
    ~CPaneFrame() override;

    CFileView* View() const { return m_pView; }
    CTitleBar* TitleBar() const { return m_pTitleBar; }
    void ShowTitleBar(bool bShow);
    bool IsTitleBarVisible() const;
    // The keyboard focus to the list of the view's current style.
    void FocusView(Qt::FocusReason eReason = Qt::OtherFocusReason);

protected:
    // Takes over pView, which the derived frame created.
    CPaneFrame(CFileView* pView, QWidget* pParent);
    void focusInEvent(QFocusEvent* pEvent) override;

    QVBoxLayout* m_pLayout;

private:
    CFileView* m_pView;
    CTitleBar* m_pTitleBar;
};

// The frame of a local pane: a CShellView under the title bar, which shows the folder.
class CShellFrame : public CPaneFrame {
    Q_OBJECT
public:
    explicit CShellFrame(CLocalOperations& operations, QWidget* pParent = nullptr);

    CShellView* ShellView() const;
};

// The frame of an FTP pane: a CFtpView under the title bar ("FTP://host/path") and the trace bar below
// it, which shows the view's trace lines in their colours. The trace bar starts visible.
class CFtpFrame : public CPaneFrame {
    Q_OBJECT
public:
    explicit CFtpFrame(CTransferJobs& jobs, QWidget* pParent = nullptr, SRemoteTimeouts timeouts = {},
                       SFtpPaneContext context = {});

    CFtpView* FtpView() const;
    CTraceBar* TraceBar() const { return m_pTraceBar; }
    bool IsTraceBarVisible() const;
    void ShowTraceBar(bool bShow);
    void ToggleTraceBar() { ShowTraceBar(!IsTraceBarVisible()); }

private:
    CTraceBar* m_pTraceBar;
};
