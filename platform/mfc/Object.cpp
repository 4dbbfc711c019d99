/*
 * Answers run-time type questions: an object hands over its class record, and base links are
 * followed from there, so a class counts as derived from itself.
 */
#include "Object.h"

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* each = this; each; each = each->m_pBaseClass)
        if (each == base)
            return TRUE;
    return FALSE;
}
