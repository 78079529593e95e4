#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

// The message box of a failed system call: the system's text for nError, captioned "Error". Nothing
// is shown for 0. Take errno right after the failing call and pass it in, because any Qt call made in
// between may change errno.
void ShowLastErrorMessage(int nError);
// The same for the current errno, for a caller that has made no other call since the failure.
void ShowLastErrorMessage();

// The type column's text: the MIME database's description of the file or folder, or, when the
// database knows nothing of it, the upper-case extension and "File" ("TXT File"), or "File" alone
// when the name has no extension. Files are judged by their name only; the path need not exist.
QString GetFileTypeName(const QString& strPath);

// The folder chooser; strInitial is shown first. Empty when the user cancelled. options is added to
// ShowDirsOnly (tests pass DontUseNativeDialog so that the dialog can be driven).
QString BrowseForFolder(QWidget* pOwner, const QString& strTitle, const QString& strInitial,
                        QFileDialog::Options options = {});

// The title every caller gives BrowseForFolder.
QString BrowseForFolderTitle();
