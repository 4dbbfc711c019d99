#pragma once
#include <afxcmn.h>

// CSortArrowHeader: a list's column header that can show a sort arrow. An
// owner-drawn item is drawn flat with its caption cut by an ellipsis and,
// in the sort column, a small triangle pointing by the sort direction.
class CSortArrowHeader : public CHeaderCtrl
{
public:
    CSortArrowHeader() = default;

    // column -1: none; ascending TRUE points the arrow up.
    void SetSortColumn(int column, BOOL ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    int GetSortAscending() const { return m_nSortAscending; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    void DrawArrow(CDC* dc, const CRect& item, int offset);

    int m_nSortColumn = -1;
    int m_nSortAscending = 0;
};
