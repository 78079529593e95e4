#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the name of a new folder. The text may be a plain name, a relative path ("a/b/c") or an
// absolute one; CreateFolderIn makes it.
class CNewFolderDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewFolderDlg(QWidget* pParent = nullptr);

    // What was typed, as typed; set when the dialog is accepted.
    QString m_strFolder;

public slots:
    void accept() override;

private:
    QLineEdit* m_pFolderEdit = nullptr;
};

// Creates the folder the user typed, with every missing folder above it. A relative strTyped is taken
// inside strLocation (the folder the pane shows); an absolute one stands alone; "~" is an ordinary
// name. Blanks around the text are dropped, as a name that begins or ends in a blank is almost always
// a typing slip; a text that is blank does nothing and returns false quietly. On failure the system's
// error is shown (a folder that already exists is "File exists") and false returned.
bool CreateFolderIn(QWidget* pOwner, const QString& strLocation, const QString& strTyped);
