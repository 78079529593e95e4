// The window of the downloads an FTP pane makes to open or edit a file.
#include "dialogs/ProgressDlg.h"
#include "transfers/FetchProgress.h"

#include "../util/EventWait.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class FetchProgress : public ::testing::Test {
protected:
    bool WaitForWindow() {
        return WaitUntil([this] { return m_progress.Window() != nullptr; }, 5000);
    }

    QWidget m_owner;
    int m_nCancels = 0;
    CFetchProgress m_progress{&m_owner, [this] { ++m_nCancels; }};
};

} // namespace

// A quick download shows nothing; one still running after the delay gets a window that names it and
// its server, and shows its bytes.
TEST_F(FetchProgress, AWindowOnlyForADownloadThatTakesLong) {
    m_progress.Add(7, QStringLiteral("quick.txt"), QStringLiteral("ftp.example.org"));
    m_progress.Forget(7);
    m_progress.Ended(7);
    QTest::qWait(CFetchProgress::kDelayMs + 200);
    EXPECT_EQ(m_progress.Window(), nullptr) << "ended within the delay";

    QElapsedTimer elapsed;
    elapsed.start();
    m_progress.Add(8, QStringLiteral("slow.bin"), QStringLiteral("ftp.example.org"));
    QTest::qWait(CFetchProgress::kDelayMs / 2);
    EXPECT_EQ(m_progress.Window(), nullptr) << "not before the delay";
    ASSERT_TRUE(WaitForWindow());
    EXPECT_GE(elapsed.elapsed(), CFetchProgress::kDelayMs - 50);
    CProgressDlg* pWindow = m_progress.Window();
    EXPECT_TRUE(pWindow->isVisible());
    EXPECT_EQ(pWindow->windowTitle(), QStringLiteral("slow.bin"));
    EXPECT_EQ(pWindow->Line1(), QStringLiteral("slow.bin"));
    EXPECT_EQ(pWindow->Line2(), QStringLiteral("正在讀取 ftp.example.org..."));
    m_progress.OnProgress(8, 250, 1000);
    EXPECT_EQ(pWindow->ProgressValue(), 25);
    m_progress.OnProgress(9, 900, 1000); // another request's figures are not this one's
    EXPECT_EQ(pWindow->ProgressValue(), 25);

    QTest::mouseClick(pWindow->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(m_nCancels, 1) << "Cancel ends the running request";
    m_progress.Forget(8);
    m_progress.Ended(8);
    EXPECT_EQ(m_progress.Window(), nullptr);
}

// Two downloads queued: the first one's window, and when it ends, the second one's after the delay.
TEST_F(FetchProgress, TheNextDownloadGetsItsWindowWhenTheShownOneEnds) {
    m_progress.Add(1, QStringLiteral("first.txt"), QStringLiteral("host"));
    m_progress.Add(2, QStringLiteral("second.txt"), QStringLiteral("host"));
    ASSERT_TRUE(WaitForWindow());
    EXPECT_EQ(m_progress.Window()->Line1(), QStringLiteral("first.txt"));
    m_progress.Forget(1);
    m_progress.Ended(1);
    EXPECT_EQ(m_progress.Window(), nullptr);
    ASSERT_TRUE(WaitForWindow());
    EXPECT_EQ(m_progress.Window()->Line1(), QStringLiteral("second.txt"));
    m_progress.Forget(2);
    m_progress.Ended(2);
    EXPECT_EQ(m_progress.Window(), nullptr);
    QTest::qWait(CFetchProgress::kDelayMs + 200);
    EXPECT_EQ(m_progress.Window(), nullptr) << "nothing left to show";
}
