#pragma once

// Raised by the mark-up parser and its keyword handlers; carries a
// MarkupError code.
class CErrorContext
{
public:
    explicit CErrorContext(int code) : m_nCode(code) {}
    int GetCode() const { return m_nCode; }

private:
    int m_nCode;
};
