// Types shared by the whole control library: the frame/picture enumerations
// and the side set. Colours and text alignment come from the runtime.
#pragma once

#include "Alignment.h"
#include "Colors.h"

#include <QtGlobal>

// Sides of a rectangle, combined as a byte.
namespace Sides {
constexpr quint8 Left = 1;
constexpr quint8 Top = 2;
constexpr quint8 Right = 4;
constexpr quint8 Bottom = 8;
constexpr quint8 All = 15;
} // namespace Sides

enum TKFrameStyle { kfsNone, kfsFlat, kfsGroove, kfsBump, kfsLowered, kfsRaised };

enum TKImageAlignment { kiaLeft, kiaRight, kiaCenter, kiaTile, kiaStretch };

enum TKImageLayout { kilTop, kilBottom, kilCenter, kilTile, kilStretch };

enum TKVerticalAlignment { kvaTop, kvaMiddle, kvaBottom };

enum TAligns {
    aFrame, aFrameLeft, aFrameTop, aFrameRight, aFrameBottom,
    aCenter, aLeft, aUp, aRight, aDown,
    aLeftUp, aLeftDown, aRightUp, aRightDown,
    aTile, aScale, aStretch
};

enum TKDrawState { kdsDefault, kdsHighlight, kdsClicked, kdsFocused };
