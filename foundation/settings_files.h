// Key.dat and Option.dat: their defaults, the loader of the first start and
// the one way either file is written.
#pragma once

#include <cstddef>

#include "foundation/game_info.h"

// The four default key records: pads 0.. for the first `padCount` players,
// the arrow keys with Z, X, C, V, B for the others.
void BuildDefaultKeys(KeyRecord keys[4], int padCount);
// The default option record: all zero, version 1.02, "Harumonaria 1.00",
// window mode, both volumes 8.
void BuildDefaultOption(OptionRecord* option);

enum class SettingsWrite {
    Written,
    NotCreated,  // the file could not be created (or is read-only)
    Short,       // fewer bytes written than asked
};
// Replaces the whole file with `size` bytes.  A failed write leaves the old
// file as it was: the bytes go to a temporary file beside it first.
SettingsWrite ReplaceSettingsFile(const char* path, const void* data, std::size_t size);
// The same, true when the file now holds the bytes.  The key configuration
// page writes Key.dat with it.
bool WriteSettingsFile(const char* path, const void* data, std::size_t size);

// Reads Key.dat into `keys`: a missing file is first created with the
// defaults for `padCount` pads; a file that is there but cannot be opened
// gives the defaults, is said to be unreadable and is left as it is; of a
// short file the whole records read are
// taken and the rest keep their defaults, and of a longer one only the first
// four.  A pad record's device reads as 1 and its pad index is taken into
// 0..7.  Failures are shown in message boxes ("初回起動失敗。",
// "キーデータ書き込み失敗。", "キーデータ読み込み失敗。").
void LoadKeyFile(KeyRecord keys[4], int padCount);
// Reads Option.dat into `option`: a missing or short file is written again
// with the defaults and read back once, and the defaults are kept when that
// fails too; a file that is there but cannot be opened or read gives the
// defaults, is said to be unreadable and is left as it is; a longer file
// gives its first 284 bytes.  Values outside their
// ranges are taken into them: a screen mode other than 1 is the window (0),
// the volumes 0..10, the title counters 0..999999999 (the total read as an
// unsigned count) and their steps 0..3.  Failures are shown in message boxes
// ("初回起動失敗。", "オプションデータ書き込み失敗。",
// "オプションデータ読み込み失敗。").  False when a file is there that could
// not be read: the defaults given then are not what it holds.
bool LoadOptionFile(OptionRecord* option);

// Loads Key.dat and Option.dat into GetGameInfo(), creating a missing one
// with the defaults (an Option.dat shorter than 284 bytes counts as
// missing; one that cannot be read is left alone, and so it stays until a
// save the player asks for: GameInfo::WriteTitleCounters passes it over);
// switches to full screen when the options ask for it; resets the player
// manager.  Failures are shown in message boxes and the game goes on.
// Key.dat is written only by saves the player asks for: the key
// configuration page and the settings program.
void LoadSettings();
// The player manager's reset (match/player_manager.h: fresh records, no
// behaviours, four empty teams), the last step of LoadSettings.  Given by
// the program (program/shell_links.cpp), as the players belong
// to the match play above this folder.
void ResetPlayerManager();
