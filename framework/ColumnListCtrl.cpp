/*
 * Keeps a report list's columns in step with a text layout and lets single columns refuse
 * resizing. The layout string is the shared state: BuildColumns turns it into header columns,
 * while FindColumn searches the string itself, so its answers match the list once BuildColumns has
 * run for the current layout. The subclassed header's drag notifications come back through
 * OnNotify, which checks them against the lock table.
 */
#include "ColumnListCtrl.h"

#include "TextHelpers.h"

#include <cstdlib>
#include <vector>

namespace
{
// The fields of a copy of the column layout; *count gets how many.
std::vector<char*> SplitColumnFields(std::vector<char>& copy, const CString& layout, int* count)
{
    LPCSTR text = layout;
    copy.assign(text, text + layout.GetLength() + 1);
    // The fields point into copy, so the caller must keep copy alive and unresized while it reads
    // them.
    std::vector<char*> fields(CColumnListCtrl::MAX_FIELDS, nullptr);
    *count = SplitFields(copy.data(), fields.data(), CColumnListCtrl::MAX_FIELDS, nullptr);
    return fields;
}
}

void CColumnListCtrl::BuildColumns()
{
    CHeaderCtrl* header = GetHeaderCtrl();
    int existing = header ? header->GetItemCount() : 0;
    // Deleting from the last index down keeps the remaining indexes valid.
    for (int i = existing - 1; i >= 0; --i)
        DeleteColumn(i);
    std::vector<char> copy;
    int count = 0;
    std::vector<char*> fields = SplitColumnFields(copy, m_strColumnLayout, &count);
    // Three fields make a column and a started triple is dropped: 7 fields give 7 / 3 = 2 columns.
    int columns = count / 3;
    for (int i = 0; i < columns; ++i)
        InsertColumn(i, fields[3 * i], std::atoi(fields[3 * i + 2]), std::atoi(fields[3 * i + 1]), i);
}

int CColumnListCtrl::FindColumn(LPCSTR caption) const
{
    if (!caption)
        return -1;
    std::vector<char> copy;
    int count = 0;
    std::vector<char*> fields = SplitColumnFields(copy, m_strColumnLayout, &count);
    CString wanted(caption);
    for (int i = 0; i < count / 3; ++i)
        if (wanted.CompareNoCase(fields[3 * i]) == 0)
            return i;
    return -1;
}

int CColumnListCtrl::FindItemByData(DWORD_PTR data) const
{
    int rows = GetItemCount();
    for (int i = 0; i < rows; ++i)
        if (GetItemData(i) == data)
            return i;
    return -1;
}

void CColumnListCtrl::ClearSelection()
{
    int rows = GetItemCount();
    for (int i = 0; i < rows; ++i)
        SetItemState(i, 0, LVIS_SELECTED);
}

void CColumnListCtrl::SetColumnLocked(int column, BOOL locked)
{
    if (column >= 0 && column < MAX_COLUMNS)
        m_nColumnLocked[column] = locked ? 1 : 0;
}

BOOL CColumnListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CListCtrl::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    SubclassHeader();
    return TRUE;
}

// A list being created has no header yet when its object takes it; the
// header is taken then once the list stands.
void CColumnListCtrl::PreSubclassWindow()
{
    SubclassHeader();
    CListCtrl::PreSubclassWindow();
}

void CColumnListCtrl::SubclassHeader()
{
    // A list view's header is its child with id 0. The m_hWnd test lets this run from both Create
    // and PreSubclassWindow without subclassing twice.
    HWND header = ::GetDlgItem(m_hWnd, 0);
    if (header && !m_header.m_hWnd)
        m_header.SubclassWindow(header);
}

BOOL CColumnListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* notify = reinterpret_cast<NMHDR*>(lParam);
    if (notify && (notify->code == HDN_BEGINTRACKA || notify->code == HDN_BEGINTRACKW))
    {
        // iItem lies at the same offset in the ANSI and Unicode structures, so one cast serves
        // both codes. A result of 1 stops the drag.
        int column = reinterpret_cast<NMHEADERA*>(lParam)->iItem;
        if (column >= 0 && column < MAX_COLUMNS && m_nColumnLocked[column] == 1)
        {
            *pResult = 1;
            return TRUE;
        }
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}
