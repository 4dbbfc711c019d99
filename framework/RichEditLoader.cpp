/*
 * Loads both rich-edit libraries, the second through one static object that keeps the module
 * handle, so repeated calls add no further reference to it.
 */
#include "RichEditLoader.h"

#include <afxcmn.h>

namespace
{
CRichEditLoader g_richEditLoader;
}

CRichEditLoader::~CRichEditLoader()
{
    if (m_hModule)
        ::FreeLibrary(m_hModule);
}

BOOL CRichEditLoader::Load()
{
    if (!m_hModule)
        m_hModule = ::LoadLibraryA("RICHED20.DLL");
    return m_hModule != nullptr;
}

BOOL LoadRichEdit()
{
    if (!AfxInitRichEdit())
        return FALSE;
    return g_richEditLoader.Load();
}
