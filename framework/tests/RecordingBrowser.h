/*
 * Lets a test check afterwards which address, flags, target frame, headers and post data a caller
 * passed to Navigate. Navigate copies its arguments into a Navigation, with ReadText handling the
 * two text arguments, and appends it to m_navigations, which the test reads directly. Since these
 * are copies, they stay valid after the caller has cleared its variants. References are counted
 * but the object does not delete itself, so whoever creates it decides how long it lives.
 */
#pragma once
// A stand-in for the browser control's automation object that records each
// Navigate with what its arguments held; everything else is not implemented.
#include <windows.h>
#include <exdisp.h>

#include <string>
#include <vector>

// The interface is abstract, so every method needs an override before the class can be
// instantiated. Those that return E_NOTIMPL leave their output parameters untouched.
class CRecordingBrowser : public IWebBrowser2
{
public:
    // Types are kept beside the values so that a test can tell an omitted argument from an empty
    // one. A null VARIANT pointer is recorded as VT_ILLEGAL, a default VARIANT as VT_EMPTY.
    struct Navigation
    {
        std::wstring url;
        VARTYPE flagsType;
        // Holds -1 unless the argument was a VT_I4.
        LONG flags;
        VARTYPE targetType;
        // True whenever there was no string to read: a null pointer, a type other than VT_BSTR, or
        // a null BSTR. The text is empty in each case.
        bool targetNull;
        std::wstring target;
        VARTYPE headersType;
        bool headersNull;
        std::wstring headers;
        VARTYPE postType;
        // The raw bytes of the array, including zero bytes and a terminator if the caller put one
        // in.
        std::string post;
    };
    std::vector<Navigation> m_navigations;
    // Starts at 1 for the creator, so a caller that balances its references brings it back to 1.
    // The count is changed without interlocking, so calls belong on one thread.
    LONG m_nReferences = 1;

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        // These interfaces form a single inheritance chain, so the same pointer serves for each of
        // them.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser2 || riid == IID_IWebBrowserApp ||
            riid == IID_IWebBrowser)
        {
            *object = this;
            // A successful query hands out a reference that the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        // The out pointer is cleared first, as COM requires of a failed query.
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_nReferences); }
    // Nothing is deleted at 0, so the object can live on the stack and its count can be read after
    // the last release.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_nReferences); }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // With this and GetIDsOfNames not implemented, late-bound calls fail; a navigation is recorded
    // only when Navigate is called through the interface itself.
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    STDMETHODIMP Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName, VARIANT* PostData,
                          VARIANT* Headers) override
    {
        Navigation seen = {};
        // A null BSTR stands for an empty string and must not reach the wstring, which cannot be
        // built from a null pointer. No null flag is kept for the address, so null and empty look
        // the same.
        seen.url = URL ? URL : L"";
        seen.flagsType = Flags ? Flags->vt : VT_ILLEGAL;
        // The union member is read only when the type says it holds a LONG; VT_EMPTY, for example,
        // gives -1.
        seen.flags = Flags && Flags->vt == VT_I4 ? Flags->lVal : -1;
        ReadText(TargetFrameName, seen.targetType, seen.targetNull, seen.target);
        ReadText(Headers, seen.headersType, seen.headersNull, seen.headers);
        seen.postType = PostData ? PostData->vt : VT_ILLEGAL;
        // The type must match exactly: an array passed by reference has only its type recorded.
        if (PostData && PostData->vt == (VT_ARRAY | VT_UI1))
        {
            // Both bounds are inclusive, so bounds 0 and 4 mean 4 - 0 + 1 = 5 bytes. The starting
            // values 0 and -1 describe an empty array.
            LONG low = 0, high = -1;
            SafeArrayGetLBound(PostData->parray, 1, &low);
            SafeArrayGetUBound(PostData->parray, 1, &high);
            void* data = nullptr;
            SafeArrayAccessData(PostData->parray, &data);
            seen.post.assign(static_cast<const char*>(data), static_cast<size_t>(high - low + 1));
            // Accessing the data locked the array, and its owner could not destroy it while the
            // lock remained.
            SafeArrayUnaccessData(PostData->parray);
        }
        m_navigations.push_back(seen);
        // Success is reported although nothing is loaded, so the caller goes on as after a real
        // navigation.
        return S_OK;
    }

    STDMETHODIMP GoBack() override { return E_NOTIMPL; }
    STDMETHODIMP GoForward() override { return E_NOTIMPL; }
    STDMETHODIMP GoHome() override { return E_NOTIMPL; }
    STDMETHODIMP GoSearch() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh() override { return E_NOTIMPL; }
    STDMETHODIMP Refresh2(VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP Stop() override { return E_NOTIMPL; }
    STDMETHODIMP get_Application(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Parent(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Container(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_Document(IDispatch **) override { return E_NOTIMPL; }
    STDMETHODIMP get_TopLevelContainer(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Type(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Left(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Left(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Top(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Top(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Width(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Width(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_Height(LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Height(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_LocationURL(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Busy(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP Quit() override { return E_NOTIMPL; }
    STDMETHODIMP ClientToWindow(int *, int *) override { return E_NOTIMPL; }
    STDMETHODIMP PutProperty(BSTR, VARIANT) override { return E_NOTIMPL; }
    STDMETHODIMP GetProperty(BSTR, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Name(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_HWND(SHANDLE_PTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullName(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Path(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Visible(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_StatusText(BSTR *) override { return E_NOTIMPL; }
    STDMETHODIMP put_StatusText(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP get_ToolBar(int *) override { return E_NOTIMPL; }
    STDMETHODIMP put_ToolBar(int) override { return E_NOTIMPL; }
    STDMETHODIMP get_MenuBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_FullScreen(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }
    // Calls made through this method are not recorded and leave m_navigations unchanged.
    STDMETHODIMP Navigate2(VARIANT *, VARIANT *, VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP QueryStatusWB(OLECMDID, OLECMDF *) override { return E_NOTIMPL; }
    STDMETHODIMP ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP ShowBrowserBar(VARIANT *, VARIANT *, VARIANT *) override { return E_NOTIMPL; }
    STDMETHODIMP get_ReadyState(READYSTATE *) override { return E_NOTIMPL; }
    STDMETHODIMP get_Offline(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Offline(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Silent(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Silent(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegisterAsDropTarget(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_RegisterAsDropTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_TheaterMode(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_TheaterMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_AddressBar(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_AddressBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Resizable(VARIANT_BOOL *) override { return E_NOTIMPL; }
    STDMETHODIMP put_Resizable(VARIANT_BOOL) override { return E_NOTIMPL; }
private:
    // A VT_BSTR holding "_self" gives isNull false and that text. A VT_BSTR with a null pointer
    // gives the same type but isNull true, and the text is left as the caller initialised it.
    static void ReadText(const VARIANT* value, VARTYPE& type, bool& isNull, std::wstring& text)
    {
        type = value ? value->vt : VT_ILLEGAL;
        // The order matters: bstrVal is read only after the pointer and the type have been
        // checked.
        isNull = !value || value->vt != VT_BSTR || !value->bstrVal;
        if (!isNull)
            text = value->bstrVal;
    }
};
