/*
 * Gives a process its own fontconfig setup in a temporary folder. The constructor links the font
 * files into a fonts subfolder and writes fonts.conf beside it, but nothing changes for the
 * process until Use() sets the variable and reloads. The destructor deletes the folder, so the
 * object has to outlive the use of its configuration.
 */
#include "tests/support/only_these_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/text/font_face.h"

namespace texttest {

OnlyTheseFonts::OnlyTheseFonts(const std::vector<std::string>& fontFiles, const std::string& moreConfiguration) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hm-fonts-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    const std::filesystem::path fonts = std::filesystem::path(folder_) / "fonts";
    std::filesystem::create_directory(fonts);
    // A link stores its target as given, so a relative path would be looked up from the fonts
    // folder.
    for (const std::string& file : fontFiles)
        std::filesystem::create_symlink(file, fonts / std::filesystem::path(file).filename());
    std::ofstream config(std::filesystem::path(folder_) / "fonts.conf");
    config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
           << "  <dir>" << fonts.string() << "</dir>\n"
           << "  <cachedir>" << (std::filesystem::path(folder_) / "cache").string() << "</cachedir>\n"
           << moreConfiguration << "</fontconfig>\n";
}

OnlyTheseFonts::~OnlyTheseFonts() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void OnlyTheseFonts::Use() const {
    setenv("FONTCONFIG_FILE", (std::filesystem::path(folder_) / "fonts.conf").c_str(), 1);
    platform::text::ReloadFontConfiguration();
}

std::string InstalledFile(const std::string& family) {
    const auto file = platform::text::FindFamilyFile(family);
    return file ? file->path : std::string();
}

}  // namespace texttest
