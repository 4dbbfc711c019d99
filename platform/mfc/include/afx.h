#pragma once
// Core of the MFC-compatible layer: scalar types and CString.
#include <WinTypes.h>
#include "MfcString.h"
