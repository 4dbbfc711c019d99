/*
 * Fills a popup window with a grid of picture buttons read from a folder and reports the chosen
 * one. The folder must be set before the window is created, because OnCreate runs LoadFaces, which
 * hands each usable bitmap to AddFace. The slot index ties m_buttons and m_nFaceNumbers together:
 * OnCommand finds the clicked button's slot and passes its number to ChooseFace, which hides the
 * popup and notifies the owner. Losing the focus hides it too, unless the pointer is still over
 * it.
 */
#include "FacePicker.h"

#include "FrameworkMessages.h"

#include <cstdio>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CFacePicker, CWnd)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace
{
const COLORREF WHITE = RGB(255, 255, 255);
const int REMARK_SIZE = 254;

// Wraps GetCursorPos because its calling convention differs from CursorPosFn's on 32-bit Windows.
BOOL SystemCursorPos(POINT* point)
{
    return ::GetCursorPos(point);
}

CFacePicker::CursorPosFn g_cursorPos = SystemCursorPos;
}

void CFacePicker::SetCursorPosSource(CursorPosFn source)
{
    g_cursorPos = source ? source : SystemCursorPos;
}

CFacePicker::CFacePicker() = default;

CFacePicker::~CFacePicker()
{
    // Done here while the buttons and the image list still exist; members are destroyed after this
    // body.
    if (m_hWnd)
        DestroyWindow();
}

void CFacePicker::SetFolder(LPCSTR folder)
{
    m_strFolder = folder ? folder : "";
}

void CFacePicker::GetPickerSize(int* width, int* height) const
{
    if (width)
        *width = BUTTON_SIZE * FACES_PER_ROW;
    // Rounds up to whole rows: 23 faces give (23 + 9) / 10 = 3 rows, so 72 pixels.
    if (height)
        *height = BUTTON_SIZE * ((m_nFaceCount + FACES_PER_ROW - 1) / FACES_PER_ROW);
}

int CFacePicker::GetFaceNumber(int index) const
{
    return index >= 0 && index < m_nFaceCount ? m_nFaceNumbers[index] : 0;
}

CFlatButton* CFacePicker::GetFaceButton(int index)
{
    return index >= 0 && index < m_nFaceCount ? &m_buttons[index] : nullptr;
}

int CFacePicker::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_imageList.Create(IMAGE_SIZE, IMAGE_SIZE, ILC_COLOR24 | ILC_MASK, 50, 1);
    m_nFaceCount = LoadFaces();
    return 0;
}

int CFacePicker::LoadFaces()
{
    CString pattern = m_strFolder + "*.bmp";
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int index = 0;
    do
    {
        // continue goes on to the loop condition, so the next file is fetched and index stays free
        // for it.
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
            continue;
        CString path;
        path.Format("%s%s", static_cast<LPCSTR>(m_strFolder), entry.cFileName);
        HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        if (!bitmap)
            continue;
        // atoi reads the leading digits: "12.bmp" and "12a.bmp" both give 12, while "smile.bmp"
        // gives 0 and is skipped.
        int number = std::atoi(entry.cFileName);
        if (number <= 0)
        {
            ::DeleteObject(bitmap);
            continue;
        }
        AddFace(index, number, bitmap);
        ++index;
    } while (index < MAX_FACES && ::FindNextFileA(search, &entry));
    ::FindClose(search);
    return index;
}

void CFacePicker::AddFace(int index, int number, HBITMAP bitmap)
{
    if (index < 0 || index >= MAX_FACES)
    {
        // AddFace owns the bitmap from the call on, so a refused index must free it as well.
        if (bitmap)
            ::DeleteObject(bitmap);
        return;
    }
    char key[16];
    std::snprintf(key, sizeof(key), "%d", number);
    char remark[REMARK_SIZE] = {};
    ::GetPrivateProfileStringA("Remark", key, "", remark, sizeof(remark), m_strFolder + "face.ini");

    // The image list copies the picture and masks its white pixels as transparent, so the bitmap
    // can go at once.
    int image = ImageList_AddMasked(m_imageList.m_hImageList, bitmap, WHITE);
    ::DeleteObject(bitmap);

    m_nFaceNumbers[index] = number;
    if (index >= m_nFaceCount)
        m_nFaceCount = index + 1;
    int column = index % FACES_PER_ROW;
    int row = index / FACES_PER_ROW;
    // Index 23 is column 3, row 2: the button covers (72, 48) to (96, 72).
    CRect place(column * BUTTON_SIZE, row * BUTTON_SIZE, (column + 1) * BUTTON_SIZE, (row + 1) * BUTTON_SIZE);
    CFlatButton& button = m_buttons[index];
    if (!button.m_hWnd && !button.Create("", WS_CHILD | WS_VISIBLE, place, this, static_cast<UINT>(number)))
        return;
    HICON icon = image >= 0 ? ImageList_GetIcon(m_imageList.m_hImageList, image, ILD_NORMAL) : nullptr;
    if (icon)
        button.SetButtonIcon(icon, nullptr);
    button.SetTipText(remark, TRUE);
    button.SetStateColor(CFlatButton::BACK_HOVER, WHITE, FALSE);
    button.SetStateColor(CFlatButton::BACK_NORMAL, WHITE, FALSE);
    button.ShiftStateColor(CFlatButton::BACK_HOVER, -255);
}

// A face is told by its button, not by the command id: ids are 16 bits and
// a face number need not fit them.
BOOL CFacePicker::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control && HIWORD(wParam) == BN_CLICKED)
    {
        for (int i = 0; i < m_nFaceCount; ++i)
        {
            if (m_buttons[i].m_hWnd == control)
            {
                ChooseFace(m_nFaceNumbers[i]);
                return TRUE;
            }
        }
    }
    // A command of its own (not from a button) still names a face by its id.
    UINT id = LOWORD(wParam);
    if (!control && id >= 1 && id <= MAX_FACES)
    {
        ChooseFace(static_cast<int>(id));
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CFacePicker::ChooseFace(int number)
{
    // Hidden before SendMessage, which waits for the owner to handle the face, so the owner's
    // handler already finds the picker closed.
    ShowWindow(SW_HIDE);
    if (m_pOwner && m_pOwner->m_hWnd)
        m_pOwner->SendMessage(WM_CHAT_FACE, static_cast<WPARAM>(number), 0);
}

void CFacePicker::OnKillFocus(CWnd*)
{
    Default();
    CRect area;
    GetWindowRect(&area);
    POINT pointer = {};
    // Clicking a face button takes the focus from the picker with the pointer still inside; hiding
    // then would close the picker before the click is complete. If the pointer position cannot be
    // read, the picker hides.
    if (g_cursorPos(&pointer) && area.PtInRect(pointer))
        return;
    ShowWindow(SW_HIDE);
}

BOOL CFacePicker::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, WHITE);
    return TRUE;
}
