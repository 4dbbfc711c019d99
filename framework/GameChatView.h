#pragma once
#include "GameFormView.h"

#include "ChatRichEdit.h"
#include "FacePicker.h"
#include "FlatButton.h"
#include "TableData.h"

// CGameChatView: the chat pane. A read-only output in the chat tag
// language, a one-line input box with its history and a face button that
// opens the picture-face picker. What the user types and the faces the user
// picks go to the table through the game connection, at most one every
// 2 seconds, and are echoed locally. The game's chat pane supplies the form
// template, whose rich-edit control has the output control id.
class CGameChatView : public CGameFormView
{
    DECLARE_DYNAMIC(CGameChatView)

public:
    static const int INPUT_ID = 1;
    static const int FACE_BUTTON_ID = 2;
    static const int INPUT_HEIGHT = 20;
    static const int FACE_BUTTON_SIZE = 20;
    // The longest line sent, in bytes (the chat request's text field less its terminator).
    static const int MAX_LINE_BYTES = 61;
    static const DWORD SEND_INTERVAL_MS = 2000;
    static const COLORREF CHAT_COLOR = 0x808040;
    static const COLORREF SPECTATOR_COLOR = 0x2C5858;
    static const COLORREF CALLEE_COLOR = 0x8000;
    static const COLORREF ROOM_COLOR = 0xA3835C;
    // The layout of a chat notification (the sender's chat request as the
    // server passes it on) and of a call record.
    static const int CHAT_TEXT_OFFSET = 48;
    static const int CHAT_TEXT_SIZE = 62;
    static const int CALL_CALLEE_OFFSET = 16;
    static const int CALL_RECORD_SIZE = 40;

    virtual void SendTypedText();
    virtual void SendFace(int faceId);
    // Appends a notice with links shown and the size cap raised to 3000 twips.
    virtual void ShowNotice(LPCSTR text);
    virtual void ShowSpectatorJoined(const UserRecord& record);
    virtual void ShowSpectatorLeft(const UserRecord& record);
    // data: a chat notification of length bytes.
    virtual void ShowUserSays(const void* data, int length);
    // data: a call record (the call request's layout) of length bytes.
    virtual void ShowCall(const void* data, int length);
    virtual void SetMaxFontSize(int twips);
    virtual void SetFaceButtonIcon(UINT iconId);
    // The folder of the face bitmaps, for the picker and the output.
    virtual void SetFaceFolder(LPCSTR folder);
    // Adds the lines of a text file to the input box's list.
    virtual void LoadPhrases(LPCSTR path);
    virtual void EnableLinks(BOOL enable);
    virtual void ShowFaceButton(BOOL show);
    virtual void CreateChatFont();
    virtual void CreateInputBox();
    virtual void CreateFaceButton();

    void OnInitialUpdate() override;

    CChatRichEdit& GetOutput() { return m_output; }
    CComboBox& GetInputBox() { return m_inputBox; }
    CFlatButton& GetFaceButton() { return m_faceButton; }
    CFacePicker& GetFacePicker() { return m_facePicker; }
    BOOL IsFaceButtonShown() const { return m_bFaceButtonShown; }
    int GetOutputControlId() const { return m_nOutputId; }

    // Test seam: the clock of the rate limit (GetTickCount unless replaced;
    // null restores it).
    typedef DWORD (*TickFn)();
    static void SetTickSource(TickFn source);

protected:
    CGameChatView(UINT nIDTemplate, int outputControlId);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // Opens the face picker above the face button.
    void ShowFacePicker();
    void Layout(int cx, int cy);
    // The tag that colours a user's chat line.
    CString ChatTag(int userId);
    // Whether the rate limit lets a line or face go now.
    BOOL CanSendNow() const;
    void AppendLocal(LPCSTR text);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSendTyped() { SendTypedText(); }
    void OnFaceButton() { ShowFacePicker(); }
    LRESULT OnChatAppend(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatSetInput(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatFace(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatLink(WPARAM wParam, LPARAM lParam);
    LRESULT OnChatClear(WPARAM wParam, LPARAM lParam);
    LRESULT OnGameRefresh(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    DWORD m_dwLastSendTick = 0;
    BOOL m_bSentBefore = FALSE;
    BOOL m_bFaceButtonShown = TRUE;
    CChatRichEdit m_output;
    int m_nOutputId;
    CComboBox m_inputBox;
    CFlatButton m_faceButton;
    CFacePicker m_facePicker;
    CFont m_chatFont;
};
