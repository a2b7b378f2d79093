// makedata <folder>: writes the placeholder data set (every pack of the
// manifest) into the folder.
#include <cstdio>
#include <string>

#include "tools/lib/manifest.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makedata <folder>\n");
        return 2;
    }
    std::string error;
    if (!hm::tools::GenerateDataSet(argv[1], error)) {
        std::fprintf(stderr, "makedata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
