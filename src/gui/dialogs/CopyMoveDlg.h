#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// What the copy and the rename/move dialog share: the selection (shown, not editable), the target
// folder the user may edit or browse for, and a check box the callers do not read yet. The caller
// sets m_strSource and m_strTarget, calls exec() and, on QDialog::Accepted, reads m_strTarget.
class CCopyMoveDlg : public QDialog {
    Q_OBJECT
public:
    ~CCopyMoveDlg() override;

    int exec() override;

    QString m_strSource;
    QString m_strTarget;
    bool m_bIncludeSubfolders = false;
    // The "Include subfolders" box is shown only to a caller that reads m_bIncludeSubfolders; the
    // panes' copies and moves always take whole folder trees, so theirs have none.
    bool m_bOfferSubfolders = false;
    // Added to the folder chooser's options; tests pass DontUseNativeDialog so that they can drive it.
    QFileDialog::Options m_browseOptions;

public slots:
    void accept() override;

protected:
    struct STexts {
        QString strTitle;
        QString strSourceLabel;
        QString strTargetLabel;
        QString strIncludeSubfolders;
    };
    CCopyMoveDlg(const STexts& texts, QWidget* pParent);

private:
    void OnBrowse();
    // The members into the controls, and back.
    void UpdateControls();
    void UpdateMembers();

    QLineEdit* m_pSource;
    QLineEdit* m_pTarget;
    QCheckBox* m_pIncludeSubfolders;
};

class CCopyDlg : public CCopyMoveDlg {
    Q_OBJECT
public:
    explicit CCopyDlg(QWidget* pParent = nullptr);
};

class CMoveDlg : public CCopyMoveDlg {
    Q_OBJECT
public:
    explicit CMoveDlg(QWidget* pParent = nullptr);
};
