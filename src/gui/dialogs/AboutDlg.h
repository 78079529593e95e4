#pragma once

#include <QDialog>

class CHyperLink;

// The about box: the program's icon, name and version, the maker, and the project's links: its home
// page and where bugs are reported, as the build configured them (BIVANE_HOMEPAGE_URL,
// BIVANE_BUG_REPORT_URL).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    CHyperLink* HomePageLink() const { return m_pHomePageLink; }
    CHyperLink* BugReportLink() const { return m_pBugReportLink; }

    // "major.minor" of this build.
    static QString VersionText();
    // The edge of the icon in the box, in pixels: as tall as the three lines beside it.
    static constexpr int kIconSize = 48;

private:
    CHyperLink* m_pHomePageLink;
    CHyperLink* m_pBugReportLink;
};
