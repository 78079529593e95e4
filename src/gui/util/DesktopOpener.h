#pragma once

#include <QObject>
#include <QUrl>

// Opens local files ("file" URLs given to QDesktopServices::openUrl) with the desktop's own opener,
// xdg-open, as Qt would, but watches how it ends: xdg-open says with its exit status when no program
// opens files of that type (3) or the opening failed (2, 4), which Qt's own launch never looks at,
// so such a file would open silently to nothing. Then a message names the file; it belongs to the
// window that was active when the file was opened.
//
// The program installs one for its whole run (Install); a test that stands in its own handler for
// "file" replaces it. xdg-open may wait for the program it started (it does outside a desktop
// environment), so each one is watched for as long as it runs; at the end of the run the ones still
// running are left to end with their programs.
class CDesktopOpener : public QObject {
    Q_OBJECT
public:
    explicit CDesktopOpener(QObject* pParent = nullptr);
    ~CDesktopOpener() override;

    // Becomes the handler of "file" URLs until it is destroyed.
    void Install();

public slots:
    void OpenUrl(const QUrl& url);

private:
    bool m_bInstalled = false;
};
