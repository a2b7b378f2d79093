// The world position a play scene shows at the top left of its play area.
// A stage point (x, y, z) is drawn at screen x = x - camera x + 8 and
// screen y = y + z - camera y + 24: the play area is the 624 x 384 window
// at (8, 24) of the 640 x 480 picture.
#pragma once

struct Camera {
    float x = 0;
    float y = 0;
};

constexpr float kPlayAreaLeft = 8.0f;
constexpr float kPlayAreaTop = 24.0f;
constexpr float kPlayAreaWidth = 624.0f;
constexpr float kPlayAreaHeight = 384.0f;
