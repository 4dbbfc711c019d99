/*
 * Creates an empty document and neither loads nor saves anything.
 */
#include "GameDoc.h"

IMPLEMENT_DYNCREATE(CGameDoc, CDocument)

BOOL CGameDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CGameDoc::Serialize(CArchive&)
{
}
