/*
 * Builds a document, its frame and its view from runtime classes and ties them together.
 * OpenDocumentFile takes the existing document or creates one, makes a frame whose creation
 * context says which view to build, resets the document and then shows the frame. Until the frame
 * exists, a failure deletes a new document directly; after that, the document goes when the
 * frame's destruction removes its last view. AddDocument and RemoveDocument keep the pointers
 * between template and document in step.
 */
#include "DocTemplate.h"

#include "Document.h"
#include "FrameWnd.h"
#include "View.h"
#include "WinApp.h"
#include "WinThread.h"
#include "WndCreation.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
    // The cast gives null for a missing object as well as for one of the wrong class, and deleting
    // null does nothing.
    CDocument* document = dynamic_cast<CDocument*>(object);
    if (!document)
    {
        delete object;
        return nullptr;
    }
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    // Lives on the stack, so the frame and view may use it only while LoadFrame is running.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame)
    {
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
    {
        // A frame whose window came and went has deleted itself already.
        if (!AfxWindowWentDuringCreate(frame))
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    // Removing some other document must not lose the one held here.
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    pDocument->SetTitle("Untitled");
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    if (lpszPathName)
        return nullptr;
    CDocument* document = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (document)
    {
        // An open document keeps the frame of its first view; one without views gets a new frame
        // below.
        if (document->GetViewCount() > 0)
            frame = document->GetView(0)->GetParentFrame();
    }
    else
    {
        document = CreateNewDocument();
        if (!document)
            return nullptr;
        // Decides the clean-up: a document that was there before this call survives a failure.
        created = true;
    }
    if (!frame)
    {
        // The document must live through a frame that fails half-way.
        BOOL autoDelete = document->m_bAutoDelete;
        // If a half-made frame took its view away, the empty view list would make
        // OnChangedViewList close and delete the document while it is still in use here.
        document->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(document, nullptr);
        document->m_bAutoDelete = autoDelete;
        if (!frame)
        {
            if (created)
                delete document;
            return nullptr;
        }
    }
    SetDefaultTitle(document);
    // The view is already attached at this point, so on failure the frame is destroyed rather than
    // the document deleted directly.
    if (!document->OnNewDocument())
    {
        if (created)
            frame->DestroyWindow();
        return nullptr;
    }
    // This must come before InitialUpdateFrame, which compares the frame with the application's
    // main window to decide whether it takes the program's show command.
    CWinThread* thread = AfxGetThread();
    if (created && thread && !thread->m_pMainWnd)
        thread->m_pMainWnd = frame;
    InitialUpdateFrame(frame, document, bMakeVisible);
    return document;
}

void CSingleDocTemplate::CloseAllDocuments(BOOL)
{
    // This may delete the document, whose destructor then clears m_pOnlyDoc through
    // RemoveDocument.
    if (m_pOnlyDoc)
        m_pOnlyDoc->OnCloseDocument();
}
