#pragma once
#include <afxwin.h>
#include <afxcmn.h>

#include "FlatButton.h"

// CFacePicker: the popup that offers every picture face of the face folder
// (one "<number>.bmp" each) as a 24 x 24 button, ten a row, with the face's
// remark from the folder's face.ini as its tooltip. Choosing one hides the
// picker and sends WM_CHAT_FACE with the face number to the owner.
class CFacePicker : public CWnd
{
public:
    static const int MAX_FACES = 256;
    static const int BUTTON_SIZE = 24;
    static const int FACES_PER_ROW = 10;
    static const int IMAGE_SIZE = 20;

    CFacePicker();
    ~CFacePicker() override;

    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* GetOwner() const { return m_pOwner; }
    // The face folder, ending with a backslash.
    void SetFolder(LPCSTR folder);
    const CString& GetFolder() const { return m_strFolder; }
    // 240 wide, 24 high for each started row.
    void GetPickerSize(int* width, int* height) const;

    // Loads the folder's faces in the order the folder lists them: files
    // that are not read-only, load as bitmaps and start with a number above
    // 0, at most MAX_FACES of them. Returns the face count.
    int LoadFaces();
    // Face index gets a button with the bitmap (which it frees) as its icon.
    void AddFace(int index, int number, HBITMAP bitmap);

    int GetFaceCount() const { return m_nFaceCount; }
    int GetFaceNumber(int index) const;
    CFlatButton* GetFaceButton(int index);
    CImageList& GetImageList() { return m_imageList; }

    // Test seam: where the pointer is, in screen coordinates (GetCursorPos
    // unless replaced; null restores it).
    typedef BOOL (*CursorPosFn)(POINT* point);
    static void SetCursorPosSource(CursorPosFn source);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnKillFocus(CWnd* pNewWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void ChooseFace(int number);

    CWnd* m_pOwner = nullptr;
    CString m_strFolder;
    CImageList m_imageList;
    int m_nFaceCount = 0;
    CFlatButton m_buttons[MAX_FACES];
    int m_nFaceNumbers[MAX_FACES] = {};
};
