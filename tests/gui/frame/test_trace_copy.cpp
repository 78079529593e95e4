#include "frame/TraceBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The trace bar in a window whose Ctrl+C is a command of its own, as the program's window has: the
// lines selected with the mouse are what Ctrl+C and the menu's Copy put on the clipboard.
class TraceCopy : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(400, 200);
        m_window.setCentralWidget(m_pBar);
        auto* pFilesCopy = new QAction(&m_window);
        pFilesCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
        QObject::connect(pFilesCopy, &QAction::triggered, [this] { ++m_nWindowCopies; });
        m_window.addAction(pFilesCopy);
        for (const char* pszLine :
             {"<< USER bivane", ">> 331 Password required", "<< PASS ****", ">> 230 Logged in"})
            m_pBar->AddLine(QString::fromLatin1(pszLine), Qt::black);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        QApplication::clipboard()->clear();
    }
    QPoint RowCentre(int nRow) const {
        return m_pBar->List()->visualItemRect(m_pBar->List()->item(nRow)).center();
    }
    // Rows 1 to 2: a click on the first, Shift and a click on the last.
    void SelectRowsOneToTwo() {
        QWidget* pViewport = m_pBar->List()->viewport();
        m_pBar->List()->setFocus();
        QTest::mouseClick(pViewport, Qt::LeftButton, Qt::NoModifier, RowCentre(1));
        QTest::mouseClick(pViewport, Qt::LeftButton, Qt::ShiftModifier, RowCentre(2));
    }

    QMainWindow m_window;
    CTraceBar* m_pBar = new CTraceBar;
    int m_nWindowCopies = 0;
};

const QString kRowsOneToTwo = QStringLiteral(">> 331 Password required\n<< PASS ****");

TEST_F(TraceCopy, CtrlCCopiesTheSelectedLinesAndAnotherLineKeepsThem) {
    SelectRowsOneToTwo();
    // A line that comes meanwhile leaves the user's selection as it is.
    m_pBar->AddLine(QStringLiteral("<< SYST"), Qt::blue);
    QTest::keyClick(m_pBar->List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), kRowsOneToTwo);
    EXPECT_EQ(m_nWindowCopies, 0) << "the window's command took the key";
}

TEST_F(TraceCopy, TheContextMenusCopyCopiesThem) {
    SelectRowsOneToTwo();
    bool bShown = false;
    // The menu runs its own loop: it is answered from a timer, by its Copy item's key.
    QTimer::singleShot(100, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (pMenu == nullptr)
            return;
        bShown = pMenu->objectName() == QLatin1String("traceMenu");
        QTest::keyClick(pMenu, Qt::Key_C);
    });
    QTimer::singleShot(3000, [] {
        if (QWidget* pPopup = QApplication::activePopupWidget())
            pPopup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, RowCentre(2),
                            m_pBar->List()->viewport()->mapToGlobal(RowCentre(2)));
    QApplication::sendEvent(m_pBar->List()->viewport(), &event);
    EXPECT_TRUE(bShown);
    EXPECT_EQ(QApplication::clipboard()->text(), kRowsOneToTwo);
}

} // namespace
