// Where the staff roll cuts each character's portrait: the left edge of the
// 128-pixel column it shows, by roster index.  Shared by the game and the
// placeholder data generator, so the placeholder portraits put the name
// inside that column.
#pragma once

inline constexpr int kPortraitCropX[30] = {166, 229, 146, 144, 195, 166, 136, 175, 169, 178,
                                           187, 159, 157, 156, 170, 184, 191, 141, 123, 148,
                                           188, 205, 166, 209, 173, 219, 190, 178, 189, 162};
