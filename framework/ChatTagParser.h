#pragma once
#include <WinTypes.h>

// The chat tag language: a text is cut before every '<'; a piece that begins
// with '<' and holds a '>' carries a tag up to that '>' which sets the look of
// the piece's text (size, colour, face name, effects) or puts in a picture
// face. Chat lines of other players arrive in it as they were typed, so the
// reader keeps to the bytes it is given whatever they hold.

// Look of a tagged piece when its tag leaves a value out.
const int CHAT_DEFAULT_SIZE = 180;             // twips (9 points)
const COLORREF CHAT_DEFAULT_COLOUR = 0;        // black
extern const char CHAT_DEFAULT_FACE[];         // 宋体
// Room of a face name, terminator included: LOGFONT's and CHARFORMAT's field.
const int CHAT_FACE_NAME_SIZE = 32;
// How many characters after "z=" hold the picture's number.
const int CHAT_PICTURE_DIGITS = 3;

enum : DWORD
{
    CHAT_EFFECT_BOLD = 0x1,
    CHAT_EFFECT_ITALIC = 0x2,
    CHAT_EFFECT_UNDERLINE = 0x4,
    CHAT_EFFECT_LINK = 0x20,
};

// One piece of a text: its tag (from '<' to '>' inclusive, none for plain
// pieces) and the text shown after it. Both point into the cut text.
struct ChatPiece
{
    const char* pszTag;
    int nTagLength;             // 0: the piece has no tag
    const char* pszText;
    int nTextLength;
};

// What a tag sets.
struct ChatTagFormat
{
    int nSize;                              // twips, above 0
    COLORREF crColour;
    char szFace[CHAT_FACE_NAME_SIZE];       // never splits a double-byte character
    DWORD dwEffects;                        // CHAT_EFFECT_ bits
    BOOL bPicture;                          // the tag puts in a picture face
    int nPicture;                           // its number
};

// Cuts a text into pieces and reads their tags.
class CChatTagParser
{
public:
    // text need not end with a zero byte when length (bytes) is given; a
    // negative length reads up to the zero byte.
    CChatTagParser(const char* text, int length = -1);

    // The next piece; FALSE after the last. Empty pieces are not handed out.
    BOOL NextPiece(ChatPiece& piece);

    // Reads a tag of tagLength bytes: a size above maxSize is lowered to it,
    // a size of 0 or less (also after lowering) is the default size, and the
    // link effect is set only while links are allowed.
    static void ReadTag(const char* tag, int tagLength, int maxSize, BOOL linksAllowed, ChatTagFormat& format);

    // The number at the start of length bytes, read as atoi reads it (blanks,
    // a sign, digits), but never past length and held to the int range.
    static int ReadNumber(const char* text, int length);

private:
    const char* m_pszText;
    int m_nLength;
    int m_nPosition = 0;
};
