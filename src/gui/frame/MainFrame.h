#pragma once

#include <QMainWindow>

class CFileView;
class CShellView;
class QLabel;

// The main window: the two panes side by side and the status bar.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* pParent = nullptr);

    // The status bar's text when nothing else is shown there.
    QString IdlePrompt() const;

    CShellView* LeftPane() const { return m_pLeft; }
    CShellView* RightPane() const { return m_pRight; }
    // The pane that had the focus last; the cross-pane commands act from it on the other one.
    CFileView* ActivePane() const { return m_pActive; }
    CFileView* OtherPane(const CFileView* pPane) const;

    // F5, F6, F8 and Ctrl+R of the active pane.
    void OnCopy();
    void OnMove();
    void OnDelete();
    void OnRefresh();

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    QWidget* MakeSide(CShellView* pPane, const char* pszLocationName);
    void ApplySettings();
    void StoreSettings() const;
    void SetActivePane(CFileView* pPane);

    CShellView* m_pLeft = nullptr;
    CShellView* m_pRight = nullptr;
    CFileView* m_pActive = nullptr;
    QLabel* m_pIdlePrompt = nullptr;
};
