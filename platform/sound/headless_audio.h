// The headless host's audio output, for tests.  While a DirectSound
// device exists, every advance of the virtual clock (Sleep on the main
// thread) mixes the playing buffers for that long, in steps of 10 ms, and
// keeps the mixed output for the test to read (with recording off,
// platform/d3d/draw_record.h, the cursors move but nothing is mixed or kept).
//
// Refill lockstep (on by default): when the play cursor of a buffer reaches
// one of its notification offsets, the mixer mixes no further until the
// threads the game started are waiting again (the refill woken by the
// notification done); a refill still missing then is given up.  A streaming
// thread thus always keeps pace with the virtual clock, as it does with real
// time on the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

// The mixed output since the last take or clear: interleaved left and right
// 16-bit samples at 44.1 kHz, oldest first.  At most about three minutes are
// kept; older output is dropped.
std::vector<std::int16_t> TakeMixedAudio();
void ClearMixedAudio();
// Stereo frames mixed since the device was created (dropped ones included).
std::uint64_t MixedFrameCount();

void SetAudioLockstep(bool on);

// One start of a sound buffer: the name the game gave the buffer
// (platform::NameSoundBuffer: a sound effect's pack entry, "wall00.wav"),
// empty for an unnamed one, and the frame it belongs to: the number the
// next presented frame has in the draw record (1 before the first Present).
struct PlayedSound {
    std::string name;
    int frame = 0;
    bool operator==(const PlayedSound&) const = default;
};
// Every Play of a secondary buffer since the start or the last clear, in
// order (a sound restarted plays again and is listed again).  At most the
// last kPlayedSoundsKept are kept (about 4 MiB); older ones are dropped.
// Only a host that records draws keeps them: the headless host, not the
// game's.
constexpr std::size_t kPlayedSoundsKept = 100000;
std::vector<PlayedSound> PlayedSounds();
void ClearPlayedSounds();

}  // namespace platform::headless

namespace platform::sound {

// Called by the headless host on every successful Present: the frame the
// played sounds belong to moves on.
void CountPresentedFrame();

}  // namespace platform::headless
