#pragma once
#include "Object.h"

// CException: the base of the layer's exceptions. As in MFC they are thrown
// as pointers to heap objects, and the code that catches one calls Delete.
class CException : public CObject
{
    DECLARE_DYNAMIC(CException)

public:
    // Frees the exception (it was made with new by the thrower).
    void Delete() { delete this; }

protected:
    CException() = default;
};
