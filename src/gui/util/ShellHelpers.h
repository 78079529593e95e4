#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QMimeData;
class QWidget;

// The message box of a failed system call: the system's text for nError, captioned "Error". Nothing
// is shown for 0. Take errno right after the failing call and pass it in, because any Qt call made in
// between may change errno.
void ShowLastErrorMessage(int nError);
// The same for the current errno, for a caller that has made no other call since the failure.
void ShowLastErrorMessage();

// The type column's text: the MIME database's description of the file or folder, or, when the
// database knows nothing of it, the upper-case extension and "檔案" ("TXT 檔案"; "TXT File" in
// English), or "檔案" alone when the name has no extension. Files are judged by their name only; the path
// need not exist.
QString GetFileTypeName(const QString& strPath);
// The same for a file, without looking at the disk to tell whether the path is a folder.
QString GetFileTypeNameOfFile(const QString& strName);

// The folder chooser; strInitial is shown first. Empty when the user cancelled. options is added to
// ShowDirsOnly (tests pass DontUseNativeDialog so that the dialog can be driven).
QString BrowseForFolder(QWidget* pOwner, const QString& strTitle, const QString& strInitial,
                        QFileDialog::Options options = {});

// The title every caller gives BrowseForFolder.
QString BrowseForFolderTitle();

// Opens strPath with the program the desktop associates with its type (xdg-open), as a double
// click in a desktop file manager does. False when nothing could be started; the caller tells the
// user (ShowOpenFailedMessage).
bool OpenWithDesktop(const QString& strPath);

// "Edit": opens strPath in the user's own editor where one is configured, otherwise the same as
// OpenWithDesktop. The editor is the command line in $VISUAL, split by QProcess::splitCommand (blanks
// separate arguments, double quotes hold a blank inside one; single quotes and shell syntax are not
// understood), with the absolute path added as the last argument, started detached. VISUAL rather
// than EDITOR, because by convention VISUAL names the full-screen or graphical editor and EDITOR may
// be a line editor; as there is no terminal here, a terminal editor must be written with its terminal
// ("xterm -e vim"). An unset or blank VISUAL, or one that cannot be started, falls back to opening.
// False when nothing could be started.
bool EditWithDesktop(const QString& strPath);

// The local files of a drop or of the clipboard (its "file" URLs), in order; empty for anything else.
QStringList LocalPathsOf(const QMimeData* pData);

// A path typed by the user with "~" (alone or before "/") for the home folder; other paths as they are.
QString ExpandHomeFolder(const QString& strPath);

// The warning that strPath could not be opened or edited.
void ShowOpenFailedMessage(QWidget* pOwner, const QString& strPath);
