/*
 * Turns key codes into short display text. BindingText looks at the record's device: a keyboard
 * code goes through KeyName, which searches the name table, while a pad code becomes an arrow or a
 * button number. Nothing is kept between calls; the text goes into the caller's buffer.
 */
#include "frontend/key_name.h"

#include <cstdio>
#include <cstring>

#include "foundation/game_info.h"

namespace {

struct KeyNameEntry {
    // Unsigned, because codes run up to 0xDF: as a negative value such a code would not equal the
    // int passed to KeyName.
    unsigned char code;
    const char* name;
};

// The search takes the first entry with a matching code, so a code should appear once, while the
// order is free. Names need not be unique: 0x0C and 0x4A both read "-". A name longer than
// kKeyNameSize - 1 bytes would be cut.
constexpr KeyNameEntry kKeyNames[] = {
    {0x01, "Esc"},     {0x02, "1"},        {0x03, "2"},        {0x04, "3"},
    {0x05, "4"},       {0x06, "5"},        {0x07, "6"},        {0x08, "7"},
    {0x09, "8"},       {0x0A, "9"},        {0x0B, "0"},        {0x0C, "-"},
    {0x0D, "="},       {0x0E, "BS"},       {0x0F, "Tab"},      {0x10, "Q"},
    {0x11, "W"},       {0x12, "E"},        {0x13, "R"},        {0x14, "T"},
    {0x15, "Y"},       {0x16, "U"},        {0x17, "I"},        {0x18, "O"},
    {0x19, "P"},       {0x1A, "["},        {0x1B, "]"},        {0x1C, "Enter"},
    {0x1D, "L-Ctrl"},  {0x1E, "A"},        {0x1F, "S"},        {0x20, "D"},
    {0x21, "F"},       {0x22, "G"},        {0x23, "H"},        {0x24, "J"},
    {0x25, "K"},       {0x26, "L"},        {0x27, ";"},        {0x28, "'"},
    {0x29, "`"},       {0x2A, "L-Shift"},  {0x2B, "\\"},       {0x2C, "Z"},
    {0x2D, "X"},       {0x2E, "C"},        {0x2F, "V"},        {0x30, "B"},
    {0x31, "N"},       {0x32, "M"},        {0x33, ","},        {0x34, "."},
    {0x35, "/"},       {0x36, "R-Shift"},  {0x37, "*"},        {0x38, "L-Alt"},
    {0x39, "Space"},   {0x3A, "CLock"},    {0x3B, "F1"},       {0x3C, "F2"},
    {0x3D, "F3"},      {0x3E, "F4"},       {0x3F, "F5"},       {0x40, "F6"},
    {0x41, "F7"},      {0x42, "F8"},       {0x43, "F9"},       {0x44, "F10"},
    {0x45, "NLock"},   {0x46, "SLock"},    {0x47, "Num7"},     {0x48, "Num8"},
    {0x49, "Num9"},    {0x4A, "-"},        {0x4B, "Num4"},     {0x4C, "Num5"},
    {0x4D, "Num6"},    {0x4E, "+"},        {0x4F, "Num1"},     {0x50, "Num2"},
    {0x51, "Num3"},    {0x52, "Num0"},     {0x53, "."},        {0x57, "F11"},
    {0x58, "F12"},     {0x64, "F13"},      {0x65, "F14"},      {0x66, "F15"},
    {0x70, "かな"},    {0x79, "変換"},     {0x7B, "無変換"},   {0x7D, "\\"},
    {0x8D, "=(Num)"},  {0x90, "不明"},     {0x91, "@"},        {0x92, ":"},
    {0x93, "_"},       {0x94, "漢字"},     {0x95, "Stop"},     {0x96, "AX"},
    {0x97, "J3100"},   {0x9C, "Enter(num)"}, {0x9D, "R-Ctrl"}, {0xB3, ",(num)"},
    {0xB5, "/(num)"},  {0xB7, "SysRq"},    {0xB8, "R-Alt"},    {0xC5, "Pause"},
    {0xC7, "Home"},    {0xC8, "↑"},        {0xC9, "PageUp"},   {0xCB, "←"},
    {0xCD, "→"},       {0xCF, "End"},      {0xD0, "↓"},        {0xD1, "PageDown"},
    {0xD2, "Insert"},  {0xD3, "Delete"},   {0xDB, "L-Win"},    {0xDC, "R-Win"},
    {0xDD, "Menu"},    {0xDE, "Power"},    {0xDF, "Sleep"},
};
// Adding or removing an entry stops the build until this count is changed too.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 123);

}  // namespace

void KeyName(char* buffer, int code) {
    if (!buffer) return;
    // Emptied first, so a code that matches no entry, including one outside 0 to 255, leaves an
    // empty string.
    buffer[0] = '\0';
    for (const KeyNameEntry& e : kKeyNames) {
        if (e.code == code) {
            std::strncpy(buffer, e.name, kKeyNameSize - 1);
            // strncpy writes no terminator when the name fills all the bytes it may copy, as a
            // name of 10 bytes does.
            buffer[kKeyNameSize - 1] = '\0';
            return;
        }
    }
}

void BindingText(const KeyRecord& record, int code, bool direction, char* out, std::size_t size) {
    if (record.device != 0) {
        static const char* const kArrows[4] = {"↑", "↓", "←", "→"};
        // The pad stick codes must be consecutive and in the order of kArrows, since the
        // difference from kPadStickUp is the index. The same code on a binding that is no
        // direction falls through to the number.
        if (direction && code >= kPadStickUp && code <= kPadStickRight)
            std::snprintf(out, size, "%s", kArrows[code - kPadStickUp]);
        else
            std::snprintf(out, size, "%d", code + 1);
    } else {
        char name[kKeyNameSize];
        KeyName(name, code);
        // snprintf cuts the name to the caller's size, which may be smaller than kKeyNameSize.
        std::snprintf(out, size, "%s", name);
    }
}
