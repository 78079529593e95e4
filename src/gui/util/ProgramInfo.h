#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

// The program's own icon at every size it is drawn in (16 to 256 pixels), from the PNGs of
// packaging/icons built into the program.
QIcon ProgramIcon();

// A link of the project as configured at build time (BIVANE_HOMEPAGE_URL, BIVANE_BUG_REPORT_URL): a
// value with a scheme is taken as it is; one without names a file of the documentation folder
// installed with the program, strProgramFolder/../share/doc/volmar-bivane/ (a "#section" kept).
QUrl ProjectLink(const QString& strConfigured, const QString& strProgramFolder);
