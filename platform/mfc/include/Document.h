#pragma once
#include <afx.h>

#include "CmdTarget.h"

#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

// CDocument: the data a frame's views show. With m_bAutoDelete (the default)
// it deletes itself when its last view goes. The layer reads and writes no
// files: a document is only ever new.
class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)

public:
    CDocument() = default;
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCSTR lpszTitle);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    // DeleteContents, then not modified; TRUE.
    virtual BOOL OnNewDocument();
    virtual void DeleteContents() {}
    // Destroys the frames of every view, DeleteContents, then deletes the
    // document when m_bAutoDelete.
    virtual void OnCloseDocument();
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    int GetViewCount() const { return static_cast<int>(m_views.size()); }
    CView* GetView(int index) const { return m_views[index]; }

    BOOL m_bAutoDelete = TRUE;

protected:
    // The view list changed: a document without views closes itself.
    virtual void OnChangedViewList();

private:
    std::vector<CView*> m_views;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    CDocTemplate* m_pDocTemplate = nullptr;
    friend class CDocTemplate;
};
