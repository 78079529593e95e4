#pragma once

#include "util/Texts.h"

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

// The page the manual command opens, in the interface language: the manual beside the program
// (strProgramFolder + "manual/<zh_TW|en>/index.html", as the build leaves it), else where an
// installation puts it ("../share/doc/volmar-bivane/manual/..." from the program's folder), else the
// single page "bivane.html" beside the program. The first of these when none is there.
QString ManualFile(ELanguage eLanguage, const QString& strProgramFolder);
