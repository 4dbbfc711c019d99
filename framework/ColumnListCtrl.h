#pragma once
#include <afxcmn.h>

#include "SortArrowHeader.h"

// CColumnListCtrl: a report list whose columns come from a one-line
// layout, "caption|width|format|" for each column (format: a
// list-view column format in decimal, 0 left aligned). Cells are found by
// their column's caption, so the order of the columns may change freely.
class CColumnListCtrl : public CListCtrl
{
public:
    static constexpr int MAX_COLUMNS = 256;
    static constexpr int MAX_FIELDS = 1024;

    CColumnListCtrl() = default;

    // A list made here has its header subclassed once the header exists.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetColumnSpec(LPCSTR layout) { m_strColumnLayout = layout ? layout : ""; }
    const CString& GetColumnSpec() const { return m_strColumnLayout; }
    // Replaces every column by those of the column layout.
    void BuildColumns();
    // The first column whose caption equals caption ignoring case, or -1.
    int FindColumn(LPCSTR caption) const;
    // The first row whose item data is data, or -1.
    int FindItemByData(DWORD_PTR data) const;
    void ClearSelection();
    void AddExtendedStyle(DWORD bits) { SetExtendedStyle(GetExtendedStyle() | bits); }
    // A locked column's width cannot be dragged.
    void SetColumnLocked(int column, BOOL locked);

    CSortArrowHeader& GetSortHeader() { return m_header; }

protected:
    void PreSubclassWindow() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void SubclassHeader();

    CSortArrowHeader m_header;
    CString m_strColumnLayout;
    int m_nColumnLocked[MAX_COLUMNS] = {};
};
