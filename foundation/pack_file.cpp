#include "foundation/pack_file.h"
#include "foundation/error_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/core/files.h"
#include "platform/d3d/draw_record.h"

namespace {

constexpr long long kLargestEntry = 64LL << 20;

// An entry's name, within its 64 bytes.
std::string_view NameOf(const PackEntry& entry) { return {entry.name, strnlen(entry.name, sizeof entry.name)}; }

// Entry names match exactly: a name missing by its letter case alone is
// said on standard error, as the box names neither the pack nor the entry.
void SayNotFound(const char* packPath, const char* name, const std::string& otherCase) {
    if (otherCase.empty())
        std::fprintf(stderr, "Harumonaria: %s has no entry \"%s\".\n", packPath, name);
    else
        std::fprintf(stderr,
                     "Harumonaria: %s has no entry \"%s\", only \"%s\" (entry names match exactly, case "
                     "included).\n",
                     packPath, name, otherCase.c_str());
    std::fflush(stderr);
}

struct OpenPack {
    std::FILE* file = nullptr;
    long long fileSize = 0;
    PackEntry entry{};
    ~OpenPack() {
        if (file) std::fclose(file);
    }
};

// The directory's entry count, a signed 16-bit number.
bool ReadEntryCount(std::FILE* file, int& count) {
    BYTE countBytes[2];
    if (std::fread(countBytes, 1, 2, file) != 2) return false;
    count = static_cast<std::int16_t>(static_cast<std::uint16_t>(countBytes[0] | (countBytes[1] << 8)));
    return true;
}

// Opens the pack and reads its directory up to the first entry named `name`.
bool FindEntry(const char* packPath, const char* name, OpenPack& pack) {
    pack.file = platform::OpenFile(packPath, "rb");
    if (!pack.file) {
        ShowErrorBox("パックファイルオープン失敗。");
        return false;
    }
    if (std::fseek(pack.file, 0, SEEK_END) == 0) pack.fileSize = std::ftell(pack.file);
    std::rewind(pack.file);

    int count = 0;
    if (!ReadEntryCount(pack.file, count)) {
        ShowErrorBox("パックファイル数が不正です。");
        return false;
    }
    // Entry by entry up to the first match: a count that runs past the
    // directory costs nothing while the name lies before the cut.
    std::string otherCase;  // the first entry of the name in other letters of case
    for (int i = 0; i < count; ++i) {
        if (std::fread(&pack.entry, sizeof pack.entry, 1, pack.file) != 1) {
            ShowErrorBox("パックファイルが壊れています。");
            return false;
        }
        if (!name) continue;
        // Compared byte for byte, case included.
        const std::string_view entryName = NameOf(pack.entry);
        if (entryName == name) return true;
        if (otherCase.empty() && platform::SameIgnoringCase(entryName, name)) otherCase = entryName;
    }
    if (name) SayNotFound(packPath, name, otherCase);
    ShowErrorBox("ファイルが異常です。");
    return false;
}

}  // namespace

DWORD PackFile::Find(const char* packPath, const char* entryName, DWORD& offset) {
    OpenPack pack;
    if (!FindEntry(packPath, entryName, pack)) return 0;
    offset = pack.entry.offset;
    return pack.entry.size;
}

std::string PackFile::NameAt(const char* packPath, DWORD offset) {
    OpenPack pack;
    pack.file = platform::OpenFile(packPath, "rb");
    int count = 0;
    if (!pack.file || !ReadEntryCount(pack.file, count)) return {};
    for (int i = 0; i < count && std::fread(&pack.entry, sizeof pack.entry, 1, pack.file) == 1; ++i)
        if (pack.entry.offset == offset)
            return std::string(pack.entry.name, strnlen(pack.entry.name, sizeof pack.entry.name));
    return {};
}

DWORD PackFile::Load(const char* packPath, const char* entryName, std::unique_ptr<BYTE[]>& out) {
    OpenPack pack;
    if (!FindEntry(packPath, entryName, pack)) return 0;
    const long long offset = pack.entry.offset;
    const long long size = pack.entry.size;
    // No asset of the game comes near this size; a larger one could only
    // cost a huge buffer of zeros.
    if (size > kLargestEntry) {
        ShowErrorBox("パックファイルが壊れています(1)。");
        return 0;
    }
    out.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(size)]());
    if (!out) {
        ShowErrorBox("パックファイルが壊れています(1)。");
        return 0;
    }
    // Read what the file holds; the rest stays zero.
    const long long inFile = offset < pack.fileSize ? std::min(size, pack.fileSize - offset) : 0;
    if (inFile > 0) {
        if (std::fseek(pack.file, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(out.get(), 1, static_cast<std::size_t>(inFile), pack.file) != static_cast<std::size_t>(inFile)) {
            if (std::ferror(pack.file)) {
                ShowErrorBox("パックファイルが壊れています(1)。");
                return 0;
            }
        }
    }
    // Textures made from these bytes carry the entry's name in the test
    // record, and a picture refused names the entry and its pack.
    platform::NameEntryBytes(out.get(), static_cast<std::size_t>(size), entryName, packPath);
    return static_cast<DWORD>(size);
}
