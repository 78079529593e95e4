#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QPushButton;

// The results of CReplaceDlg::exec(); the values are those of the old message box ids, which the
// download job compares against.
inline constexpr int REPLACE_YES = 6;
inline constexpr int REPLACE_YES_ALL = 32;
inline constexpr int REPLACE_NO = 7;
inline constexpr int REPLACE_CANCEL = 2;

// Asks before a download overwrites an existing local file. The caller fills the four members and
// calls exec(), which returns one of REPLACE_*; the close box and Escape give REPLACE_CANCEL. For the
// last file of a job (m_nFilesLeft == 1) only Yes and No are offered.
class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReplaceDlg(QWidget* pParent = nullptr);
    ~CReplaceDlg() override;

    int exec() override;

    // The existing file's name.
    QString m_strFileName;
    // The files the job still has, this one included.
    int m_nFilesLeft = 0;
    // "name (size 位元組)\r\ndate" of the incoming and of the existing file, prepared by the caller.
    QString m_strNewFile;
    QString m_strExistingFile;

public slots:
    void reject() override;

private:
    void OnInitDialog();

    QLabel* m_pMessage;
    QLabel* m_pExistingIcon;
    QLabel* m_pExistingFile;
    QLabel* m_pNewIcon;
    QLabel* m_pNewFile;
    QDialogButtonBox* m_pButtons;
    QPushButton* m_pYes;
    QPushButton* m_pYesAll;
    QPushButton* m_pNo;
    QPushButton* m_pCancel;
};
