// WAVE entries read in place: the chunk walk and the pieces the stream reads.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/wave_reader.h"
#include "platform/core/backend.h"
#include "tests/foundation/wave_fixtures_test.h"

namespace {

using soundtest::Bytes;

class WaveReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SelectBackend(platform::BackendKind::Headless);
        for (int i = 0; i < 100; ++i) data_.push_back(static_cast<std::uint8_t>(i));
        soundtest::WaveSpec spec;
        spec.format = soundtest::Pcm(1, 8000, 8);
        spec.data = data_;
        wave_ = soundtest::MakeWave(spec);
        // Another entry right behind, so reading past the data chunk would
        // find bytes there.
        items_ = {{"t.wav", wave_}, {"next.bin", Bytes(64, 0xEE)}};
        folder_.Write("data\\test.vuk", soundtest::MakePack(items_));
        offset_ = soundtest::PackDataOffset(items_, 0);
    }

    // Reads a piece; returns its bytes, or nullopt without a buffer.
    std::optional<Bytes> Read(DWORD length, DWORD start, DWORD entrySize) {
        std::unique_ptr<BYTE[]> data;
        WAVEFORMATEX format{};
        WaveChunk chunk;
        const DWORD got = reader_.ReadData("data\\test.vuk", data, format, length, offset_, start, chunk, entrySize);
        if (!data) {
            EXPECT_EQ(got, 0u);
            return std::nullopt;
        }
        EXPECT_EQ(format.nSamplesPerSec, 8000u);
        return Bytes(data.get(), data.get() + got);
    }

    soundtest::TempFolder folder_;
    Bytes data_;
    Bytes wave_;
    std::vector<soundtest::PackItem> items_;
    DWORD offset_ = 0;
    WaveFileReader reader_;
};

TEST_F(WaveReaderTest, ReadsPiecesNeverPastTheDataChunk) {
    struct Case {
        DWORD length, start;
        DWORD first, count;  // the data bytes expected
    };
    const Case cases[] = {
        {0, 0, 0, 100},    // the whole chunk
        {10, 0, 0, 10},    // the first piece
        {10, 40, 40, 10},  // a piece inside
        {20, 90, 90, 10},  // cut at the end
        {200, 0, 0, 100},  // more than the chunk from its start
        {10, 100, 0, 0},   // at the end: nothing, but a buffer
        {10, 150, 0, 0},   // beyond the end
    };
    const DWORD sizes[] = {static_cast<DWORD>(wave_.size()), 0};
    for (DWORD entrySize : sizes)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "length " << c.length << " start " << c.start << " entry " << entrySize);
            auto piece = Read(c.length, c.start, entrySize);
            ASSERT_TRUE(piece);
            EXPECT_EQ(*piece, Bytes(data_.begin() + c.first, data_.begin() + c.first + c.count));
            EXPECT_EQ(reader_.dataSize, 100u);
        }
}

TEST_F(WaveReaderTest, CutsADataChunkAtTheEndOfItsEntry) {
    // The entry's own size says the data is cut: what it holds is read, and
    // the data chunk ends there.
    auto cut = Read(0, 0, static_cast<DWORD>(wave_.size() - 1));
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, Bytes(data_.begin(), data_.end() - 1));
    EXPECT_EQ(reader_.dataSize, 99u);
    cut = Read(10, 95, static_cast<DWORD>(wave_.size() - 1));
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, Bytes(data_.begin() + 95, data_.end() - 1));
    // An entry that ends inside the "fmt " chunk holds no data at all.
    EXPECT_FALSE(Read(0, 0, 30));
}

TEST_F(WaveReaderTest, TheFormatIsReadAsTheFileHasIt) {
    struct Case {
        const char* what;
        std::function<void(soundtest::WaveSpec&)> change;
        bool read;  // the format is filled from the file
    } cases[] = {
        {"PCM", [](soundtest::WaveSpec&) {}, true},
        {"a format no buffer plays", [](soundtest::WaveSpec& s) { s.format.wFormatTag = 3; }, true},
        {"a fmt chunk stated beyond the entry", [](soundtest::WaveSpec& s) { s.fmtSizeField = 4000; }, true},
        {"fmt not first", [](soundtest::WaveSpec& s) { s.fmtFirst = false; s.between = soundtest::Chunk("LIST", Bytes(4, 'x')); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soundtest::WaveSpec spec;
        spec.format = soundtest::Pcm(1, 11025, 8);
        spec.data = Bytes(10, 0x80);
        c.change(spec);
        folder_.Write("data\\one.vuk", soundtest::MakeWave(spec));
        WAVEFORMATEX format{};
        format.nSamplesPerSec = 1;
        WaveChunk chunk;
        EXPECT_TRUE(reader_.ReadFormat("data\\one.vuk", format, chunk, 0, 0));
        EXPECT_EQ(format.nSamplesPerSec, c.read ? 11025u : 1u);
        EXPECT_EQ(format.wFormatTag, c.read ? spec.format.wFormatTag : 0);
        EXPECT_EQ(format.cbSize, 0);
    }
}

TEST_F(WaveReaderTest, FailsOnAFileItCannotOpen) {
    std::unique_ptr<BYTE[]> data;
    WAVEFORMATEX format{};
    WaveChunk chunk;
    EXPECT_EQ(reader_.ReadData("data\\none.vuk", data, format, 0, 0, 0, chunk, 0), 0u);
    EXPECT_FALSE(data);
    EXPECT_FALSE(reader_.ReadFormat("data\\none.vuk", format, chunk, 0, 0));
}

}  // namespace
