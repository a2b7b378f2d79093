// Pack files (data\*.vuk): a 16-bit entry count, a directory of 72-byte
// entries (64-byte name, offset from the start of the file, size) and the
// entries' raw bytes.  Packs are opened, searched and closed on every call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/win32.h"

#pragma pack(push, 1)
struct PackEntry {
    char name[64];  // NUL-terminated unless all 64 bytes are used
    std::uint32_t offset;
    std::uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(PackEntry) == 72);

// Stateless; make one on the stack.  Both operations may run on several
// threads at once.  Every failure shows one message box and returns 0.
class PackFile {
public:
    PackFile() = default;

    // Reads the entry into a new buffer of exactly its size and returns the
    // size.  Bytes of an entry that lie beyond the end of the pack are zeros;
    // an entry of more than 64 MiB is refused as broken.  `out` may hold a
    // buffer even when 0 is returned.
    DWORD Load(const char* packPath, const char* entryName, std::unique_ptr<BYTE[]>& out);
    // The entry's absolute offset in the pack and its size, without reading it.
    DWORD Find(const char* packPath, const char* entryName, DWORD& offset);
    // The name of the first entry whose data begins at `offset`, for the
    // lines that say which entry was refused; empty when there is none or
    // the pack cannot be read.  Shows no message.
    std::string NameAt(const char* packPath, DWORD offset);
};
