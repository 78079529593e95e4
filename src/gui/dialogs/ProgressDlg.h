#pragma once

#include "dialogs/ProgressAnimation.h"
#include "util/SpeedMeter.h"

#include <QDialog>
#include <QLabel>
#include <QString>

#include <chrono>
#include <cstdint>

class ISettingsStore;

class QDialogButtonBox;
class QProgressBar;
class QPushButton;

// A one-line label that shows as much of its text as fits, the middle left out ("/home/…/file.bin"),
// so that both the start of a path and the file name stay readable. Text() is the whole text.
class CElidedLine : public QLabel {
    Q_OBJECT
public:
    explicit CElidedLine(QWidget* pParent = nullptr);
    void SetText(const QString& strText);
    const QString& Text() const { return m_strText; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void Elide();
    QString m_strText;
};

// The modeless progress window of a transfer job. It lives on the window thread; whoever runs the job
// feeds it the caption, the two lines and the percentage and listens to CancelRequested. Cancel only
// asks: the window stays until its owner deletes it, because the job decides when it has ended.
//
// It is a top-level window of its own (a taskbar entry of its own, the application icon); the parent
// only owns it. With bShow false ("HideProgressDlg") it never appears, yet Escape and the Cancel
// logic behave as before, so a job does not need to know whether its window is seen.
class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    CProgressDlg(EProgressAnimation eAnimation, bool bShow, QWidget* pParent = nullptr);
    ~CProgressDlg() override;

    void SetCaption(const QString& strCaption);
    void SetLine1(const QString& strText);
    void SetLine2(const QString& strText);
    // nPercent over m_nLower..m_nUpper; exactly 100 fills the bar, anything above wraps around modulo 100
    // (the jobs report totals past 100 when a file grew while it was sent).
    void SetProgress(int nPercent);
    // The bytes done of all, shown with the speed measured since the first figures (smoothed over
    // the updates). nTotal 0 hides the line. `now` is the time of the figures (tests give their own).
    void SetBytes(std::uint64_t nDone, std::uint64_t nTotal,
                  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    int ProgressValue() const;
    QString Line1() const;
    QString Line2() const;
    QString BytesLine() const;
    bool IsAnimationRunning() const;
    EProgressAnimation Animation() const;
    bool IsShown() const { return m_bShow; }
    bool IsCancelRequested() const { return m_bCancelRequested; }

    // Whether the user last minimized (true) or restored (false) a progress window; a new one starts
    // minimized while it is true. Window thread only.
    static bool s_bMinimized;

    void setVisible(bool bVisible) override;

public slots:
    // Enter: nothing.
    void accept() override;
    // Escape, the close box and Cancel: ask once, stay open.
    void reject() override;

signals:
    void CancelRequested();

protected:
    void changeEvent(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void OnCancel();

    CProgressAnimation* m_pAnimation;
    CElidedLine* m_pLine1;
    CElidedLine* m_pLine2;
    QLabel* m_pBytes;
    QProgressBar* m_pProgress;
    QDialogButtonBox* m_pButtons;
    QPushButton* m_pCancel;
    bool m_bShow;
    bool m_bCancelRequested = false;
    bool m_bShownBefore = false;
    QString m_strCaption;
    int m_nLower = 0;
    int m_nUpper = 100;
    SSpeedMeter m_speed;
};

// Whether progress windows are shown: the "HideProgressDlg" setting of pStore; shown without a store
// (tests).
bool ProgressDialogsShown(ISettingsStore* pStore);
