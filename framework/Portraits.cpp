/*
 * Builds two image lists of player portraits, 32 and 16 pixels square, in which one index means
 * the same portrait. The large image is loaded from its bitmap file, or taken from the fallback
 * icon, and the small one is then made from the large list's image, so the large one must be added
 * first. Padding keeps the lists equally long even when an image fails.
 */
#include "Portraits.h"

#include "TableRecords.h"

#include <cstdio>

namespace
{
const int LARGE_SIZE = 32;
const int SMALL_SIZE = 16;
const UINT LIST_FLAGS = ILC_COLOR24 | ILC_MASK;
const COLORREF PORTRAIT_MASK = RGB(0, 128, 128);

int PortraitOf(const CTableRecords& records, int seat)
{
    const UserRecord* record = records.SeatedRecord(seat);
    return record ? record->portrait : 0;
}

// Loaded at the list's size, so that a bitmap of another size still makes
// exactly one image.
HBITMAP LoadPortraitBitmap(LPCSTR folder, int portrait)
{
    char path[MAX_PATH];
    int length = std::snprintf(path, sizeof(path), "%s%d_0.bmp", folder ? folder : "", portrait);
    // snprintf returns the length the full path would need, so 260 or more means it was cut off;
    // the null then leads to the fallback icon.
    if (length < 0 || length >= MAX_PATH)
        return nullptr;
    return static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, LARGE_SIZE, LARGE_SIZE, LR_LOADFROMFILE));
}

void AddLargeImage(CImageList& list, LPCSTR folder, int portrait, HICON fallback)
{
    CBitmap bitmap;
    if (bitmap.Attach(LoadPortraitBitmap(folder, portrait)) && list.Add(&bitmap, PORTRAIT_MASK) >= 0)
        return;
    list.Add(fallback);
}

void AddSmallImage(CImageList& largeList, int index, CImageList& smallList)
{
    // ExtractIcon creates a new icon, which the small list copies at its own size, so it has to be
    // destroyed here.
    HICON icon = largeList.ExtractIcon(index);
    if (!icon)
        return;
    smallList.Add(icon);
    DestroyIcon(icon);
}

// A seat whose image could not be added gets a blank one, so that the later
// seats keep their indexes.
void PadTo(CImageList& list, int count)
{
    if (list.GetImageCount() < count)
        ImageList_SetImageCount(list, count);
}
}

void LoadPortraits(const CTableRecords& records, LPCSTR portraitFolder, CImageList& largeList,
                   CImageList& smallList, HICON fallback)
{
    int seats = records.GetSeatedCount();
    if (!largeList.Create(LARGE_SIZE, LARGE_SIZE, LIST_FLAGS, seats, 1) ||
        !smallList.Create(SMALL_SIZE, SMALL_SIZE, LIST_FLAGS, seats, 1))
        return;
    for (int seat = 0; seat < seats; ++seat)
    {
        AddLargeImage(largeList, portraitFolder, PortraitOf(records, seat), fallback);
        PadTo(largeList, seat + 1);
        AddSmallImage(largeList, seat, smallList);
        PadTo(smallList, seat + 1);
    }
}

int AddPortrait(LPCSTR portraitFolder, int portrait, CImageList& largeList, CImageList& smallList, HICON fallback)
{
    int index = largeList.GetImageCount();
    if (!largeList.m_hImageList || !smallList.m_hImageList || smallList.GetImageCount() != index)
        return -1;
    AddLargeImage(largeList, portraitFolder, portrait, fallback);
    // With 5 images before, there must now be 6; otherwise the large list goes back to 5 and the
    // small list is not touched.
    if (largeList.GetImageCount() != index + 1)
    {
        ImageList_SetImageCount(largeList, index);
        return -1;
    }
    AddSmallImage(largeList, index, smallList);
    PadTo(smallList, index + 1);
    return index;
}
