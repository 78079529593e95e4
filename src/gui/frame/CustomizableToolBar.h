#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <map>
#include <optional>

class ISettingsStore;
class QAction;
class QMenu;
class QToolButton;

// The label of a command's string ("prompt\ntip"): the part after the first line break,
// else the whole string. ("顯示或隱藏工具列\n工具列" gives "工具列".)
QString ButtonLabel(const QString& strPromptAndTip);

// The label of an action's toolbar button. The main window puts a command's string into its action
// split: the prompt into the statusTip and the short text into the toolTip. So: ButtonLabel of the
// statusTip when that still holds the whole string (a line break); otherwise the toolTip when the
// action has a prompt; and no label for an action without a prompt (a command without a string).
QString ActionLabel(const QAction* pAction);

// The main window's toolbar: shows actions the main window owns, in a layout the user can
// change with the customize dialog (CCustomizeToolbarDlg), with or without text labels under the
// icons, with 16- or 24-pixel icons; a right click opens its own menu. The layout is a list of
// actions in which a null entry stands for a separator; only actions of the default layout appear in
// it. The toolbar adds and removes its actions itself: callers change it through SetLayout only.
class CCustomizableToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CCustomizableToolBar(QWidget* pParent = nullptr);
    ~CCustomizableToolBar() override;

    // The default layout. Each action needs a unique objectName,
    // which is what the saved layout holds; a null entry or a separator action is a separator. The
    // toolbar shows the default layout until a state is loaded or another layout is set.
    void SetDefaultActions(const QList<QAction*>& arrActions);
    const QList<QAction*>& DefaultLayout() const { return m_arrDefault; }

    // The layout shown; null entries are separators.
    const QList<QAction*>& Layout() const { return m_arrLayout; }
    // Shows the layout: actions not in the default layout and repeated ones are left out. Emits
    // LayoutChanged.
    void SetLayout(const QList<QAction*>& arrLayout);

    // Pressing the action's button opens the menu (a whole-drop-down button) instead of triggering
    // the action; kept when the layout changes. A null menu makes it an ordinary button again.
    void SetDropDownMenu(QAction* pAction, QMenu* pMenu);

    // Section "ToolbarState": the layout under the key strPrefix (objectNames, one a line, "-" for a
    // separator, UTF-8), and the integers strPrefix + "ShowTextLabels" and strPrefix + "LargeIcons"
    // (default 1). Unknown names are skipped; a missing, empty or unreadable layout gives the
    // default one.
    void LoadState(ISettingsStore& store, const QString& strPrefix);
    void SaveState(ISettingsStore& store, const QString& strPrefix) const;

    void ShowTextLabels(bool bShow);
    void SetLargeIcons(bool bLarge);
    bool IsShowingTextLabels() const { return m_bShowTextLabels; }
    bool IsLargeIcons() const { return m_bLargeIcons; }

    // The context menu's "回復預設值": labels and large icons on, the default layout.
    void RestoreDefaults();
    // The context menu's "自訂...": the customize dialog, modal; it changes the toolbar as the user
    // works in it.
    void Customize();

    // The button that shows the action, when the action is in the layout.
    QToolButton* ButtonFor(QAction* pAction) const;
    // The context menu as a right click shows it, built anew each time (owned by pParent).
    QMenu* CreateContextMenu(QWidget* pParent);

    // The stored form of a layout, and back; Decode returns nothing for a value it cannot read or
    // that names none of the default buttons.
    QByteArray EncodeLayout(const QList<QAction*>& arrLayout) const;
    std::optional<QList<QAction*>> DecodeLayout(const QByteArray& value) const;

signals:
    // The layout was changed (customized, restored, loaded): the toolbar change notice.
    void LayoutChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    // Label, size and drop-down menu of one button, and of all of them.
    void ApplyButton(QAction* pAction);
    void ApplyButtons();
    bool IsKnown(QAction* pAction) const;
    void OnActionDestroyed(QObject* pObject);

    QList<QAction*> m_arrDefault;
    QList<QAction*> m_arrLayout;
    // The separator actions the toolbar made for the layout shown.
    QList<QAction*> m_arrSeparators;
    std::map<QAction*, QPointer<QMenu>> m_mapDropDowns;
    bool m_bLargeIcons = true;
    bool m_bShowTextLabels = true;
};
