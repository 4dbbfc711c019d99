/*
 * Checks an address and has it opened on a thread of its own. LaunchBrowser copies all the thread
 * needs into a LaunchRequest, which LaunchThread then owns; the thread calls the opener and lets
 * PostDone send the done block to the notify window. Blocks on their way are noted in one
 * lock-guarded book shared by all threads, and the receiver claims its block there with
 * TakeBrowserDoneBlock before using it.
 */
#include "UrlLauncher.h"

#include <cctype>
#include <cstring>

#ifdef _WIN32
#include "NepLog.h"
#include "TextHelpers.h"

#include <objbase.h>
#include <process.h>
#include <shellapi.h>

#include <memory>
#include <new>
#include <set>
#include <utility>
#endif

namespace
{
const int MAX_URL_LENGTH = 259;

// Only text is folded to lower case, so the prefix must already be lower case. A shorter text
// differs at its terminator, which ends the loop before anything behind it is read.
bool StartsWithNoCase(const char* text, const char* lowerPrefix)
{
    for (; *lowerPrefix != '\0'; ++text, ++lowerPrefix)
    {
        if (std::tolower(static_cast<unsigned char>(*text)) != *lowerPrefix)
            return false;
    }
    return true;
}

bool IsControlByte(char ch)
{
    unsigned char byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7F;
}
}

bool IsOpenableUrl(const char* url)
{
    if (!url || !(StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")))
        return false;
    for (int length = 0; url[length] != '\0'; ++length)
    {
        // Index 259 is reached only when there is a 260th character, so 259 characters pass and,
        // with the terminator, exactly fill BrowserDoneBlock's url.
        if (length == MAX_URL_LENGTH || IsControlByte(url[length]) || url[length] == '"')
            return false;
    }
    return true;
}

#ifdef _WIN32
namespace
{
const int LOGGED_URL_SIZE = 65;

void ShellOpen(const char* quotedArgument)
{
    // The shell may hand the address to COM objects, so the thread needs COM.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteA(nullptr, nullptr, "iexplore", quotedArgument, nullptr, SW_SHOWNORMAL);
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
}

UrlOpenerFn g_pfnOpener = ShellOpen;

struct LaunchRequest
{
    UrlOpenerFn opener;
    std::unique_ptr<char[]> quotedArgument;
    std::unique_ptr<BrowserDoneBlock> done;     // null when nobody is told
    UINT doneMessage;
};

// The blocks posted and not yet taken: a receiver frees only those.
struct DoneBlockBook
{
    DoneBlockBook() { ::InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::set<const BrowserDoneBlock*> posted;
};

DoneBlockBook& Book()
{
    static DoneBlockBook* book = new DoneBlockBook;     // outlives every launch thread
    return *book;
}

void NoteBlock(const BrowserDoneBlock* block, bool posted)
{
    DoneBlockBook& book = Book();
    ::EnterCriticalSection(&book.lock);
    if (posted)
        book.posted.insert(block);
    else
        book.posted.erase(block);
    ::LeaveCriticalSection(&book.lock);
}

void PostDone(LaunchRequest& request)
{
    if (!request.done)
        return;
    HWND window = request.done->window;
    // The block is noted before it is posted, because the receiver may handle the message before
    // PostMessageA returns and would then not find it in the book.
    NoteBlock(request.done.get(), true);
    // After a successful post the receiver may already have deleted the block, so it is only
    // released here, not read. After a failed post it is struck from the book and freed with the
    // request.
    if (::PostMessageA(window, request.doneMessage, reinterpret_cast<WPARAM>(request.done.get()), 0))
        request.done.release();
    else
        NoteBlock(request.done.get(), false);
}

unsigned __stdcall LaunchThread(void* parameter)
{
    std::unique_ptr<LaunchRequest> request(static_cast<LaunchRequest*>(parameter));
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // An exception must not leave the thread function. PostDone runs after a caught one too, so
    // the window still gets its message.
    try
    {
        request->opener(request->quotedArgument.get());
    }
    catch (...)
    {
        NepLog("opening the browser failed");
    }
    PostDone(*request);
    ::SetCursor(old);
    return 0;
}

// Null means either no window or no memory; LaunchBrowser tells the two apart by looking at
// notifyWindow again.
std::unique_ptr<BrowserDoneBlock> MakeDoneBlock(HWND window, const char* url)
{
    if (!window)
        return nullptr;
    std::unique_ptr<BrowserDoneBlock> block(new (std::nothrow) BrowserDoneBlock());
    if (block)
    {
        block->window = window;
        CopyTextCut(block->url, url, BROWSER_URL_SIZE);
    }
    return block;
}

// The start of url for the log, control characters shown as '?' so that an
// address cannot break the log's lines.
void LoggableUrl(const char* url, char* out)
{
    CopyTextCut(out, url, LOGGED_URL_SIZE);
    for (char* at = out; *at != '\0'; ++at)
    {
        if (IsControlByte(*at))
            *at = '?';
    }
}

std::unique_ptr<char[]> QuoteUrl(const char* url)
{
    size_t length = std::strlen(url);
    // Two quotes and the terminator make the 3 extra bytes: an 8-character address takes 11.
    std::unique_ptr<char[]> quoted(new (std::nothrow) char[length + 3]);
    if (quoted)
    {
        quoted[0] = '"';
        std::memcpy(quoted.get() + 1, url, length);
        quoted[length + 1] = '"';
        quoted[length + 2] = '\0';
    }
    return quoted;
}

bool StartLaunchThread(std::unique_ptr<LaunchRequest> request)
{
    uintptr_t thread = _beginthreadex(nullptr, 0, LaunchThread, request.get(), 0, nullptr);
    if (thread == 0)
        return false;
    // The running thread owns the request now and may already have deleted it, so release only
    // drops the pointer. If the thread did not start, the early return frees the request instead.
    request.release();
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

void LogUrl(const char* what, const char* url)
{
    char shown[LOGGED_URL_SIZE];
    LoggableUrl(url, shown);
    NepLog("%s %s", what, shown);
}
}

BOOL TakeBrowserDoneBlock(const BrowserDoneBlock* block)
{
    if (!block)
        return FALSE;
    DoneBlockBook& book = Book();
    ::EnterCriticalSection(&book.lock);
    // The address is only looked up, not dereferenced. Erasing it makes a second call for the same
    // block return FALSE.
    BOOL known = book.posted.erase(block) == 1;
    ::LeaveCriticalSection(&book.lock);
    return known;
}

void SetUrlOpener(UrlOpenerFn opener)
{
    // LaunchBrowser copies the pointer into each request, so a change affects later launches only.
    g_pfnOpener = opener ? opener : ShellOpen;
}

BOOL LaunchBrowser(const char* url, HWND notifyWindow, UINT message)
{
    if (!IsOpenableUrl(url))
    {
        // A null url can arrive here; CopyTextCut turns it into an empty text for the log.
        LogUrl("refused to open", url);
        return FALSE;
    }
    std::unique_ptr<LaunchRequest> request(
        new (std::nothrow) LaunchRequest{g_pfnOpener, QuoteUrl(url), MakeDoneBlock(notifyWindow, url), message});
    if (!request || !request->quotedArgument || (notifyWindow && !request->done) ||
        !StartLaunchThread(std::move(request)))
    {
        LogUrl("could not start opening", url);
        return FALSE;
    }
    return TRUE;
}
#endif
