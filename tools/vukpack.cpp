// vukpack: builds and lists the game's pack files.
//   vukpack build out.vuk file...   entries named after the files (no folder)
//   vukpack list in.vuk             one line per entry: offset, size, name
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/lib/assets.h"

namespace {

// Exit status 2 marks a wrong command line; a failed build or listing returns 1.
int Usage() {
    std::fprintf(stderr, "usage: vukpack build <out.vuk> <file>...\n       vukpack list <in.vuk>\n");
    return 2;
}

// Collects every input in memory, in command line order, before writing, so a name too long or an
// unreadable file ends the run with out untouched.
int Build(const char* out, int count, char** files) {
    std::vector<hm::tools::PackItem> items;
    for (int i = 0; i < count; ++i) {
        hm::tools::PackItem item;
        item.name = std::filesystem::path(files[i]).filename().string();
        // Counts bytes after the folder is dropped: 63 pass, 64 stop the build.
        if (item.name.size() > 63) {
            std::fprintf(stderr, "vukpack: %s: name longer than 63 bytes\n", files[i]);
            return 1;
        }
        if (!hm::tools::ReadFile(files[i], item.data)) {
            std::fprintf(stderr, "vukpack: cannot read %s\n", files[i]);
            return 1;
        }
        items.push_back(std::move(item));
    }
    if (!hm::tools::WriteFile(out, hm::tools::MakePack(items))) {
        std::fprintf(stderr, "vukpack: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int List(const char* in) {
    hm::tools::Bytes pack;
    if (!hm::tools::ReadFile(in, pack)) {
        std::fprintf(stderr, "vukpack: cannot read %s\n", in);
        return 1;
    }
    std::vector<hm::tools::PackListing> entries;
    // The result is tested only after the loop, so a directory cut short still shows the entries
    // that were read.
    const bool whole = hm::tools::ListPack(pack, entries);
    for (const auto& e : entries) {
        // Added in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 plus size 0x20 would
        // give 0x10 and seem to fit.
        const char* note = static_cast<std::uint64_t>(e.offset) + e.size > pack.size() ? "  (past the end)" : "";
        std::printf("%10u %10u  %s%s\n", e.offset, e.size, e.name.c_str(), note);
    }
    if (!whole) {
        std::fprintf(stderr, "vukpack: %s: directory cut short\n", in);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With "build out.vuk a b" argc is 5, so two files are passed; with none, the count is 0 and
    // the item list stays empty.
    if (argc >= 3 && std::strcmp(argv[1], "build") == 0) return Build(argv[2], argc - 3, argv + 3);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    return Usage();
}
