/*
 * Checks the label KeyName writes into a caller's buffer for a key code: samples of known names,
 * codes that must give an empty one, and a count over all byte values that catches a name gained
 * or lost outside the samples.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/key_name.h"

namespace {

std::string NameOf(int code) {
    char buffer[kKeyNameSize];
    // The filler keeps a zero already in the buffer from passing for an empty name.
    std::memset(buffer, 'x', sizeof buffer);
    KeyName(buffer, code);
    return buffer;
}

TEST(KeyName, NamesOfKnownCodes) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {0x01, "Esc"},   {0x0B, "0"},       {0x0C, "-"},          {0x4A, "-"},
        {0x1C, "Enter"}, {0x29, "`"},       {0x2B, "\\"},         {0x7D, "\\"},
        {0x44, "F10"},   {0x57, "F11"},     {0x66, "F15"},        {0x70, "かな"},
        {0x7B, "無変換"}, {0x90, "不明"},   {0x9C, "Enter(num)"}, {0xC8, "↑"},
        {0xD0, "↓"},     {0xCB, "←"},       {0xCD, "→"},          {0xD3, "Delete"},
        {0xDF, "Sleep"},
    };
    for (const auto& c : cases) EXPECT_EQ(NameOf(c.code), c.name) << std::hex << c.code;
}

TEST(KeyName, CodesWithoutANameAreEmpty) {
    // 0x100 and -1 lie outside a byte and must still give an empty name.
    for (int code : {0x00, 0x54, 0x56, 0x59, 0xE0, 0xFF, 0x100, -1}) EXPECT_EQ(NameOf(code), "") << code;
}

TEST(KeyName, ExactlyTheNamedCodesHaveNames) {
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        std::string name = NameOf(code);
        if (!name.empty()) ++named;
        // The size is in bytes, and "Enter(num)" uses all 10.
        EXPECT_LE(name.size(), 10u) << code;
    }
    EXPECT_EQ(named, 123);
}

}  // namespace
