#include "frame/PaneFrames.h"
#include "frame/TitleBar.h"
#include "frame/TraceBar.h"
#include "panes/FtpView.h"
#include "panes/ShellView.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One caption high in the style and font of w, asked the way a window caption is.
int ExpectedCaptionHeight(const QWidget& w) {
    QStyleOptionTitleBar option;
    option.initFrom(&w);
    option.titleBarFlags = Qt::Window;
    return w.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &w);
}

// Shown, so that the layout places the children at once.
void Lay(QWidget& w, int nWidth, int nHeight) {
    w.show();
    w.resize(nWidth, nHeight);
    if (w.layout() != nullptr)
        w.layout()->activate();
}

// A real mouse event at row y (bar coordinates) of the bar, delivered as the window system would after
// a press in the bar: move and release still go to the bar wherever the mouse is.
void SendMouse(QWidget& w, QEvent::Type eType, int y, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF ptLocal(10, y);
    QMouseEvent event(eType, ptLocal, w.mapTo(w.window(), ptLocal), w.mapToGlobal(ptLocal), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
void Press(QWidget& w, int y) {
    SendMouse(w, QEvent::MouseButtonPress, y, Qt::LeftButton, Qt::LeftButton);
}
void MoveWithButton(QWidget& w, int y) {
    SendMouse(w, QEvent::MouseMove, y, Qt::NoButton, Qt::LeftButton);
}
void Hover(QWidget& w, int y) {
    SendMouse(w, QEvent::MouseMove, y, Qt::NoButton, Qt::NoButton);
}
void Release(QWidget& w, int y) {
    SendMouse(w, QEvent::MouseButtonRelease, y, Qt::LeftButton, Qt::NoButton);
}

// Drags the handle from row nFrom (bar coordinates) through a few moves to nTo and releases there.
void Drag(CTraceBar& bar, int nFrom, int nTo) {
    Press(bar, nFrom);
    MoveWithButton(bar, (nFrom + nTo) / 2);
    MoveWithButton(bar, nTo);
    Release(bar, nTo);
}

// A top-level window with a line edit to hold the focus and a shell frame under it.
struct SFocusWindow {
    CLocalOperations operations;
    QWidget window;
    QLineEdit* pEdit = new QLineEdit(&window);
    CShellFrame* pFrame = new CShellFrame(operations, &window);
    SFocusWindow() {
        auto* pLayout = new QVBoxLayout(&window);
        pLayout->addWidget(pEdit);
        pLayout->addWidget(pFrame);
        window.resize(500, 400);
        window.show();
        window.activateWindow();
    }
};

} // namespace

TEST(TitleBar, IsOneCaptionHighAndAsWideAsItsFrameAtEveryWidth) {
    CLocalOperations operations;
    CShellFrame shell(operations);
    CTransferJobs jobs;
    CFtpFrame ftp(jobs);
    for (CPaneFrame* pFrame : {static_cast<CPaneFrame*>(&shell), static_cast<CPaneFrame*>(&ftp)}) {
        for (const int nWidth : {90, 240, 517, 1280}) {
            for (const int nHeight : {200, 700}) {
                SCOPED_TRACE(testing::Message()
                             << pFrame->objectName().toStdString() << " " << nWidth << "x" << nHeight);
                Lay(*pFrame, nWidth, nHeight);
                const CTitleBar* pTitle = pFrame->TitleBar();
                EXPECT_EQ(pTitle->height(), ExpectedCaptionHeight(*pTitle));
                EXPECT_EQ(pTitle->width(), pFrame->width());
                EXPECT_EQ(pTitle->geometry().topLeft(), QPoint(0, 0));
                // The view comes right under the caption.
                EXPECT_EQ(pFrame->View()->geometry().top(), pTitle->height());
                EXPECT_EQ(pFrame->View()->width(), pFrame->width());
            }
        }
    }
    EXPECT_GT(ExpectedCaptionHeight(*shell.TitleBar()), 10);
}

TEST(TitleBar, StaysOneCaptionHighWhenTheFontChanges) {
    CLocalOperations operations;
    CShellFrame frame(operations);
    QFont font = frame.font();
    font.setPointSize(font.pointSize() * 2);
    frame.TitleBar()->setFont(font);
    Lay(frame, 400, 300);
    EXPECT_EQ(frame.TitleBar()->height(), ExpectedCaptionHeight(*frame.TitleBar()));
}

TEST(TitleBar, ActiveLookFollowsTheViewsActivation) {
    CLocalOperations operations;
    CShellFrame frame(operations);
    Lay(frame, 400, 300);
    CTitleBar* pTitle = frame.TitleBar();
    EXPECT_FALSE(pTitle->IsActive());
    const QImage inactive = pTitle->grab().toImage();

    frame.View()->OnActivateView(true);
    EXPECT_TRUE(pTitle->IsActive());
    const QImage active = pTitle->grab().toImage();
    // Near the left end the active caption is in the highlight colour, the inactive one is not.
    const QPoint pt(1, pTitle->height() / 2);
    EXPECT_NE(active.pixelColor(pt), inactive.pixelColor(pt));

    frame.View()->OnActivateView(false);
    EXPECT_FALSE(pTitle->IsActive());
    EXPECT_EQ(pTitle->grab().toImage().pixelColor(pt), inactive.pixelColor(pt));
}

TEST(TitleBar, LongTextIsElidedInTheMiddle) {
    CTitleBar bar;
    bar.resize(160, bar.CaptionHeight());
    const QString strText = QStringLiteral("FTP://ftp.example.org/pub/a/very/long/path/that/cannot/fit/end");
    bar.SetText(strText);
    EXPECT_EQ(bar.Text(), strText);
    const QString strShown = bar.ShownText();
    EXPECT_LT(strShown.size(), strText.size());
    EXPECT_TRUE(strShown.contains(QChar(0x2026))) << strShown.toStdString();
    EXPECT_TRUE(strShown.startsWith(QStringLiteral("FTP:"))) << strShown.toStdString();
    EXPECT_TRUE(strShown.endsWith(QStringLiteral("end"))) << strShown.toStdString();
    bar.resize(2000, bar.CaptionHeight());
    EXPECT_EQ(bar.ShownText(), strText);
}

TEST(PaneFrame, TitleBarPressOrFrameFocusPutsTheFocusIntoThePanesList) {
    SFocusWindow window;
    CShellFrame& frame = *window.pFrame;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.window));
    QSignalSpy gained(frame.View(), &CFileView::FocusGained);

    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        window.pEdit->setFocus();
        ASSERT_TRUE(window.pEdit->hasFocus());
        QTest::mouseClick(frame.TitleBar(), button, Qt::NoModifier, QPoint(30, 5));
        EXPECT_EQ(QApplication::focusWidget(), frame.View()->ActiveView()) << "button " << button;
        EXPECT_EQ(QApplication::focusWidget(), frame.View()->DetailsView());
    }
    EXPECT_GE(gained.count(), 2);

    // In another view style, the list of that style.
    frame.View()->SetViewStyle(FILEVIEW_ID_LIST);
    window.pEdit->setFocus();
    QTest::mouseClick(frame.TitleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    EXPECT_EQ(QApplication::focusWidget(), frame.View()->IconView());

    // The frame itself passes the focus on.
    window.pEdit->setFocus();
    frame.setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), frame.View()->IconView());
    EXPECT_FALSE(frame.TitleBar()->hasFocus());
}

TEST(PaneFrame, TheViewHasNoSunkenBorderInsideItsFrame) {
    CLocalOperations operations;
    CShellFrame shell(operations);
    CTransferJobs jobs;
    CFtpFrame ftp(jobs);
    for (CPaneFrame* pFrame : {static_cast<CPaneFrame*>(&shell), static_cast<CPaneFrame*>(&ftp)}) {
        EXPECT_EQ(pFrame->View()->DetailsView()->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(pFrame->View()->IconView()->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(pFrame->View()->parentWidget(), pFrame);
    }
    EXPECT_NE(qobject_cast<CShellView*>(shell.View()), nullptr);
    EXPECT_NE(qobject_cast<CFtpView*>(ftp.View()), nullptr);
}

TEST(PaneFrame, ShellTitleFollowsTheFolderShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CLocalOperations operations;
    CShellFrame frame(operations);
    ASSERT_TRUE(frame.ShellView()->Browse(dir.path()));
    EXPECT_EQ(frame.TitleBar()->Text(), dir.path() + QStringLiteral("/"));
    EXPECT_EQ(frame.TitleBar()->Text(), frame.View()->GetLocation());
    frame.ShellView()->Browse(QStringLiteral("/"));
    EXPECT_EQ(frame.TitleBar()->Text(), QStringLiteral("/"));
}

TEST(PaneFrame, ShowTitleBarShowsAndHidesIt) {
    CLocalOperations operations;
    CShellFrame frame(operations);
    frame.show();
    Lay(frame, 300, 300);
    EXPECT_TRUE(frame.IsTitleBarVisible());
    frame.ShowTitleBar(false);
    Lay(frame, 300, 300);
    EXPECT_FALSE(frame.IsTitleBarVisible());
    EXPECT_FALSE(frame.TitleBar()->isVisible());
    EXPECT_EQ(frame.View()->geometry().top(), 0);
    frame.ShowTitleBar(true);
    Lay(frame, 300, 300);
    EXPECT_TRUE(frame.TitleBar()->isVisible());
    EXPECT_EQ(frame.View()->geometry().top(), frame.TitleBar()->height());
}

TEST(TraceBar, KeepsAtMost256LinesInTheirColoursTheNewestCurrent) {
    CTraceBar bar;
    bar.resize(300, 75);
    bar.show();
    const QColor arrColors[] = {Qt::black, Qt::blue, QColor(0, 130, 0), Qt::red};
    for (int i = 0; i < 300; ++i) {
        bar.AddLine(QStringLiteral("line %1").arg(i), arrColors[i % 4]);
        ASSERT_LE(bar.LineCount(), CTraceBar::kMaxLines);
        EXPECT_EQ(bar.List()->currentRow(), bar.LineCount() - 1);
        // Current, so that the list follows it, but not drawn selected: only lines the user picks are.
        EXPECT_TRUE(bar.List()->selectedItems().isEmpty()) << "line " << i;
    }
    ASSERT_EQ(bar.LineCount(), 256);
    EXPECT_EQ(bar.LineText(0), QStringLiteral("line 44"));
    EXPECT_EQ(bar.LineText(255), QStringLiteral("line 299"));
    for (int nLine = 0; nLine < bar.LineCount(); ++nLine)
        EXPECT_EQ(bar.LineColor(nLine), arrColors[(nLine + 44) % 4]) << nLine;
    // The newest line is in view.
    QListWidget* pList = bar.List();
    const QRect rcLast = pList->visualItemRect(pList->item(255));
    EXPECT_TRUE(pList->viewport()->rect().intersects(rcLast));

    bar.Clear();
    EXPECT_EQ(bar.LineCount(), 0);
    bar.AddLine(QStringLiteral("again"), Qt::red);
    EXPECT_EQ(bar.LineCount(), 1);
    EXPECT_EQ(bar.LineText(0), QStringLiteral("again"));
    EXPECT_EQ(bar.LineColor(0), QColor(Qt::red));
}

TEST(TraceBar, ListFillsTheBarUnderTheSevenRowBorder) {
    CTraceBar bar;
    bar.resize(320, 90);
    bar.show();
    EXPECT_EQ(bar.List()->geometry(), QRect(0, 7, 320, 83));
    const QImage image = bar.grab().toImage();
    const QPalette& pal = bar.palette();
    EXPECT_EQ(image.pixelColor(100, 0).rgb(), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixelColor(100, 1).rgb(), pal.color(QPalette::Light).rgb());
    for (int y = 2; y <= 4; ++y)
        EXPECT_EQ(image.pixelColor(100, y).rgb(), pal.color(QPalette::Button).rgb()) << y;
    EXPECT_EQ(image.pixelColor(100, 5).rgb(), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixelColor(100, 6).rgb(), pal.color(QPalette::Shadow).rgb());
}

TEST(TraceBar, HeightStartsAt75AndNeverGoesBelow25) {
    CTraceBar bar;
    EXPECT_EQ(bar.Height(), 75);
    EXPECT_EQ(bar.sizeHint().height(), 75);
    bar.SetHeight(10);
    EXPECT_EQ(bar.Height(), 25);
    bar.SetHeight(-5);
    EXPECT_EQ(bar.Height(), 25);
    bar.SetHeight(140);
    EXPECT_EQ(bar.Height(), 140);
}

TEST(TraceBar, ReleasingThirtyAboveTheTopMakesItThirtyTallerWhereverTheHandleWasGrabbed) {
    CTraceBar bar;
    bar.resize(300, 75);
    bar.show();
    for (int nGrab = 0; nGrab < CTraceBar::kHandleRows; ++nGrab) {
        SCOPED_TRACE(testing::Message() << "grabbed at row " << nGrab);
        bar.SetHeight(75);
        QSignalSpy changed(&bar, &CTraceBar::HeightChanged);
        Press(bar, nGrab);
        EXPECT_TRUE(bar.IsTracking());
        EXPECT_EQ(bar.TrackerRect(), QRect(0, 0, 300, 4));
        MoveWithButton(bar, -12);
        // The tracker's middle row follows the mouse; the height waits for the release.
        EXPECT_EQ((bar.TrackerRect().top() + bar.TrackerRect().top() + bar.TrackerRect().height()) / 2, -12);
        EXPECT_EQ(bar.TrackerRect().height(), 4);
        EXPECT_NE(bar.findChild<QWidget*>(QStringLiteral("traceTracker")), nullptr);
        EXPECT_EQ(bar.Height(), 75);
        MoveWithButton(bar, -30);
        Release(bar, -30);
        EXPECT_FALSE(bar.IsTracking());
        EXPECT_EQ(bar.Height(), 105);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("traceTracker")), nullptr) << "tracker left behind";
    }
}

TEST(TraceBar, DraggingDownPastTheBottomGives25) {
    CTraceBar bar;
    bar.resize(300, 75);
    Drag(bar, 2, 75 + 40);
    EXPECT_EQ(bar.Height(), 25);
    // A smaller step down shrinks it by the step.
    bar.SetHeight(100);
    Drag(bar, 1, 20);
    EXPECT_EQ(bar.Height(), 80);
}

TEST(TraceBar, PressInRowsFourToSixChangesNothing) {
    CTraceBar bar;
    bar.resize(300, 75);
    for (int nRow = 4; nRow <= 6; ++nRow) {
        SCOPED_TRACE(testing::Message() << "row " << nRow);
        Press(bar, nRow);
        EXPECT_FALSE(bar.IsTracking());
        MoveWithButton(bar, -30);
        Release(bar, -30);
        EXPECT_EQ(bar.Height(), 75);
    }
    // Nor does a right-button drag of the handle.
    SendMouse(bar, QEvent::MouseButtonPress, 1, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(bar.IsTracking());
    SendMouse(bar, QEvent::MouseButtonRelease, -30, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(bar.Height(), 75);
    // A release with no drag under way is nothing either.
    Release(bar, -50);
    EXPECT_EQ(bar.Height(), 75);
}

TEST(TraceBar, LosingTheGrabEndsTheDragKeepingTheHeight) {
    CTraceBar bar;
    bar.resize(300, 75);
    bar.show();
    Press(bar, 2);
    MoveWithButton(bar, -40);
    bar.OnCaptureLost();
    EXPECT_FALSE(bar.IsTracking());
    EXPECT_EQ(bar.findChild<QWidget*>(QStringLiteral("traceTracker")), nullptr);
    Release(bar, -40);
    EXPECT_EQ(bar.Height(), 75);

    // A move without the button means the release went elsewhere.
    Press(bar, 2);
    MoveWithButton(bar, -20);
    Hover(bar, -20);
    EXPECT_FALSE(bar.IsTracking());
    Release(bar, -20);
    EXPECT_EQ(bar.Height(), 75);

    // Hiding the bar ends the drag too.
    Press(bar, 2);
    bar.hide();
    EXPECT_FALSE(bar.IsTracking());
    Release(bar, -20);
    EXPECT_EQ(bar.Height(), 75);
}

TEST(TraceBar, SizingCursorOverTheHandleOnly) {
    CTraceBar bar;
    bar.resize(300, 75);
    bar.show();
    for (int y = 0; y < 4; ++y) {
        Hover(bar, y);
        EXPECT_EQ(bar.cursor().shape(), Qt::SizeVerCursor) << y;
    }
    for (int y = 4; y < 7; ++y) {
        Hover(bar, y);
        EXPECT_EQ(bar.cursor().shape(), Qt::ArrowCursor) << y;
    }
}

TEST(FtpFrame, TraceBarShowsTheViewsTraceLinesInTheirKindsColours) {
    CTransferJobs jobs;
    CFtpFrame frame(jobs);
    CFtpView* pFtp = frame.FtpView();
    ASSERT_NE(pFtp, nullptr);
    EXPECT_EQ(frame.TraceBar()->LineCount(), 0);
    pFtp->AddTraceLine(TRACELINE_INFO, QStringLiteral("連線到： ftp.example.org..."));
    pFtp->AddTraceLine(TRACELINE_COMMAND, QStringLiteral("<< USER anonymous"));
    pFtp->AddTraceLine(TRACELINE_REPLY, QStringLiteral(">> 331 Password required"));
    pFtp->AddTraceLine(TRACELINE_ERROR, QStringLiteral("!! 530 Login incorrect"));
    CTraceBar* pTrace = frame.TraceBar();
    ASSERT_EQ(pTrace->LineCount(), 4);
    EXPECT_EQ(pTrace->LineText(1), QStringLiteral("<< USER anonymous"));
    EXPECT_EQ(pTrace->LineColor(0), QColor(0, 0, 0));
    EXPECT_EQ(pTrace->LineColor(1), QColor(0, 0, 255));
    EXPECT_EQ(pTrace->LineColor(2), QColor(0, 130, 0));
    EXPECT_EQ(pTrace->LineColor(3), QColor(255, 0, 0));
    for (int nKind = 0; nKind < 4; ++nKind)
        EXPECT_EQ(pTrace->LineColor(nKind), CFtpView::TraceLineColor(nKind));
    EXPECT_EQ(pTrace->List()->currentRow(), 3);

    for (int i = 0; i < 400; ++i)
        pFtp->AddTraceLine(i % 4, QStringLiteral("n%1").arg(i));
    ASSERT_EQ(pTrace->LineCount(), CFtpView::kMaxTraceLines);
    ASSERT_EQ(pFtp->TraceLines().size(), CFtpView::kMaxTraceLines);
    for (int nLine = 0; nLine < pTrace->LineCount(); ++nLine) {
        EXPECT_EQ(pTrace->LineText(nLine), pFtp->TraceLines().at(nLine)) << nLine;
        EXPECT_EQ(pTrace->LineColor(nLine), CFtpView::TraceLineColor((nLine + 144) % 4)) << nLine;
    }
}

TEST(FtpFrame, TitleFollowsTheViewsLocation) {
    CTransferJobs jobs;
    CFtpFrame frame(jobs);
    CFtpView* pFtp = frame.FtpView();
    pFtp->m_strPath = QStringLiteral("/pub/linux");
    emit pFtp->LocationChanged(pFtp->GetLocation());
    EXPECT_EQ(frame.TitleBar()->Text(), pFtp->TitleText());
    EXPECT_TRUE(frame.TitleBar()->Text().startsWith(QStringLiteral("FTP://")))
        << frame.TitleBar()->Text().toStdString();
    EXPECT_TRUE(frame.TitleBar()->Text().endsWith(QStringLiteral("/pub/linux")));
    pFtp->m_strPath = QStringLiteral("/");
    emit pFtp->LocationChanged(pFtp->GetLocation());
    EXPECT_EQ(frame.TitleBar()->Text(), pFtp->TitleText());

    pFtp->OnActivateView(true);
    EXPECT_TRUE(frame.TitleBar()->IsActive());
    pFtp->OnActivateView(false);
    EXPECT_FALSE(frame.TitleBar()->IsActive());
}

TEST(FtpFrame, TraceBarSitsUnderTheViewAndShowsHidesAndToggles) {
    CTransferJobs jobs;
    CFtpFrame frame(jobs);
    frame.show();
    Lay(frame, 400, 400);
    CTraceBar* pTrace = frame.TraceBar();
    EXPECT_TRUE(frame.IsTraceBarVisible());
    EXPECT_EQ(pTrace->height(), 75);
    EXPECT_EQ(pTrace->width(), 400);
    EXPECT_EQ(pTrace->geometry().bottom(), 399);
    EXPECT_EQ(frame.View()->geometry().bottom() + 1, pTrace->geometry().top());
    const int nViewHeight = frame.View()->height();

    frame.ShowTraceBar(false);
    Lay(frame, 400, 400);
    EXPECT_FALSE(frame.IsTraceBarVisible());
    EXPECT_FALSE(pTrace->isVisible());
    EXPECT_EQ(frame.View()->height(), nViewHeight + 75);

    frame.ToggleTraceBar();
    Lay(frame, 400, 400);
    EXPECT_TRUE(frame.IsTraceBarVisible());
    EXPECT_EQ(frame.View()->height(), nViewHeight);
    frame.ToggleTraceBar();
    EXPECT_FALSE(frame.IsTraceBarVisible());
    frame.ToggleTraceBar();
    EXPECT_TRUE(frame.IsTraceBarVisible());

    // A drag of its handle gives the bar its new height in the frame.
    Lay(frame, 400, 400);
    Drag(*pTrace, 1, -30);
    Lay(frame, 400, 400);
    EXPECT_EQ(pTrace->Height(), 105);
    EXPECT_EQ(pTrace->height(), 105);
    EXPECT_EQ(pTrace->geometry().bottom(), 399);
    EXPECT_EQ(frame.View()->height(), nViewHeight - 30);
}

TEST(FtpFrame, TrackerIsDrawnOverTheFrameAndNeverBecomesASplitterPane) {
    CTransferJobs jobs;
    CLocalOperations operations;
    QSplitter splitter;
    auto* pFrame = new CFtpFrame(jobs, &splitter);
    auto* pOther = new CShellFrame(operations, &splitter);
    splitter.resize(800, 500);
    splitter.show();
    ASSERT_EQ(splitter.count(), 2);
    (void)pOther;
    CTraceBar* pTrace = pFrame->TraceBar();
    Press(*pTrace, 1);
    MoveWithButton(*pTrace, -60);
    EXPECT_EQ(splitter.count(), 2) << "the tracker was taken for a pane";
    auto* pTracker = pFrame->findChild<QWidget*>(QStringLiteral("traceTracker"));
    ASSERT_NE(pTracker, nullptr);
    // Over the frame, 60 rows above the bar's handle, shrunk by a pixel on each side.
    const QRect rcTracker(pTrace->mapTo(pFrame, QPoint(1, -60 - 2 + 1)), QSize(pTrace->width() - 2, 2));
    EXPECT_EQ(pTracker->geometry(), rcTracker);
    EXPECT_TRUE(pTracker->isVisible());
    Release(*pTrace, -60);
    EXPECT_EQ(pFrame->findChild<QWidget*>(QStringLiteral("traceTracker")), nullptr);
    EXPECT_EQ(pTrace->Height(), 135);
    EXPECT_EQ(splitter.count(), 2);
}
