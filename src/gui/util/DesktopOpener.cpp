#include "util/DesktopOpener.h"

#include "util/ShellHelpers.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace {

// xdg-open's exit status when it found no way to open the file (xdg-utils: "a required tool could
// not be found"; its message is "no method available for opening").
constexpr int kNoMethod = 3;

void ShowNoProgramMessage(QWidget* pOwner, const QString& strPath) {
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    CDesktopOpener::tr("沒有可以開啟 '%1' 的程式。").arg(strPath), QMessageBox::Ok, pOwner);
    box.setObjectName(QStringLiteral("noProgram"));
    box.setInformativeText(CDesktopOpener::tr("請在桌面的設定中為這類檔案選擇程式。"));
    box.exec();
}

} // namespace

CDesktopOpener::CDesktopOpener(QObject* pParent) : QObject(pParent) {}

CDesktopOpener::~CDesktopOpener() {
    if (m_bInstalled)
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // An opener still running waits for the program it started; ending it would gain nothing, and
    // QProcess would kill it. It is let go and ends with its program.
    const QList<QProcess*> arrRunning = findChildren<QProcess*>();
    for (QProcess* pProcess : arrRunning) {
        if (pProcess->state() == QProcess::NotRunning)
            continue;
        pProcess->disconnect(this);
        pProcess->setParent(nullptr);
    }
}

void CDesktopOpener::Install() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "OpenUrl");
    m_bInstalled = true;
}

void CDesktopOpener::OpenUrl(const QUrl& url) {
    const QString strPath = QFileInfo(url.toLocalFile()).absoluteFilePath();
    const QPointer<QWidget> pOwner = QApplication::activeWindow();
    auto* pProcess = new QProcess(this);
    // Its output and the program's go where this program's own go; nothing waits on a pipe.
    pProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    pProcess->setStandardInputFile(QProcess::nullDevice());
    connect(pProcess, &QProcess::finished, this,
            [pProcess, pOwner, strPath](int nExit, QProcess::ExitStatus eStatus) {
                pProcess->deleteLater();
                if (eStatus != QProcess::NormalExit || nExit == 0)
                    return;
                if (nExit == kNoMethod)
                    ShowNoProgramMessage(pOwner, strPath);
                else
                    ShowOpenFailedMessage(pOwner, strPath);
            });
    connect(pProcess, &QProcess::errorOccurred, this,
            [pProcess, pOwner, strPath](QProcess::ProcessError eError) {
                if (eError != QProcess::FailedToStart)
                    return;
                pProcess->deleteLater();
                // No opener at all: nothing on this machine opens files for us.
                ShowNoProgramMessage(pOwner, strPath);
            });
    pProcess->start(QStringLiteral("xdg-open"), {strPath});
}
