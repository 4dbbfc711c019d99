/*
 * Feeds chat markup to a CChatRichEdit and reads the control back to see what arrived. ReadRuns
 * walks the text one character at a time and joins neighbours of equal look into TextRun values,
 * so a table can state the expected result of a line as a short list. PicturePositions finds the
 * faces as OLE objects, and RenderedPixelsOf identifies a face by the colour it is drawn in. OLE
 * is started once for all tests, while the fixture prepares a new control for each. The log
 * observer and the bitmap inserter are global hooks, which the test that sets them also resets.
 */
#include "ChatRichEdit.h"

#include "NepLog.h"
#include "RichEditBitmap.h"
#include "RichEditLoader.h"

#include <PixelCanvas.h>

#include <afxdisp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const UINT ID_OUTPUT = 1005;
const int OUTPUT_WIDTH = 360;
const int OUTPUT_HEIGHT = 120;
const char SIMSUN[] = "\xCB\xCE\xCC\xE5";       // 宋体 in code page 936
// ReadRuns masks the reported effects with these, as the control can also report others, such as
// CFE_AUTOCOLOR, that the tables do not list.
const DWORD SHOWN_EFFECTS = CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK;
// Each test face has a colour of its own, so counting a colour tells which file was loaded: number
// 12 is blue, number 123 magenta.
const COLORREF FACE_RED = RGB(255, 0, 0);
const COLORREF FACE_GREEN = RGB(0, 160, 0);
const COLORREF FACE_BLUE = RGB(0, 0, 255);
const COLORREF FACE_MAGENTA = RGB(255, 0, 255);
// What a picture face stands for in the text read back.
const char PICTURE[] = "#";

// OLE for every test, as the application enters it at start-up.
class OleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
};
// Registered during static initialisation, before the tests run. Googletest owns the object and
// deletes it, so it must not be deleted here.
const ::testing::Environment* const g_oleEnvironment = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

std::string FaceFolder()
{
    std::string folder = CHAT_FACE_FOLDER;
    for (char& ch : folder)
        if (ch == '/')
            ch = '\\';
    return folder;
}

// One stretch of text read back from the control with one look.
struct TextRun
{
    std::string text;
    // In twentieths of a point, as the control reports it: 180 is 9 points.
    LONG size;
    COLORREF colour;
    std::string face;
    DWORD effects;
};

// Lets a failed comparison print the run. The colour is in hex as a COLORREF, with blue in the
// highest of its three bytes, and the stream is set back to decimal each time.
std::ostream& operator<<(std::ostream& out, const TextRun& run)
{
    return out << "{\"" << run.text << "\" " << run.size << " 0x" << std::hex << run.colour << std::dec << " \""
               << run.face << "\" effects 0x" << std::hex << run.effects << std::dec << "}";
}

bool operator==(const TextRun& left, const TextRun& right)
{
    return left.text == right.text && left.size == right.size && left.colour == right.colour &&
           left.face == right.face && left.effects == right.effects;
}

// The positions of the control's OLE objects.
std::vector<LONG> PicturePositions(CRichEditCtrl& control)
{
    std::vector<LONG> positions;
    // The interface comes with a reference added, which the Release below gives back.
    IRichEditOle* ole = control.GetIRichEditOle();
    if (!ole)
        return positions;
    for (LONG i = 0; i < ole->GetObjectCount(); ++i)
    {
        REOBJECT object = {};
        // GetObject checks the size field, so it has to be filled in before the call.
        object.cbStruct = sizeof(object);
        // Asks for no interface pointers, so there is nothing to release for each object.
        if (SUCCEEDED(ole->GetObject(i, &object, REO_GETOBJ_NO_INTERFACES)))
            positions.push_back(object.cp);
    }
    ole->Release();
    return positions;
}

long TextEnd(CRichEditCtrl& control)
{
    // Counts characters, not bytes, in UTF-16 (1200), to match the positions SetSel takes: two
    // double-byte characters count as 2, and a paragraph end as 1.
    return control.GetTextLengthEx(GTL_NUMCHARS | GTL_PRECISE, 1200);
}

// The control's text character by character, grouped into runs of one look;
// a picture reads as PICTURE.
std::vector<TextRun> ReadRuns(CRichEditCtrl& control)
{
    std::vector<LONG> pictures = PicturePositions(control);
    std::vector<TextRun> runs;
    long end = TextEnd(control);
    for (long at = 0; at < end; ++at)
    {
        // A selection of one character has one look, so the format read is exact. The loop leaves
        // the last character selected, and a later AppendMarkup must still write at the end.
        control.SetSel(at, at + 1);
        CHARFORMAT2A cf = {};
        control.GetSelectionCharFormat(cf);
        bool picture = std::find(pictures.begin(), pictures.end(), at) != pictures.end();
        std::string text = picture ? PICTURE : std::string(control.GetSelText());
        TextRun run = {text, cf.yHeight, cf.crTextColor, cf.szFaceName, cf.dwEffects & SHOWN_EFFECTS};
        // Compares all but the text. A picture with the look of its neighbours joins their run, so
        // "ab", a face and "cd" read as one run "ab#cd".
        if (!runs.empty() && runs.back().size == run.size && runs.back().colour == run.colour &&
            runs.back().face == run.face && runs.back().effects == run.effects)
            runs.back().text += text;
        else
            runs.push_back(run);
    }
    return runs;
}

// Pixels of the colour in the control's client area drawn into a memory DC,
// so that the test needs nothing of the shared display.
int RenderedPixelsOf(CRichEditCtrl& control, COLORREF colour)
{
    CPixelCanvas canvas(OUTPUT_WIDTH, OUTPUT_HEIGHT);
    canvas.Fill(RGB(255, 255, 255));
    control.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    // Turns a COLORREF, which has red in its lowest byte, into the canvas's order with red
    // highest: FACE_RED goes from 0x0000FF to 0xFF0000.
    DWORD rgb = GetRValue(colour) << 16 | GetGValue(colour) << 8 | GetBValue(colour);
    return canvas.CountColour({0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT}, rgb);
}

// The inside of a 20 x 20 test face: its own colour.
const int FACE_INSIDE = 18 * 18;

class ChatRichEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before Create, because the rich edit window class exists only once its library
        // is loaded.
        ASSERT_TRUE(LoadRichEdit());
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "chat", WS_POPUP, 0, 0, OUTPUT_WIDTH + 20, OUTPUT_HEIGHT + 20,
                                      nullptr, nullptr));
        ASSERT_TRUE(m_output.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                                    CRect(0, 0, OUTPUT_WIDTH, OUTPUT_HEIGHT), &m_parent, ID_OUTPUT));
        // As the chat pane prepares it.
        m_output.SetReadOnly(TRUE);
        m_output.SetMaxSize(300);
        m_output.SetChatFont();
        m_output.SetLinksAllowed(FALSE);
        m_output.SetFaceFolder(FaceFolder().c_str());
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    CWnd m_parent;
    CChatRichEdit m_output;
};


// The look of text without a tag: SimSun of 180 twips in black, with no effects.
TextRun Plain(const std::string& text)
{
    return {text, 180, 0, SIMSUN, 0};
}

TextRun Look(const std::string& text, LONG size, COLORREF colour, const std::string& face, DWORD effects)
{
    return {text, size, colour, face, effects};
}

struct MarkupCase
{
    const char* name;
    int maxSize;
    BOOL links;
    std::string text;
    std::vector<TextRun> runs;
};

void ExpectRuns(const std::vector<TextRun>& expected, const std::vector<TextRun>& actual)
{
    // Ends this helper when the counts differ, so the loop does not index past the shorter list;
    // the runs found are printed with the failure.
    ASSERT_EQ(expected.size(), actual.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], actual[i]) << "run " << i;
}

const std::string FORTY_LETTERS(40, 'A');
const std::string SONG = "\xCB\xCE";                // 宋
const std::string NI_HAO = "\xC4\xE3\xBA\xC3";      // 你好
const std::string SHI_JIE = "\xCA\xC0\xBD\xE7";     // 世界

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// A tag's keys, parted by commas, set the look of the text after it: c the colour, s the size, f
// the face and e the effects. An empty tag, a closing tag or the end of the append brings back the
// plain look.
TEST_F(ChatRichEditTest, TagTableReadsBackRunByRun)
{
    // The effect letters are b, i, u and l. In "<e=b,f=Arial>" no comma ends the face name, so the
    // name is empty, and the "i" and "l" of "Arial" count as italic and link beside the bold; with
    // links off the "l" has no effect.
    const DWORD B = CFE_BOLD, I = CFE_ITALIC, U = CFE_UNDERLINE, L = CFE_LINK;
    // The face field holds 31 bytes and a terminating zero. Forty letters are therefore cut to 31,
    // while twenty double-byte characters are cut to 15, or 30 bytes, because a sixteenth would be
    // split in half. A size above the maximum of 300 becomes 300, and zero or a negative size
    // gives the default 180. The colour 10715996 is 0xA3835C.
    const MarkupCase cases[] = {
        {"no tag", 300, FALSE, "abc", {Plain("abc")}},
        {"colour, then the empty tag", 300, FALSE, "<c=255>red<>plain",
         {Look("red", 180, 255, SIMSUN, 0), Plain("plain")}},
        {"size lowered to the maximum", 300, FALSE, "<s=5000>big", {Look("big", 300, 0, SIMSUN, 0)}},
        {"size under the maximum", 300, FALSE, "<s=240>mid", {Look("mid", 240, 0, SIMSUN, 0)}},
        {"face name without a comma is empty; its letters count as effects", 300, TRUE, "<e=b,f=Arial>x",
         {Look("x", 180, 0, "", B | I | L)}},
        {"link letter without links", 300, FALSE, "<e=b,f=Arial>x", {Look("x", 180, 0, "", B | I)}},
        {"face and size", 300, FALSE, "<f=Arial,s=200>x", {Look("x", 200, 0, "Arial", 0)}},
        {"bold and underlined", 300, FALSE, "<e=bu>x", {Look("x", 180, 0, SIMSUN, B | U)}},
        {"link while allowed", 300, TRUE, "<e=l>x", {Look("x", 180, 0, SIMSUN, L)}},
        {"lone < in the text", 300, FALSE, "x<y", {Plain("x<y")}},
        {"closing tag restores the plain look", 300, FALSE, "[<c=255>name</c>]",
         {Plain("["), Look("name", 180, 255, SIMSUN, 0), Plain("]")}},
        {"double-byte text", 300, FALSE, "<c=255>" + NI_HAO + "<>" + SHI_JIE,
         {Look(NI_HAO, 180, 255, SIMSUN, 0), Plain(SHI_JIE)}},
        {"special user's line", 300, FALSE, " me: <c=255,e=b,s=300>hi<>",
         {Plain(" me: "), Look("hi", 300, 255, SIMSUN, B)}},
        {"welcome line", 300, FALSE, " hello<s=180,c=10715996,e=b>room",
         {Plain(" hello"), Look("room", 180, 0xA3835C, SIMSUN, B)}},
        {"40-character face is cut to its field", 300, FALSE, "<f=" + FORTY_LETTERS + ",s=200>x",
         {Look("x", 200, 0, std::string(31, 'A'), 0)}},
        {"double-byte face is cut between characters", 300, FALSE, "<f=" + Repeat(SONG, 20) + ",>x",
         {Look("x", 180, 0, Repeat(SONG, 15), 0)}},
        {"negative size takes the default", 300, FALSE, "<s=-5,c=255>x", {Look("x", 180, 255, SIMSUN, 0)}},
        {"zero size takes the default", 300, FALSE, "<s=0,c=255>x", {Look("x", 180, 255, SIMSUN, 0)}},
        {"lone <", 300, FALSE, "<", {Plain("<")}},
        {"lone < after a tag", 300, FALSE, "<c=255>a<", {Look("a", 180, 255, SIMSUN, 0), Plain("<")}},
        {"unclosed tag is text", 300, FALSE, "ab<s=300,c=255", {Plain("ab<s=300,c=255")}},
        {"tag without text", 300, FALSE, "<c=255>", {}},
        {"keys in the text are text", 300, FALSE, "<c=255>s=5000", {Look("s=5000", 180, 255, SIMSUN, 0)}},
    };
    for (const MarkupCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Empties the control the cases share, then sets the limit and the link flag before the
        // append they apply to.
        m_output.SetSel(0, -1);
        m_output.ReplaceSel("");
        m_output.SetMaxSize(test.maxSize);
        m_output.SetLinksAllowed(test.links);
        m_output.AppendMarkup(test.text.c_str());
        ExpectRuns(test.runs, ReadRuns(m_output));
    }
}

TEST_F(ChatRichEditTest, NothingCarriesOverFromOneAppendToTheNext)
{
    // The comma after "Arial" ends the name, so here the face is taken.
    m_output.AppendMarkup("<e=bui,c=255,s=300,f=Arial,>loud");
    m_output.AppendMarkup("quiet");
    ExpectRuns({Look("loud", 300, 255, "Arial", CFE_BOLD | CFE_UNDERLINE | CFE_ITALIC), Plain("quiet")},
               ReadRuns(m_output));
}

TEST_F(ChatRichEditTest, LinesEndInParagraphs)
{
    m_output.AppendMarkup("one\r\n");
    m_output.AppendMarkup("<c=255>two\n");
    m_output.AppendMarkup("three");
    EXPECT_EQ(3, m_output.GetLineCount());
    // Each line end counts as one character, even when given as "\r\n": "one" and its end fill 0
    // to 3, so the second line starts at 4 and the third at 8.
    EXPECT_EQ(0, m_output.LineIndex(0));
    EXPECT_EQ(4, m_output.LineIndex(1));
    EXPECT_EQ(8, m_output.LineIndex(2));
    m_output.SetSel(4, 7);
    EXPECT_STREQ("two", m_output.GetSelText());
}

TEST_F(ChatRichEditTest, FaceGoesWhereItsTagStands)
{
    m_output.AppendMarkup("ab<><z=12>cd");
    ExpectRuns({Plain(std::string("ab") + PICTURE + "cd")}, ReadRuns(m_output));
    EXPECT_EQ(std::vector<LONG>{2}, PicturePositions(m_output));
    // The 20 x 20 face has 18 x 18 = 324 pixels of its own colour; exactly that many means one
    // whole picture, drawn once.
    EXPECT_EQ(FACE_INSIDE, RenderedPixelsOf(m_output, FACE_BLUE));
    EXPECT_EQ(0, RenderedPixelsOf(m_output, FACE_GREEN));
}

TEST_F(ChatRichEditTest, EchoedFaceLandsAtTheEndOfTheText)
{
    m_output.AppendMarkup(" me: <><z=3>\n");
    m_output.AppendMarkup("<><z=1>");
    // " me: " fills 0 to 4, the first face is at 5, the line end at 6 and the second face at 7.
    EXPECT_EQ((std::vector<LONG>{5, 7}), PicturePositions(m_output));
    EXPECT_EQ(FACE_INSIDE, RenderedPixelsOf(m_output, FACE_GREEN));
    EXPECT_EQ(FACE_INSIDE, RenderedPixelsOf(m_output, FACE_RED));
}

// Of "1234" the first three digits give face 123. The 4 is dropped and does not turn up as text,
// as the single run shows.
TEST_F(ChatRichEditTest, FaceNumberIsReadFromThreeDigits)
{
    m_output.AppendMarkup("<><z=1234>");
    EXPECT_EQ(std::vector<LONG>{0}, PicturePositions(m_output));
    EXPECT_EQ(FACE_INSIDE, RenderedPixelsOf(m_output, FACE_MAGENTA));
    ExpectRuns({Plain(PICTURE)}, ReadRuns(m_output));
}

TEST_F(ChatRichEditTest, FaceRightAfterTextComesAfterThatText)
{
    m_output.AppendMarkup("x<c=255>ab<z=3>cd");
    std::vector<LONG> pictures = PicturePositions(m_output);
    ASSERT_EQ(1u, pictures.size());
    // "x", "a" and "b" fill 0 to 2. A face put in place of the selected text instead of after it
    // would swallow the "ab".
    EXPECT_EQ(3, pictures[0]) << "the text before the face stays";
    m_output.SetSel(0, 3);
    EXPECT_STREQ("xab", m_output.GetSelText());
    m_output.SetSel(TextEnd(m_output) - 2, TextEnd(m_output));
    EXPECT_STREQ("cd", m_output.GetSelText());
}

TEST_F(ChatRichEditTest, MissingOrUnreadableFacesInsertNothing)
{
    struct MissingCase
    {
        const char* name;
        const char* text;
    };
    const MissingCase cases[] = {
        {"no such file", "a<><z=99>b"},
        {"not a bitmap", "a<><z=7>b"},
        {"a folder", "a<><z=5>b"},
        {"no number", "a<><z=x>b"},
        {"negative", "a<><z=-1>b"},
    };
    for (const MissingCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_output.SetSel(0, -1);
        m_output.ReplaceSel("");
        m_output.AppendMarkup(test.text);
        EXPECT_TRUE(PicturePositions(m_output).empty());
        ExpectRuns({Plain("ab")}, ReadRuns(m_output));
    }
    // Face 12 loads in the other tests, so here its absence comes from the empty folder.
    m_output.SetFaceFolder("");
    m_output.SetSel(0, -1);
    m_output.ReplaceSel("");
    m_output.AppendMarkup("a<><z=12>b");
    EXPECT_TRUE(PicturePositions(m_output).empty()) << "without a face folder";
}

std::vector<std::string> g_logLines;

// Takes the inserter's place and fails. It deletes the bitmap it is handed, as nothing else would
// release the handle after the failure it reports.
HRESULT RefuseBitmap(IRichEditOle*, HBITMAP bitmap)
{
    DeleteObject(bitmap);
    return E_OUTOFMEMORY;
}

TEST_F(ChatRichEditTest, OleFailureSkipsThePictureAndTheLineGoesOn)
{
    g_logLines.clear();
    // The lambda captures nothing, since the hook takes a plain function; that is why the lines go
    // to a global.
    NepLogSetObserver([](const char* text) { g_logLines.push_back(text); });
    ChatSetBitmapInserter(RefuseBitmap);
    m_output.AppendMarkup("a<><z=12>b");
    // Both hooks are reset before the checks, because a failed ASSERT leaves the test at once and
    // would let them act on later tests.
    ChatSetBitmapInserter(nullptr);
    NepLogSetObserver(nullptr);
    EXPECT_TRUE(PicturePositions(m_output).empty());
    ExpectRuns({Plain("ab")}, ReadRuns(m_output));
    ASSERT_EQ(1u, g_logLines.size());
    // E_OUTOFMEMORY is 0x8007000E, and the log is expected to show it in lower-case hex.
    EXPECT_NE(std::string::npos, g_logLines[0].find("8007000e")) << g_logLines[0];

    m_output.AppendMarkup("<><z=12>");
    EXPECT_EQ(std::vector<LONG>{2}, PicturePositions(m_output)) << "the real insertion is back";
}

TEST_F(ChatRichEditTest, HostileTextsLeaveTheOutputWorking)
{
    // Broken tags, overlong keys and values, numbers too large for an integer, and lead bytes
    // without their second byte. The text with a zero inside arrives as "a", because c_str() is
    // read up to the first zero.
    const std::string texts[] = {
        "<",
        "<<<<<<",
        ">>>><<>><>",
        "<s=",
        "<z=",
        "<f=",
        "<e=",
        "<" + std::string(5000, 's') + "=" + std::string(5000, '9') + ">",
        "<f=" + std::string(5000, 'F') + ",>x",
        "<c=99999999999999999999,s=-99999999999999999999>x",
        "\xB0",
        "<f=\xB0,>x\xB0",
        "\xFF\xFF<\xFF>\xFF",
        std::string("a\0b", 3),
        "\x01\x02\x1B[0m\x7F",
    };
    for (const std::string& text : texts)
        m_output.AppendMarkup(text.c_str());
    m_output.AppendMarkup(nullptr);
    // What the texts leave behind is not checked; the end is measured so that the next line can be
    // found after it.
    long before = TextEnd(m_output);
    m_output.AppendMarkup("<c=255>still here");
    m_output.SetSel(before, TextEnd(m_output));
    EXPECT_STREQ("still here", m_output.GetSelText());
    CHARFORMAT2A cf = {};
    m_output.GetSelectionCharFormat(cf);
    // Colour 255 comes from the new tag and size 180 is the default, so no look was left over from
    // the texts above.
    EXPECT_EQ(COLORREF(255), cf.crTextColor);
    EXPECT_EQ(180, cf.yHeight);
}

TEST_F(ChatRichEditTest, ScrollsToTheNewestLine)
{
    for (int line = 0; line < 60; ++line)
        m_output.AppendMarkup("a line of chat\n");
    m_output.AppendMarkup("<c=255>newest");
    // The 120-pixel control shows about ten lines of 12 pixels, so of 61 lines the first visible
    // one lies well past 40 once the control has scrolled down.
    EXPECT_GT(m_output.GetFirstVisibleLine(), 40);
    POINTL last = {};
    // The rich edit form of this message takes the point to fill in wParam and the character in
    // lParam.
    m_output.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), TextEnd(m_output) - 1);
    EXPECT_GE(last.y, 0);
    EXPECT_LT(last.y, OUTPUT_HEIGHT);
}

TEST_F(ChatRichEditTest, TextLimitIsRaisedForCreatedAndSubclassedControls)
{
    EXPECT_EQ(CChatRichEdit::TEXT_LIMIT, m_output.GetLimitText());

    // Made by Windows first and attached afterwards, as a control from a dialog template is, so
    // the limit has to be raised on that path as well.
    HWND raw = CreateWindowExA(0, "RichEdit20A", nullptr, WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 100, 100,
                               m_parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(raw);
    CChatRichEdit formControl;
    ASSERT_TRUE(formControl.SubclassWindow(raw));
    EXPECT_EQ(CChatRichEdit::TEXT_LIMIT, formControl.GetLimitText());
    // Far past the control's default limit, and read-only as the chat pane
    // leaves it. (Windows stops a program's writes at the limit, Wine does not:
    // the raised limit itself is checked above.)
    std::string chunk;
    // 250 lines of 79 letters and a line end are 20000 characters; five appends and "end" give the
    // 100003 checked below, which also shows that nothing was trimmed.
    for (int line = 0; line < 250; ++line)
        chunk += std::string(79, 'x') + "\n";
    for (int i = 0; i < 5; ++i)
        formControl.AppendMarkup(chunk.c_str());
    formControl.AppendMarkup("end");
    EXPECT_EQ(100003, TextEnd(formControl));
    formControl.DestroyWindow();
}

TEST_F(ChatRichEditTest, OldestLinesMakeWayForNewOnes)
{
    m_output.SetKeptLength(1000);
    char line[32];
    for (int n = 0; n < 400; ++n)
    {
        std::snprintf(line, sizeof(line), "<c=%d>line %03d\n", n, n);
        m_output.AppendMarkup(line);
        ASSERT_LE(TextEnd(m_output), 1000 + 9) << "after line " << n;
    }
    m_output.SetSel(0, 8);
    std::string first = static_cast<LPCSTR>(m_output.GetSelText());
    EXPECT_EQ("line ", first.substr(0, 5)) << "only whole lines go";
    m_output.SetSel(TextEnd(m_output) - 9, TextEnd(m_output) - 1);
    EXPECT_STREQ("line 399", m_output.GetSelText());
    CHARFORMAT2A cf = {};
    m_output.GetSelectionCharFormat(cf);
    EXPECT_EQ(COLORREF(399), cf.crTextColor) << "the kept lines keep their look";

    // A face after the trim still lands at the end.
    for (int n = 0; n < 80; ++n)
        m_output.AppendMarkup("line xyz\n");
    // The 80 lines before add 720 characters and so force more trimming; the face must go by the
    // end as it is after that, not by an earlier position.
    m_output.AppendMarkup("<><z=12>");
    EXPECT_EQ(std::vector<LONG>{TextEnd(m_output) - 1}, PicturePositions(m_output));
}

TEST_F(ChatRichEditTest, ChatFontIsSimSunOfTwelvePixels)
{
    LOGFONTA font = {};
    ASSERT_EQ(static_cast<int>(sizeof(font)), m_output.GetChatFont()->GetLogFont(&font));
    // A negative height gives the size of the characters themselves in pixels; at 96 dots an inch
    // 12 pixels are 9 points, or 180 twips.
    EXPECT_EQ(-12, font.lfHeight);
    EXPECT_EQ(FW_NORMAL, font.lfWeight);
    EXPECT_EQ(GB2312_CHARSET, font.lfCharSet);
    EXPECT_EQ(OUT_STROKE_PRECIS, font.lfOutPrecision);
    EXPECT_EQ(CLIP_STROKE_PRECIS, font.lfClipPrecision);
    EXPECT_EQ(DRAFT_QUALITY, font.lfQuality);
    EXPECT_EQ(VARIABLE_PITCH, font.lfPitchAndFamily);
    EXPECT_STREQ(SIMSUN, font.lfFaceName);
    // The control took it as its default look: 12 pixels are 9 points.
    CHARFORMAT2A cf = {};
    m_output.GetDefaultCharFormat(cf);
    EXPECT_STREQ(SIMSUN, cf.szFaceName);
    EXPECT_EQ(180, cf.yHeight);
    EXPECT_EQ(GB2312_CHARSET, cf.bCharSet);

    // The handle is noted before the second call, after which GetObjectType returns 0 for it
    // because the font is gone.
    HGDIOBJ first = m_output.GetChatFont()->GetSafeHandle();
    m_output.SetChatFont();
    EXPECT_EQ(0u, GetObjectType(first)) << "the first font is deleted";
    EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), GetObjectType(m_output.GetChatFont()->GetSafeHandle()));
}

TEST_F(ChatRichEditTest, AutoUrlDetectionFollowsTheFlag)
{
    m_output.EnableAutoUrl(TRUE);
    EXPECT_TRUE(m_output.SendMessage(EM_GETAUTOURLDETECT));
    m_output.EnableAutoUrl(FALSE);
    EXPECT_FALSE(m_output.SendMessage(EM_GETAUTOURLDETECT));
}

TEST_F(ChatRichEditTest, CreateMakesARichEdit20Control)
{
    char name[32] = {};
    GetClassNameA(m_output, name, sizeof(name));
    EXPECT_STREQ("RichEdit20A", name);
    EXPECT_EQ(ID_OUTPUT, static_cast<UINT>(m_output.GetDlgCtrlID()));
    // The permanent map holds the object itself, so the window is attached to m_output and not to
    // a temporary wrapper.
    EXPECT_EQ(&m_output, CWnd::FromHandlePermanent(m_output));
}

TEST_F(ChatRichEditTest, SettersStartAsTheControlIsMade)
{
    CChatRichEdit fresh;
    EXPECT_EQ(2000, fresh.GetMaxSize());
    EXPECT_TRUE(fresh.AreLinksAllowed());
    EXPECT_STREQ("", fresh.GetFaceFolder());
    EXPECT_EQ(CChatRichEdit::DEFAULT_KEPT_LENGTH, fresh.GetKeptLength());
    // Without a window the call must do nothing and return.
    fresh.AppendMarkup("no window yet");
    // The kept length is held between 1 and half of TEXT_LIMIT: 0 becomes 1, and the full limit
    // becomes its half.
    fresh.SetKeptLength(0);
    EXPECT_EQ(1, fresh.GetKeptLength());
    fresh.SetKeptLength(CChatRichEdit::TEXT_LIMIT);
    EXPECT_EQ(CChatRichEdit::TEXT_LIMIT / 2, fresh.GetKeptLength());
}
}
