#include "app/BivaneApp.h"
#include "bivane_version.h"
#include "util/DesktopOpener.h"
#include "util/ProgramInfo.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kestavo"));
    QApplication::setApplicationName(QStringLiteral("Volmar Bivane"));
    QApplication::setApplicationVersion(QStringLiteral(BIVANE_VERSION_STRING));
    // The desktop entry and the icon the installed program is known by; where the icon theme does
    // not have it (a program not installed), the same icon built into the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("volmar-bivane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("volmar-bivane"), ProgramIcon()));

    // Files are opened with the desktop's program, and a file that none opens is said so.
    CDesktopOpener opener;
    opener.Install();

    CBivaneApp app;
    // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args))
        return 1;
    return app.ExitInstance(QApplication::exec());
}
