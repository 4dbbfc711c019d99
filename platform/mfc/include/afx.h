#pragma once
// Core of the MFC-compatible layer: scalar types, CString and the collections.
#include <WinTypes.h>
#include "Array.h"
#include "ByteArray.h"
#include "MfcString.h"
#include "MapStringToPtr.h"
