/*
 * Holds the list of views on a document and ties the document's life to it. AddView and RemoveView
 * keep the list and the views' back pointers in step, and when the last view leaves a
 * self-deleting document, OnChangedViewList closes it. Closing destroys the frames and then
 * perhaps the document, so callers must not count on it after RemoveView or OnCloseDocument.
 */
#include "Document.h"

#include "DocTemplate.h"
#include "FrameWnd.h"
#include "View.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument()
{
    // Views that outlive the document must not keep a pointer to it.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    for (CView* view : m_views)
    {
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Destroying a frame takes its views away; the document must outlive that.
    BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // The loop starts from the front each time, because destroying one frame can remove several
    // views and would invalidate an iterator.
    while (!m_views.empty())
    {
        CView* view = m_views.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame)
            frame->DestroyWindow();
        else
            view->DestroyWindow();
        // A view that was not destroyed would keep the loop going.
        if (!m_views.empty() && m_views.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return TRUE;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    for (CView* view : m_views)
    {
        // The sender is left out, as the change came from it; a null sender updates all views.
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::AddView(CView* pView)
{
    if (pView->m_pDocument == this)
        return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto found = std::find(m_views.begin(), m_views.end(), pView);
    if (found == m_views.end())
        return;
    m_views.erase(found);
    pView->m_pDocument = nullptr;
    // Comes last, since it can delete this document.
    OnChangedViewList();
}

void CDocument::OnChangedViewList()
{
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}
