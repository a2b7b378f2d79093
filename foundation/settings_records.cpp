// Defaults, readers and the whole-file writer of Key.dat and Option.dat,
// shared by the game and the settings program.
#include "foundation/settings_files.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/input_devices.h"
#include "platform/core/files.h"
#include "platform/core/win32.h"

namespace {

constexpr const char* kKeyFile = "Key.dat";
constexpr const char* kOptionFile = "Option.dat";
constexpr std::size_t kKeyFileSize = sizeof(KeyRecord) * 4;

// Reads up to `size` bytes; the number read.
std::size_t ReadBytes(std::FILE* file, void* data, std::size_t size) {
    return file ? std::fread(data, 1, size, file) : 0;
}

// Values a file may hold that the game has no meaning for (a file from
// elsewhere, or damaged) are taken to the nearest it has, so that every
// setting can be seen and changed again: a pad record names one of the
// pads the game can have.  Key codes are bytes the game reads as they are.
void TakeIntoRange(KeyRecord keys[4]) {
    for (int i = 0; i < 4; ++i) {
        KeyRecord& k = keys[i];
        if (k.device == 0) continue;
        k.device = 1;
        k.padIndex = std::clamp<std::int16_t>(k.padIndex, 0, InputDevices::kMaxPads - 1);
    }
}

// Any screen mode but full screen is the window, as the game starts in it;
// the title counters are counted as the title counts them (the total as an
// unsigned count).
void TakeIntoRange(OptionRecord* option) {
    if (option->screenMode != 1) option->screenMode = 0;
    option->bgmVolume = std::clamp<std::int16_t>(option->bgmVolume, 0, kMaxVolumeLevel);
    option->seVolume = std::clamp<std::int16_t>(option->seVolume, 0, kMaxVolumeLevel);
    const std::uint32_t total = static_cast<std::uint32_t>(option->sequenceTotal);
    option->sequenceTotal = static_cast<std::int32_t>(std::min<std::uint32_t>(total, kSequenceCap));
    option->sequenceCarry = std::clamp<std::int16_t>(option->sequenceCarry, 0, kSequenceSteps - 1);
    option->sequenceBest = std::clamp<std::int32_t>(option->sequenceBest, 0, kSequenceCap);
    option->sequenceBestStep = std::clamp<std::int16_t>(option->sequenceBestStep, 0, kSequenceSteps - 1);
}

}  // namespace

void LoadKeyFile(KeyRecord out[4], int padCount) {
    KeyRecord defaults[4];
    BuildDefaultKeys(defaults, padCount);
    KeyRecord keys[4];
    std::memcpy(keys, defaults, sizeof keys);

    std::FILE* file = platform::OpenFile(kKeyFile, "rb");
    bool haveFile = file != nullptr;
    if (!file && errno != ENOENT) {
        // There but not to be read (another's file, a loop of links): the
        // defaults serve this run and the file stays as it is.
        ShowErrorBox("キーデータ読み込み失敗。");
    } else if (!file) {
        switch (ReplaceSettingsFile(kKeyFile, defaults, kKeyFileSize)) {
        case SettingsWrite::NotCreated: ShowErrorBox("初回起動失敗。"); break;
        case SettingsWrite::Short: ShowErrorBox("キーデータ書き込み失敗。"); break;
        case SettingsWrite::Written: break;
        }
        file = platform::OpenFile(kKeyFile, "rb");
        haveFile = file != nullptr;
        if (!file) ShowErrorBox("キーデータ読み込み失敗。");
    }
    if (haveFile) {
        unsigned char bytes[kKeyFileSize];
        const std::size_t read = ReadBytes(file, bytes, sizeof bytes);
        // Whole records read are taken; the rest keep their defaults.
        const std::size_t records = read / sizeof(KeyRecord);
        std::memcpy(keys, bytes, records * sizeof(KeyRecord));
        if (records < 4) ShowErrorBox("キーデータ読み込み失敗。");
        std::fclose(file);
    }
    TakeIntoRange(keys);
    std::memcpy(out, keys, sizeof keys);
}

namespace {

enum class OptionRead {
    Whole,
    Short,       // the file ends before the record does
    Missing,     // there is no such file
    Unreadable,  // the file is there but cannot be opened or read
};

// One read of a whole option record.
OptionRead ReadOption(OptionRecord* out) {
    std::FILE* file = platform::OpenFile(kOptionFile, "rb");
    if (!file) return errno == ENOENT ? OptionRead::Missing : OptionRead::Unreadable;
    const bool whole = ReadBytes(file, out, sizeof *out) == sizeof *out;
    const bool failed = !whole && std::ferror(file);
    std::fclose(file);
    if (whole) return OptionRead::Whole;
    return failed ? OptionRead::Unreadable : OptionRead::Short;
}

}  // namespace

bool LoadOptionFile(OptionRecord* out) {
    OptionRecord option;
    const OptionRead first = ReadOption(&option);
    // Whether a file is there whose bytes the load neither read nor wrote.
    bool unread = first == OptionRead::Unreadable;
    if (unread) {
        // Never replaced unread: the defaults serve this run.
        ShowErrorBox("オプションデータ読み込み失敗。");
        BuildDefaultOption(&option);
    } else if (first != OptionRead::Whole) {
        // Missing or short: written again with the defaults and read back,
        // once.  When that fails too the game goes on with the defaults.
        OptionRecord defaults;
        BuildDefaultOption(&defaults);
        const SettingsWrite write = ReplaceSettingsFile(kOptionFile, &defaults, sizeof defaults);
        switch (write) {
        case SettingsWrite::NotCreated: ShowErrorBox("初回起動失敗。"); break;
        case SettingsWrite::Short: ShowErrorBox("オプションデータ書き込み失敗。"); break;
        case SettingsWrite::Written: break;
        }
        // Only a file that cannot be opened or read again is reported; one
        // that reads but is still short is not.
        const OptionRead again = ReadOption(&option);
        if (again == OptionRead::Missing || again == OptionRead::Unreadable)
            ShowErrorBox("オプションデータ読み込み失敗。");
        if (again != OptionRead::Whole) option = defaults;
        unread = again == OptionRead::Unreadable && write != SettingsWrite::Written;
    }
    TakeIntoRange(&option);
    *out = option;
    return !unread;
}

void BuildDefaultKeys(KeyRecord keys[4], int padCount) {
    for (int i = 0; i < 4; ++i) {
        KeyRecord& k = keys[i];
        std::memset(&k, 0, sizeof k);
        if (i < padCount) {
            k.device = 1;
            k.padIndex = static_cast<std::int16_t>(i);
            k.keyUp = kPadStickUp;
            k.keyDown = kPadStickDown;
            k.keyLeft = kPadStickLeft;
            k.keyRight = kPadStickRight;
            k.keyA = 0;
            k.keyB = 1;
            k.keyC = 2;
            k.keyD = 3;
            k.keyPause = 4;
        } else {
            k.device = 0;
            k.padIndex = 0;
            k.keyUp = 0xC8;     // DIK_UP
            k.keyDown = 0xD0;   // DIK_DOWN
            k.keyLeft = 0xCB;   // DIK_LEFT
            k.keyRight = 0xCD;  // DIK_RIGHT
            k.keyA = 0x2C;      // DIK_Z
            k.keyB = 0x2D;      // DIK_X
            k.keyC = 0x2E;      // DIK_C
            k.keyD = 0x2F;      // DIK_V
            k.keyPause = 0x30;  // DIK_B
        }
    }
}

void BuildDefaultOption(OptionRecord* option) {
    std::memset(option, 0, sizeof *option);
    option->version = 1.02f;
    std::strcpy(option->versionText, "Harumonaria 1.00");
    option->screenMode = 0;
    option->bgmVolume = 8;
    option->seVolume = 8;
}

SettingsWrite ReplaceSettingsFile(const char* path, const void* data, std::size_t size) {
    switch (platform::WriteWholeFile(path, data, size)) {
    case platform::WholeFileWrite::Written: return SettingsWrite::Written;
    case platform::WholeFileWrite::NotCreated: return SettingsWrite::NotCreated;
    case platform::WholeFileWrite::Short: break;
    }
    return SettingsWrite::Short;
}

bool WriteSettingsFile(const char* path, const void* data, std::size_t size) {
    return ReplaceSettingsFile(path, data, size) == SettingsWrite::Written;
}

