#include "dialogs/ProgressDlg.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

std::string Str(const QString& str) {
    return str.toStdString();
}

// Every test starts as a fresh program would, and leaves the shared flag as it found it.
class CProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override { CProgressDlg::s_bMinimized = false; }
    void TearDown() override { CProgressDlg::s_bMinimized = false; }
};

TEST_F(CProgressDlgTest, SetProgressFillsAtHundredAndWrapsAboveIt) {
    struct SCase {
        int nPercent;
        int nExpected;
    };
    const SCase arrCases[] = {
        {0, 0},    {1, 1},    {50, 50}, {99, 99},  {100, 100}, {101, 1},
        {130, 30}, {199, 99}, {200, 0}, {250, 50}, {-5, 0},
    };
    CProgressDlg dlg(EProgressAnimation::Download, true);
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.nPercent);
        // Start from a value no row expects, so that a call that changes nothing is caught.
        dlg.SetProgress(77);
        dlg.SetProgress(c.nPercent);
        EXPECT_EQ(dlg.ProgressValue(), c.nExpected);
    }
}

TEST_F(CProgressDlgTest, CaptionAndLinesAreShownAsGiven) {
    CProgressDlg dlg(EProgressAnimation::Upload, true);
    dlg.SetCaption(QStringLiteral("上傳 a&b"));
    // A file name with markup and an ampersand must reach the user unchanged.
    dlg.SetLine1(QStringLiteral("<b>R&D</b>.txt"));
    dlg.SetLine2(QStringLiteral("從 /tmp/&x"));
    EXPECT_EQ(Str(dlg.windowTitle()), "上傳 a&b");
    EXPECT_EQ(Str(dlg.Line1()), "<b>R&D</b>.txt");
    EXPECT_EQ(Str(dlg.Line2()), "從 /tmp/&x");
    for (const char* pszName : {"line1", "line2"}) {
        SCOPED_TRACE(pszName);
        auto* pLabel = dlg.findChild<QLabel*>(QLatin1String(pszName));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(pLabel->buddy(), nullptr);
    }
}

TEST_F(CProgressDlgTest, LongLinesAreElidedInTheMiddleKeepingBothEnds) {
    CProgressDlg dlg(EProgressAnimation::Download, true);
    const QString strLong =
        QStringLiteral("從 '127.0.0.1' 到 '/tmp/volmar-bivane-shots.9WT8lq/run-en/local/") +
        QString(QLatin1Char('x')).repeated(200) + QStringLiteral("/sample-6MiB.bin'");
    const QString strShort = QStringLiteral("a.txt");
    dlg.SetLine1(strShort);
    dlg.SetLine2(strLong);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* pLine1 = dlg.findChild<QLabel*>(QStringLiteral("line1"));
    auto* pLine2 = dlg.findChild<QLabel*>(QStringLiteral("line2"));
    ASSERT_NE(pLine1, nullptr);
    ASSERT_NE(pLine2, nullptr);
    EXPECT_EQ(Str(pLine1->text()), "a.txt");
    // The window does not grow for a long path: it shows its start and the file name.
    EXPECT_LT(dlg.width(), 700);
    const QString strShown = pLine2->text();
    EXPECT_TRUE(strShown.startsWith(QStringLiteral("從 '127.0.0.1' 到 '/tmp/"))) << Str(strShown);
    EXPECT_TRUE(strShown.endsWith(QStringLiteral("/sample-6MiB.bin'"))) << Str(strShown);
    EXPECT_TRUE(strShown.contains(QChar(0x2026))) << Str(strShown);
    EXPECT_LE(pLine2->fontMetrics().horizontalAdvance(strShown), pLine2->contentsRect().width());
    // The whole text stays the line's own, and a new one replaces what is drawn.
    EXPECT_EQ(dlg.Line2(), strLong);
    EXPECT_EQ(pLine2->toolTip(), strLong);
    dlg.SetLine2(strShort);
    EXPECT_EQ(Str(pLine2->text()), "a.txt");
}

TEST_F(CProgressDlgTest, BytesLineShowsTheBytesDoneAndTheSpeed) {
    CProgressDlg dlg(EProgressAnimation::Download, true);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(Str(dlg.BytesLine()), "");
    const auto start = std::chrono::steady_clock::now();
    using std::chrono::milliseconds;
    const std::uint64_t nMiB = 1024 * 1024;
    struct SCase {
        milliseconds after;
        std::uint64_t nDone;
        std::uint64_t nTotal;
        const char* pszExpected;
    };
    // The first figures come before any speed can be measured; then 1 MiB in a second; a reading too
    // soon after it changes the bytes but keeps the speed; a job with no size known hides the line.
    const SCase arrCases[] = {
        {milliseconds(0), 2048, 6 * nMiB, "已完成 2 KB / 6,144 KB"},
        {milliseconds(1000), nMiB + 2048, 6 * nMiB, "已完成 1,026 KB / 6,144 KB，1,024 KB/秒"},
        {milliseconds(1050), nMiB + 4096, 6 * nMiB, "已完成 1,028 KB / 6,144 KB，1,024 KB/秒"},
        {milliseconds(1100), 0, 0, ""},
    };
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszExpected);
        dlg.SetBytes(c.nDone, c.nTotal, start + c.after);
        EXPECT_EQ(Str(dlg.BytesLine()), c.pszExpected);
    }
}

TEST_F(CProgressDlgTest, CancelEscapeAndCloseBoxAskOnceAndTheDialogStaysOpen) {
    using Action_t = std::function<void(CProgressDlg&)>;
    const Action_t fnClick = [](CProgressDlg& dlg) {
        auto* pCancel = dlg.findChild<QPushButton*>(QStringLiteral("cancel"));
        ASSERT_NE(pCancel, nullptr);
        QTest::mouseClick(pCancel, Qt::LeftButton);
    };
    const Action_t fnEscape = [](CProgressDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); };
    // A mnemonic presses the button visibly and clicks it a moment later.
    const Action_t fnAltC = [](CProgressDlg& dlg) {
        QTest::keyClick(&dlg, Qt::Key_C, Qt::AltModifier);
        (void)QTest::qWaitFor([&dlg] { return dlg.IsCancelRequested(); }, 1000);
    };
    const Action_t fnClose = [](CProgressDlg& dlg) { dlg.close(); };
    struct SCase {
        const char* pszName;
        Action_t fnFirst;
    };
    const SCase arrCases[] = {
        {"cancel button", fnClick}, {"escape", fnEscape}, {"alt+c", fnAltC}, {"close box", fnClose}};
    for (const SCase& c : arrCases) {
        SCOPED_TRACE(c.pszName);
        CProgressDlg dlg(EProgressAnimation::Download, true);
        QSignalSpy spy(&dlg, &CProgressDlg::CancelRequested);
        dlg.show();
        dlg.activateWindow();
        // The mnemonic is a shortcut of the active window only.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        c.fnFirst(dlg);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(dlg.IsCancelRequested());
        EXPECT_TRUE(dlg.isVisible());
        // Every way again: the job has been asked already.
        for (const Action_t& fnAgain : {fnClick, fnEscape, fnAltC, fnClose})
            fnAgain(dlg);
        QTest::qWait(300); // a late click of the mnemonic would count too
        EXPECT_EQ(spy.count(), 1);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.IsAnimationRunning());
    }
}

TEST_F(CProgressDlgTest, EnterDoesNothingWhereverTheFocusIs) {
    CProgressDlg dlg(EProgressAnimation::Download, true);
    QSignalSpy spy(&dlg, &CProgressDlg::CancelRequested);
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* pCancel = dlg.findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_NE(pCancel, nullptr);
    pCancel->setFocus();
    for (QWidget* pTarget : {static_cast<QWidget*>(pCancel), static_cast<QWidget*>(&dlg)}) {
        QTest::keyClick(pTarget, Qt::Key_Return);
        QTest::keyClick(pTarget, Qt::Key_Enter, Qt::KeypadModifier);
    }
    dlg.accept();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(CProgressDlgTest, HiddenDialogNeverAppearsButStillCancels) {
    CProgressDlg dlg(EProgressAnimation::Upload, false);
    QSignalSpy spy(&dlg, &CProgressDlg::CancelRequested);
    dlg.show();
    dlg.showNormal();
    dlg.setVisible(true);
    dlg.raise();
    QApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsAnimationRunning());
    EXPECT_FALSE(dlg.windowHandle() != nullptr && dlg.windowHandle()->isVisible());

    // The job's own cancel path goes on working; a hidden window also never touches the shared flag.
    dlg.reject();
    EXPECT_EQ(spy.count(), 1);
    dlg.showMinimized();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(CProgressDlg::s_bMinimized);
}

TEST_F(CProgressDlgTest, MinimizedStateCarriesToTheNextDialog) {
    auto ShowNew = [] {
        auto pDlg = std::make_unique<CProgressDlg>(EProgressAnimation::Download, true);
        pDlg->show();
        return pDlg;
    };
    auto pFirst = ShowNew();
    EXPECT_FALSE(pFirst->windowState() & Qt::WindowMinimized);
    pFirst->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(CProgressDlg::s_bMinimized);
    pFirst.reset(); // closing a minimized window does not forget the choice
    EXPECT_TRUE(CProgressDlg::s_bMinimized);

    auto pSecond = ShowNew();
    EXPECT_TRUE(pSecond->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(pSecond->isVisible());
    EXPECT_TRUE(CProgressDlg::s_bMinimized);
    pSecond->setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(CProgressDlg::s_bMinimized);

    auto pThird = ShowNew();
    EXPECT_FALSE(pThird->windowState() & Qt::WindowMinimized);
    // Another window minimized while this one is open; this one being maximized is no restore.
    pSecond->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(CProgressDlg::s_bMinimized);
    pThird->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(CProgressDlg::s_bMinimized);
}

TEST_F(CProgressDlgTest, IsATopLevelWindowOfItsOwnOwnedByItsParent) {
    QIcon icon;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    icon.addPixmap(pixmap);
    const QIcon oldIcon = QApplication::windowIcon();
    QApplication::setWindowIcon(icon);

    auto pParent = std::make_unique<QWidget>();
    pParent->show();
    QPointer<CProgressDlg> pDlg = new CProgressDlg(EProgressAnimation::Download, true, pParent.get());
    pDlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pDlg));
    EXPECT_TRUE(pDlg->isWindow());
    EXPECT_EQ(pDlg->windowType(), Qt::Window);
    EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(pDlg->isModal());
    ASSERT_NE(pDlg->windowHandle(), nullptr);
    EXPECT_EQ(pDlg->windowHandle()->transientParent(), nullptr);
    EXPECT_EQ(pDlg->windowIcon().cacheKey(), icon.cacheKey());
    EXPECT_EQ(pDlg->parentWidget(), pParent.get());

    pParent.reset();
    EXPECT_TRUE(pDlg.isNull());
    QApplication::setWindowIcon(oldIcon);
}

TEST_F(CProgressDlgTest, AnimationRunsOnlyWhileShownAndMovesByKind) {
    struct SCase {
        EProgressAnimation eKind;
        const char* pszName;
    };
    for (const SCase& c :
         {SCase{EProgressAnimation::Download, "download"}, SCase{EProgressAnimation::Upload, "upload"}}) {
        SCOPED_TRACE(c.pszName);
        CProgressDlg dlg(c.eKind, true);
        EXPECT_EQ(dlg.Animation(), c.eKind);
        EXPECT_FALSE(dlg.IsAnimationRunning());
        dlg.show();
        EXPECT_TRUE(dlg.IsAnimationRunning());
        auto* pAnimation = dlg.findChild<CProgressAnimation*>();
        ASSERT_NE(pAnimation, nullptr);
        const int nStart = pAnimation->Frame();
        // It keeps going past the last frame: wait for more than one full round.
        int nAdvances = 0;
        int nLast = nStart;
        const bool bWrapped = QTest::qWaitFor(
            [&] {
                if (pAnimation->Frame() != nLast) {
                    ++nAdvances;
                    nLast = pAnimation->Frame();
                }
                return nAdvances > CProgressAnimation::kFrameCount;
            },
            CProgressAnimation::kFrameCount * CProgressAnimation::kFrameIntervalMs * 4);
        EXPECT_TRUE(bWrapped) << nAdvances << " frames";
        dlg.hide();
        EXPECT_FALSE(dlg.IsAnimationRunning());
        dlg.show();
        EXPECT_TRUE(dlg.IsAnimationRunning());
    }

    // The same moment of a download and an upload: the pictures stand the other way round.
    CProgressAnimation download(EProgressAnimation::Download);
    CProgressAnimation upload(EProgressAnimation::Upload);
    download.SetFrame(5);
    upload.SetFrame(5);
    const QImage imgDownload = download.grab().toImage();
    const QImage imgUpload = upload.grab().toImage();
    EXPECT_NE(imgDownload, imgUpload);
    download.SetFrame(17);
    EXPECT_NE(download.grab().toImage(), imgDownload) << "the frames do not move";
}

} // namespace
