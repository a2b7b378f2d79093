// Building a player's animation table from the frame tables.
#include <cstddef>
#include <span>

#include "chara/animation_data.h"
#include "chara/animation_table.h"
#include "chara/chara_open.h"
#include "chara/roster.h"
#include "foundation/sprite_sheet.h"

namespace {

AnimFrame ToFrame(const AnimFrameRow& r) {
    AnimFrame f;
    // The sheet is not taken from the row: each frame built here starts on sheet 0.
    f.sheet = 0;
    f.cell = r.cell;
    f.duration = r.ticks;
    f.hurtBox = r.hurtBox;
    f.itemBehind = r.itemBehind;
    f.itemMirror = r.itemMirror;
    f.itemHidden = r.itemHidden;
    f.itemDx = r.itemDx;
    f.itemDy = r.itemDy;
    f.itemAngle = r.itemAngle;
    f.drawOffsetX = r.drawOffsetX;
    f.drawOffsetY = r.drawOffsetY;
    return f;
}

// Each run of consecutive rows of one sequence becomes that sequence's
// frames; frameOf(row) is a row's frame.
template <typename Row, typename FrameOf>
void FillSequences(AnimationTable& table, std::span<const Row> rows, FrameOf frameOf) {
    // The rows of a sequence must lie next to each other, since a second run with the same number
    // would call Alloc on that sequence again. Each pass removes at least one row, so the loop
    // ends.
    while (!rows.empty()) {
        const int anim = frameOf(rows.front()).anim;
        std::size_t n = 1;
        while (n < rows.size() && frameOf(rows[n]).anim == anim) ++n;
        AnimSequence* s = table.Sequence(anim);
        // Without a sequence or its frames the run is skipped, and the rows after it are still
        // filled in.
        if (AnimFrame* frames = s ? s->Alloc(static_cast<int>(n)) : nullptr)
            for (std::size_t k = 0; k < n; ++k) frames[k] = ToFrame(frameOf(rows[k]));
        rows = rows.subspan(n);
    }
}

void SetVarolkOverlayCells(SpriteSheet* sheet) {
    // Either side's sheet may be absent. The cells form one strip of 72 by 64 pictures, so i = 2
    // starts at x = 144.
    if (!sheet) return;
    for (int i = 0; i < kVarolkOverlayCells; ++i)
        sheet->SetRect(72.0f * i, 860.0f, 72.0f, 64.0f, kVarolkOverlayFirstCell + i);
}

}  // namespace

void CharaOpen::BuildAnimationTable(AnimationTable& table, int roster, SpriteSheet* left, SpriteSheet* right) {
    // The order matters: the table is emptied first, then gets the common frames, and the
    // character's own sequences come last.
    table.Clear();
    const auto common = CommonAnimationFrames();
    FillSequences(table, common, [](const AnimFrameRow& r) -> const AnimFrameRow& { return r; });
    BuildRosterAnimations(table, roster, left, right);
}

void CharaOpen::BuildRosterAnimations(AnimationTable& table, int roster, SpriteSheet* left, SpriteSheet* right) {
    // A roster number out of range leaves the table with what it already holds.
    if (roster < 0 || roster >= kRosterCount) return;
    const auto rows = RosterAnimationFrames();
    std::size_t first = 0;
    while (first < rows.size() && rows[first].roster != roster) ++first;
    // Takes the first unbroken block of the character's rows, so the data must keep them together.
    // With no row found, the span is empty and nothing is filled.
    std::size_t end = first;
    while (end < rows.size() && rows[end].roster == roster) ++end;
    FillSequences(table, rows.subspan(first, end - first),
                  [](const RosterFrameRow& r) -> const AnimFrameRow& { return r.frame; });
    // Runs after the frames are in place. A loop row may also name a sequence that came from the
    // common table.
    for (const RosterLoopRow& loop : RosterAnimationLoops())
        if (loop.roster == roster)
            if (AnimSequence* s = table.Sequence(loop.anim)) s->loopIndex = loop.loopIndex;
    if (roster == kVarolk) {
        SetVarolkOverlayCells(left);
        SetVarolkOverlayCells(right);
    }
}
