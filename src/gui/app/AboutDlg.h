#pragma once

#include <QDialog>

class CHyperLink;

// The about box: the program's icon, name and version, the maker, and links to its support forum,
// support mailbox and web site.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);

    CHyperLink* ForumLink() const { return m_pForumLink; }
    CHyperLink* EmailLink() const { return m_pEmailLink; }
    CHyperLink* WebSiteLink() const { return m_pWebSiteLink; }

    // "major.minor" of this build.
    static QString VersionText();

private:
    CHyperLink* m_pForumLink;
    CHyperLink* m_pEmailLink;
    CHyperLink* m_pWebSiteLink;
};
