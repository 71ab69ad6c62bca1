// The shade generator of the shaded button: six 8-bit images built from the button's
// size, its focus inset and three system colours. Every background shares one 256-entry
// palette, the shade ramp from the shadow colour through the face colour to the
// highlight colour; its pixels are ramp indices made by one of nine styles plus grain.
// No window is needed: the caller hands in the size, the colours and the random source.
#pragma once

#include "dib_image.h"

#include <cstdint>
#include <functional>

enum ShadeStyle : std::uint32_t {
    SHADE_NOISE = 0,       // flat index 128; also every value of 9 and above
    SHADE_DIAGONAL = 1,    // bright top-left corner, dark bottom-right
    SHADE_VGRADIENT = 2,   // bright top, dark bottom
    SHADE_HGRADIENT = 3,   // bright left, dark right
    SHADE_VBUMP = 4,       // cubic profile: dark bottom edge, bright top edge, flat middle
    SHADE_HBUMP = 5,       // cubic profile: bright left edge, dark right edge
    SHADE_CROSSBUMP = 6,   // both profiles summed, held inside the grain band
    SHADE_ROUNDBUMP = 7,   // steeper vertical profile with lens-shaped end caps
    SHADE_STREAKS = 8,     // 200 short diagonal strokes over a diagonal ramp
};

// A source of pseudo-random integers in 0..32767 (nothing outside that range). The
// generator calls it once per pixel and in a fixed order, so a known sequence gives a
// known picture. It is taken by reference: its state carries over from call to call.
using ShadeRandom = std::function<int()>;

// A seeded 15-bit linear congruential generator, the classic portable rand().
ShadeRandom DefaultShadeRandom(std::uint32_t seed = 1);

struct ShadeParams {
    int width = 0;   // button size in pixels
    int height = 0;
    int margin = 4;  // focus inset of the button
    // System colours, red in the low byte.
    DibColor highlight = 0;
    DibColor face = 0;
    DibColor shadow = 0;
    std::uint32_t style = SHADE_NOISE;  // 0..8; anything else is SHADE_NOISE
    std::uint8_t grain = 0;             // noise amplitude and margin kept at both ends of the ramp
    std::uint8_t highlightPercent = 0;  // hover/pressed palettes toward highlight; above 100 is 100
    std::uint8_t tintPercent = 0;       // background palette toward tintColor; above 100 is 100
    DibColor tintColor = 0;             // red in the low byte
};

struct ShadeImages {
    CDibImage normal;    // width x height: the style's background with grain, tinted ramp
    CDibImage pressed;   // copy of hover
    CDibImage disabled;  // copy of normal
    CDibImage hover;     // normal with its palette moved toward the highlight colour
    CDibImage focusH;    // (width - 2 x margin - 1) x 1, at least 1: indices 0, 255, 0, ... from the left
    CDibImage focusV;    // 1 x (height - 2 x margin), at least 1: 0, 255, ... from the bottom row
};

// Builds all six images from scratch. Draws from the random source once per pixel of the
// background (twice for SHADE_ROUNDBUMP; SHADE_STREAKS 800 more for its strokes). Sizes a
// style cannot divide by (SHADE_STREAKS with a side of 0 or above 32767, SHADE_ROUNDBUMP
// one pixel high) leave that style's pixels at index 0; an image that cannot be created
// stays invalid and is not written.
ShadeImages MakeShadeImages(const ShadeParams& params, ShadeRandom& random);

