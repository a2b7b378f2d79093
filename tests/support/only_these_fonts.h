// A fontconfig configuration of the test's own, whose only fonts are the
// files it is given: to see what the text library does when the stock
// family is not installed.
#pragma once

#include <string>
#include <vector>

namespace texttest {

// Links the font files into a fresh folder and writes a configuration that
// names only that folder (and a cache beside it), with the elements of
// `moreConfiguration` after it.  Removed with the object.
class OnlyTheseFonts {
public:
    explicit OnlyTheseFonts(const std::vector<std::string>& fontFiles, const std::string& moreConfiguration = "");
    ~OnlyTheseFonts();
    OnlyTheseFonts(const OnlyTheseFonts&) = delete;
    OnlyTheseFonts& operator=(const OnlyTheseFonts&) = delete;

    // Makes it the process's configuration (FONTCONFIG_FILE) and has the
    // text library read it again.  Only in a child process (RunInChild):
    // the test program's fonts would change for every later test.
    void Use() const;

private:
    std::string folder_;
};

// The installed file of a family, or an empty text.
std::string InstalledFile(const std::string& family);

}  // namespace texttest
