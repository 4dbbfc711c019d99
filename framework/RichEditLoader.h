#pragma once
#include <WinTypes.h>

// The Rich Edit 2.0 library (RICHED20.DLL) of the process: loaded once and
// freed when the process ends, after every control is gone.
class CRichEditLoader
{
public:
    CRichEditLoader() = default;
    CRichEditLoader(const CRichEditLoader&) = delete;
    CRichEditLoader& operator=(const CRichEditLoader&) = delete;
    ~CRichEditLoader();

    // TRUE when the library is loaded; a load that failed is tried again.
    BOOL Load();
    BOOL IsLoaded() const { return m_hModule != nullptr; }

private:
    HMODULE m_hModule = nullptr;
};

// Loads the rich-edit libraries that the chat output needs (Rich Edit 1.0
// through the MFC layer, then 2.0, whose "RichEdit20A" class it uses); the
// application calls it at start-up. FALSE when one of them is missing.
BOOL LoadRichEdit();
