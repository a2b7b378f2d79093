// The game-wide record: the key bindings of Key.dat, the options of
// Option.dat, the programme of events and the progress through it.  The two
// file records are stored byte for byte as they stand here (little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

// One player's bindings, as stored in Key.dat (four of them, players 1 to 4).
// Keyboard records hold DirectInput key codes; pad records hold 100 stick up,
// 101 stick down, 102 stick left, 103 stick right, other values button
// numbers.
#pragma pack(push, 1)
struct KeyRecord {
    std::uint8_t device;    // 0 keyboard, 1 game pad
    std::uint8_t reserved0;
    std::int16_t padIndex;  // which attached pad; 0 in keyboard records
    std::uint8_t keyUp;
    std::uint8_t keyDown;
    std::uint8_t keyLeft;
    std::uint8_t keyRight;
    std::uint8_t keyA;
    std::uint8_t keyB;
    std::uint8_t keyC;
    std::uint8_t keyD;
    std::uint8_t keyPause;
    std::uint8_t reserved13;
};
#pragma pack(pop)
static_assert(sizeof(KeyRecord) == 14);
static_assert(offsetof(KeyRecord, padIndex) == 2 && offsetof(KeyRecord, keyUp) == 4 &&
              offsetof(KeyRecord, keyPause) == 12);

// Pad codes of a KeyRecord for the ends of the main stick.
constexpr std::uint8_t kPadStickUp = 100;
constexpr std::uint8_t kPadStickDown = 101;
constexpr std::uint8_t kPadStickLeft = 102;
constexpr std::uint8_t kPadStickRight = 103;

// The options, as stored in Option.dat.
#pragma pack(push, 1)
struct OptionRecord {
    float version;              // 1.02
    char versionText[256];      // "Harumonaria 1.00", zero-filled (Shift-JIS)
    std::int16_t screenMode;    // 0 window, 1 full screen
    std::int16_t bgmVolume;     // 0..10
    std::int16_t seVolume;      // 0..10
    std::int16_t reserved266;
    std::int32_t sequenceTotal;     // title sequence completions over all runs
    std::int16_t sequenceCarry;     // steps carried to the next run
    std::int16_t reserved274;
    std::int32_t sequenceBest;      // most completions in one visit of the title
    std::int16_t sequenceBestStep;  // the step reached in that visit
    std::int16_t reserved282;
};
#pragma pack(pop)
static_assert(sizeof(OptionRecord) == 284);

// The ranges of the options' values.
constexpr std::int16_t kMaxVolumeLevel = 10;     // volume levels 0..10
constexpr std::int32_t kSequenceCap = 999999999;  // the title's counters stop there
constexpr std::int16_t kSequenceSteps = 4;        // the hidden sequence's steps, 0..3 reached
static_assert(offsetof(OptionRecord, screenMode) == 260 && offsetof(OptionRecord, sequenceTotal) == 268 &&
              offsetof(OptionRecord, sequenceBest) == 276 && offsetof(OptionRecord, sequenceBestStep) == 280);

// The position in the programme, copied out and written back whole.
#pragma pack(push, 1)
struct GameProgress {
    std::int16_t eventIndex;     // the current event, 0 or 1
    std::int16_t matchesPlayed;  // matches played in the current event
    float scoreRate;             // multiplier of the points a match awards
    std::int16_t teamPoints[4];  // each player's points so far
};
#pragma pack(pop)
static_assert(sizeof(GameProgress) == 16);

#pragma pack(push, 1)
class GameInfo {
public:
    // The programme defaults; keys and option are filled by LoadSettings,
    // progress by team select.
    GameInfo();

    // Writes option to Option.dat, a save the player asks for (the options
    // page); shows "オプション情報書き込み失敗。" when the file cannot be
    // written.  The old file is never left truncated.
    void WriteOption();
    // The title's own write of its counters when its intro ends:
    // WriteOption, but an Option.dat the load found and could not read is
    // left alone until a save the player asks for has replaced it, as what
    // the game then holds of it are the defaults, not the player's settings.
    void WriteTitleCounters();

    KeyRecord keys[4];
    OptionRecord option;
    std::int16_t eventScene[4];    // scene id of each event: 6 race, 9 fight
    std::int16_t eventMatches[3];  // matches of each event, 1..9
    std::uint8_t reserved354[2];
    std::uint8_t ruleFlags[4];     // free choice, shared characters, final bonus, time limit
    std::int16_t humanPlayers;     // 1..4, the first seats
    std::uint8_t reserved362[2];
    GameProgress progress;
};
#pragma pack(pop)
static_assert(sizeof(GameInfo) == 380);
static_assert(offsetof(GameInfo, option) == 56 && offsetof(GameInfo, eventScene) == 340 &&
              offsetof(GameInfo, ruleFlags) == 356 && offsetof(GameInfo, humanPlayers) == 360 &&
              offsetof(GameInfo, progress) == 364);

GameInfo* GetGameInfo();
