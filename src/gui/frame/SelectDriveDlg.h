#pragma once

#include "frame/MountedVolumes.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class CAddressComboBox;
class QShowEvent;

// Asks for a volume: the main window's Alt+F1 / Alt+F2, which open the chosen volume in one side.
class CSelectDriveDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the machine's mounted volumes, read each time the dialog opens.
    explicit CSelectDriveDlg(QWidget* pParent = nullptr);
    // Lists the given volumes instead.
    explicit CSelectDriveDlg(const QList<SVolume>& volumes, QWidget* pParent = nullptr);

    // The caption while not empty; "選擇磁碟機" otherwise. Read when the dialog opens.
    QString m_strTitle;
    // Any path: the dialog opens showing the volume that holds it. After OK, the chosen volume's mount
    // path; unchanged when the dialog was cancelled or nothing was chosen.
    QString m_strDrive = QStringLiteral("/");

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void Build();
    // At least as wide as the title bar needs to show the whole title.
    void FitTitle();

    std::optional<QList<SVolume>> m_volumes;
    CAddressComboBox* m_pDrives = nullptr;
};
