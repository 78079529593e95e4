// What only a real window manager shows: which window is in front and which one has the focus. These
// tests run under tests/gui/with_window_manager.sh (Xvfb and openbox of their own, QT_QPA_PLATFORM=xcb)
// and skip on any other platform.
#include "transfers/TransferJobs.h"

#include "../util/EventWait.h"
#include "../util/ModalSequence.h"
#include "PyftpdServer.h"
#include "TempFolder.h"
#include "dialogs/ProgressDlg.h"
#include "transfer/DownloadThread.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The output of a program run to its end (bounded); empty when it could not be run.
QString RunToEnd(const QString& strProgram, const QStringList& arrArgs) {
    QProcess process;
    process.start(strProgram, arrArgs);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window ids of a root window property holding a list of windows, in its order.
std::vector<WId> RootWindows(const char* pszProperty) {
    std::vector<WId> arrIds;
    const QString strOutput =
        RunToEnd(QStringLiteral("xprop"),
                 {QStringLiteral("-root"), QStringLiteral("-notype"), QLatin1String(pszProperty)});
    static const QRegularExpression s_id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = s_id.globalMatch(strOutput); it.hasNext();)
        arrIds.push_back(static_cast<WId>(it.next().captured().toULongLong(nullptr, 16)));
    return arrIds;
}

// Bottom to top, as the window manager stacks its windows.
std::vector<WId> StackingOrder() {
    return RootWindows("_NET_CLIENT_LIST_STACKING");
}

WId ActiveWindow() {
    const std::vector<WId> arrIds = RootWindows("_NET_ACTIVE_WINDOW");
    return arrIds.empty() ? 0 : arrIds.front();
}

std::string Describe(const std::vector<WId>& arrIds) {
    std::string str;
    for (const WId id : arrIds)
        str += (str.empty() ? "" : " ") + QString::number(id, 16).toStdString();
    return str;
}

bool IsAbove(WId upper, WId lower) {
    const std::vector<WId> arrOrder = StackingOrder();
    const auto itUpper = std::find(arrOrder.begin(), arrOrder.end(), upper);
    const auto itLower = std::find(arrOrder.begin(), arrOrder.end(), lower);
    return itUpper != arrOrder.end() && itLower != arrOrder.end() && itUpper > itLower;
}

CFileStatus FileEntry(std::string strName, std::uint64_t nSize) {
    CFileStatus entry;
    entry.m_szFullName = std::move(strName);
    entry.m_size = nSize;
    return entry;
}

// A main window, and a download from a slow server that asks a question about its one file and then
// takes a few seconds more: the progress window is still there when the question has been answered.
class ProgressWindowStacking : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") ||
            RunToEnd(QStringLiteral("wmctrl"), {QStringLiteral("-m")}).isEmpty())
            GTEST_SKIP() << "needs an X server with a window manager (tests/gui/with_window_manager.sh)";
        m_strData = std::string(kSize, 'd');
        m_server.MakeFile("pub/data.bin", m_strData);
        m_server.SetDownloadRate(kSize / 8);
        ASSERT_TRUE(m_server.Start()) << m_server.Error();
        m_main.setWindowTitle(QStringLiteral("main window"));
        m_main.resize(800, 600);
        m_main.show();
        m_main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
    }
    void TearDown() override { m_jobs.CancelAll(std::chrono::seconds(5)); }

    std::unique_ptr<CDownloadThread> MakeDownload() {
        STransferJob jobRecord = STransferJob::Of(EJobKind::Download);
        jobRecord.Remote().strHost = m_server.Host();
        jobRecord.Remote().nPort = m_server.Port();
        jobRecord.Remote().user = m_server.User();
        jobRecord.Remote().password = m_server.Password();
        jobRecord.Remote().bPassive = true;
        jobRecord.RemoteFolder() = "/pub";
        jobRecord.LocalFolder() = m_local.Path().string();
        jobRecord.entries = {FileEntry("data.bin", kSize)};
        auto pJob = std::make_unique<CDownloadThread>(std::move(jobRecord));
        return pJob;
    }

    static constexpr std::size_t kSize = 2 * 1024 * 1024;
    std::string m_strData;
    CPyftpdServer m_server;
    CTempFolder m_local{"bivane-stacking"};
    QMainWindow m_main;
    CTransferJobs m_jobs;
};

// The question is the main window's, and the window manager raises its owner with it; once it is
// answered with the keyboard, the progress window the user was watching is in front and active again.
TEST_F(ProgressWindowStacking, TheProgressWindowIsInFrontAgainAfterAQuestion) {
    const struct {
        const char* pszQuestion;
        std::size_t nLocalSize; // longer than the server's file: replace; shorter: resume
    } arrCases[] = {
        {"replace", kSize + 100},
        {"resume", 1000},
    };
    for (const auto& test : arrCases) {
        SCOPED_TRACE(test.pszQuestion);
        std::ofstream(m_local.Path() / "data.bin", std::ios::binary | std::ios::trunc)
            << std::string(test.nLocalSize, 'l');
        bool bAnswered = false;
        CProgressDlg* pProgress = nullptr;
        // Return in the question (Yes in both) as the keyboard sends it, once the question has the focus.
        CModalSequence answers({[&](QWidget* pQuestion) {
            // As a user sees it: the progress window is up before the question is answered.
            if (pProgress == nullptr ||
                !WaitUntil([&] { return IsAbove(pQuestion->winId(), pProgress->winId()); }) ||
                !QTest::qWaitForWindowActive(pQuestion))
                return;
            bAnswered = QProcess::execute(QStringLiteral("xdotool"),
                                          {QStringLiteral("key"), QStringLiteral("Return")}) == 0;
        }});
        CTransferJob* pJob = m_jobs.Start(MakeDownload(), &m_main);
        ASSERT_NE(pJob, nullptr);
        pProgress = pJob->ProgressDialog();
        ASSERT_NE(pProgress, nullptr);
        ASSERT_TRUE(WaitUntil([&] {
            return answers.Handled() == 1 && QApplication::activeModalWidget() == nullptr;
        })) << "no question, or it was not answered";
        ASSERT_TRUE(bAnswered) << "xdotool could not send the key";
        ASSERT_TRUE(pProgress->isVisible()) << "the job ended before its window could be looked at";
        const WId progress = pProgress->winId();
        const WId main = m_main.winId();
        EXPECT_TRUE(WaitUntil([&] { return IsAbove(progress, main) && ActiveWindow() == progress; }, 3000))
            << "stacking (bottom to top): " << Describe(StackingOrder()) << "; progress window "
            << Describe({progress}) << ", main window " << Describe({main}) << ", active "
            << Describe({ActiveWindow()});
        EXPECT_TRUE(WaitUntil([&] { return pProgress->isActiveWindow(); }, 3000))
            << "Qt never saw it activated";
        m_jobs.CancelAll(std::chrono::seconds(5));
        m_main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
    }
}

} // namespace
