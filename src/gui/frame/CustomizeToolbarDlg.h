#pragma once

#include <QDialog>
#include <QList>

class CCustomizableToolBar;
class QAction;
class QDialogButtonBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The toolbar's customize dialog (in place of the common control's one): the buttons that are not
// shown (and a separator, which can always be added) on the left, the toolbar's layout on the right.
// Every command changes the toolbar at once; Reset returns to the layout the toolbar had when the
// dialog opened, Close keeps what is shown.
class CCustomizeToolbarDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeToolbarDlg(CCustomizableToolBar* pToolBar, QWidget* pParent = nullptr);
    ~CCustomizeToolbarDlg() override;

    const QList<QAction*>& OpeningLayout() const { return m_arrOpening; }

    // Adds the chosen available entry after the chosen shown one (at the end when none is chosen).
    void OnAdd();
    // Takes the chosen shown entry off the toolbar; a button goes back to the available ones.
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnReset();

private:
    // Shows the layout on the toolbar and in both lists, then chooses the rows given (clamped).
    void Apply(const QList<QAction*>& arrLayout, int iShownRow, int iAvailableRow);
    void Fill();
    void UpdateButtons();
    QListWidgetItem* MakeItem(QAction* pAction) const;
    static QAction* ItemAction(const QListWidgetItem* pItem);
    int AvailableRowOf(const QAction* pAction) const;

    CCustomizableToolBar* m_pToolBar;
    QList<QAction*> m_arrOpening;
    QListWidget* m_pAvailable;
    QListWidget* m_pShown;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    QPushButton* m_pMoveUp;
    QPushButton* m_pMoveDown;
    QDialogButtonBox* m_pButtons;
    QPushButton* m_pReset;
    QPushButton* m_pClose;
};
