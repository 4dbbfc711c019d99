#pragma once
// Collection templates of the MFC-compatible layer.
#include <afx.h>
#include "Array.h"
#include "Map.h"
