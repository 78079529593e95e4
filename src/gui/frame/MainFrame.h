#pragma once

#include <QMainWindow>

class QLabel;

// The main window: the two panes side by side and the status bar.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* pParent = nullptr);

    // The status bar's text when nothing else is shown there.
    QString IdlePrompt() const;

private:
    QLabel* m_pIdlePrompt = nullptr;
};
