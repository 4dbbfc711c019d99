#pragma once
#include <afxwin.h>

// CGameDoc: the document of the game's single-document template. It holds
// nothing: everything the window shows lives in the frame's panes.
class CGameDoc : public CDocument
{
    DECLARE_DYNCREATE(CGameDoc)

public:
    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;

protected:
    CGameDoc() = default;
};
