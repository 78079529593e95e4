#pragma once

#include "local/FileFilter.h"

#include <QDialog>
#include <QTime>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

// The name and attribute page of the filter sheet. A new page shows empty lists and every switch
// cleared; the sheet fills it from the pane's filter.
class CFilterPage1 : public QWidget {
    Q_OBJECT
public:
    explicit CFilterPage1(QWidget* pParent = nullptr);

    // The two pattern lists and the six attribute switches; nothing else of the filter is touched.
    void SetValues(const SFileFilter& filter);
    void GetValues(SFileFilter& filter) const;

private:
    QLineEdit* m_pEditInclude = nullptr;
    QLineEdit* m_pEditExclude = nullptr;
    QCheckBox* m_pCheckHidden = nullptr;
    QCheckBox* m_pCheckSystem = nullptr;
    QCheckBox* m_pCheckReadOnly = nullptr;
    QCheckBox* m_pCheckArchive = nullptr;
    QCheckBox* m_pCheckFolders = nullptr;
    QCheckBox* m_pCheckNormal = nullptr;
};

// The date and size page. A new page has the date filter off, both sizes 0 and the date range from
// GetDefaultFilterDateFrom to GetDefaultFilterDateTo (the last month up to the end of the day the
// page is built). The sizes are in KB of 1024 bytes, shown beside the values.
//
// The pickers edit the day alone: each bound keeps the time of day it was given (00:00:00 for the
// default start, 23:59:59 for the default end), so that a range confirmed once comes back to the
// second when it is edited again.
class CFilterPage2 : public QWidget {
    Q_OBJECT
public:
    explicit CFilterPage2(QWidget* pParent = nullptr);

    bool GetUseDateFilter() const;
    void SetUseDateFilter(bool bUse);
    // Seconds since 1970 UTC, read and shown on the local clock.
    void SetDates(std::int64_t timeFrom, std::int64_t timeTo);
    std::int64_t GetDateFrom() const;
    std::int64_t GetDateTo() const;
    // Values beyond the spin boxes' range (0..32767) are shown at its nearer end.
    void SetSizes(std::uint64_t nSizeAbove, std::uint64_t nSizeBelow);
    std::uint64_t GetSizeAbove() const;
    std::uint64_t GetSizeBelow() const;

private:
    void OnUseDateFilterToggled(bool bChecked);

    QCheckBox* m_pCheckUseDate = nullptr;
    QLabel* m_pLabelDateFrom = nullptr;
    QLabel* m_pLabelDateTo = nullptr;
    QDateEdit* m_pEditDateFrom = nullptr;
    QDateEdit* m_pEditDateTo = nullptr;
    QSpinBox* m_pSpinSizeAbove = nullptr;
    QSpinBox* m_pSpinSizeBelow = nullptr;
    QTime m_timeOfDayFrom;
    QTime m_timeOfDayTo;
};

// The two-page filter sheet of a pane, OK and Cancel without Apply. It is filled from a filter when
// built and changes nothing until StoreValues is called.
class CFilterSheet : public QDialog {
    Q_OBJECT
public:
    explicit CFilterSheet(const SFileFilter& filter, QWidget* pParent = nullptr);

    CFilterPage1* GetPage1() const { return m_pPage1; }
    CFilterPage2* GetPage2() const { return m_pPage2; }

    // What OK gives back: lists, switches, the date flag and the sizes always; the dates only when
    // the date filter is on, so that the range confirmed last is kept while it is off.
    void StoreValues(SFileFilter& filter) const;

private:
    QTabWidget* m_pTabs = nullptr;
    CFilterPage1* m_pPage1 = nullptr;
    CFilterPage2* m_pPage2 = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};

// Runs the sheet modally over a pane's filter. Returns true and updates the filter on OK; on Cancel
// the filter is left as it was and false is returned. Listing the folder again is the caller's part.
bool EditFilter(QWidget* pParent, SFileFilter& filter);
