#pragma once
#include <afx.h>

#include <commctrl.h>

class CBitmap;

// CImageList: an image list that deletes its handle.
class CImageList
{
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    ~CImageList() { DeleteImageList(); }

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
    // Adds a bitmap with the pixels of the mask colour transparent.
    int Add(CBitmap* bitmap, COLORREF mask);
    int Add(HICON icon) { return m_hImageList ? ImageList_AddIcon(m_hImageList, icon) : -1; }
    // A new icon of image index (the caller destroys it).
    HICON ExtractIcon(int index) { return m_hImageList ? ImageList_GetIcon(m_hImageList, index, ILD_TRANSPARENT) : nullptr; }
    BOOL Draw(HDC dc, int index, POINT point, UINT style)
    {
        return ImageList_Draw(m_hImageList, index, dc, point.x, point.y, style);
    }
    BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
};
