// GDI: device-independent bitmaps, memory device contexts and block transfers.
#pragma once

#include "wintypes.h"
