#pragma once
#include "MarkupSettings.h"

#include <WinTypes.h>

#include <string>

enum MarkupError
{
    MARKUP_ERR_NONE = 0,
    MARKUP_ERR_GENERAL = 1,
    MARKUP_ERR_SYNTAX = 2,
    MARKUP_ERR_BAD_OBJECT = 3,
};

// What the parser needs to know about the image ids that "p", "ph" and "pc" name.
class IMarkupImageLookup
{
public:
    virtual ~IMarkupImageLookup() = default;
    virtual BOOL IsLiveImage(int id) = 0;
    virtual int GetFrameCount(int id) = 0;
};

// Turns one line of mark-up into segments and string-wide settings.
class CMarkupParser
{
public:
    // Builds the keyword table once; later calls do nothing.
    static BOOL BuildKeywordTable();
    // The message shown in place of a string whose parse failed (GBK).
    static const char* ErrorMessage(int code);

    // Fills document, which starts fresh. Returns a MarkupError; on an error
    // the segments are one text segment holding the error's message, while
    // the settings written so far stay.
    int Parse(const char* source, IMarkupImageLookup& images, MarkupDocument& document);

private:
    void ParseSegments(const std::string& source);
    size_t ApplyTag(const std::string& source, size_t slash, MarkupSegment& segment);
    void ApplyItems(const std::string& tag, MarkupSegment& segment);
    void ApplyItem(const std::string& item, MarkupSegment& segment);
    size_t TakeText(const std::string& source, size_t pos, MarkupSegment& segment);
    void AddSegment(MarkupSegment& segment);
    void ShowError(int code);

    IMarkupImageLookup* m_pImages = nullptr;
    MarkupDocument* m_pDocument = nullptr;
    int m_nLine = 1;
};
