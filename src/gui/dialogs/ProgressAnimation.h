#pragma once

#include <QTimer>
#include <QWidget>

// Which way the picture runs: a download carries a document from the server to a folder, the other
// jobs (uploads, server-to-server copies, local file operations) from a folder to the server.
enum class EProgressAnimation { Download, Upload };

// The moving picture at the top of the progress dialog: a document travelling in an arc between a
// folder and a cloud. It runs only while it is shown, so a hidden or minimized dialog costs no timer.
class CProgressAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameCount = 24;
    static constexpr int kFrameIntervalMs = 60;

    explicit CProgressAnimation(EProgressAnimation eKind, QWidget* pParent = nullptr);

    EProgressAnimation Kind() const { return m_eKind; }
    bool IsRunning() const { return m_timer.isActive(); }
    int Frame() const { return m_nFrame; }
    // Shows frame nFrame (modulo the frame count) without waiting for the timer.
    void SetFrame(int nFrame);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void hideEvent(QHideEvent* pEvent) override;

private:
    void OnTimer();

    EProgressAnimation m_eKind;
    QTimer m_timer;
    int m_nFrame = 0;
};
