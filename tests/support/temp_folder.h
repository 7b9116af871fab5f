// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace molven::testing {

// Ties a uniquely named directory to an object's lifetime; reads and writes take names relative to
// it and go through the same path join.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "molven-test-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` itself, so the string must be writable; on
        // failure the path stays empty.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

    void write(std::string_view name, std::string_view content) const {
        // Replaces earlier content; the temporary stream closes at the end of the statement, so a
        // later read() sees the bytes.
        std::ofstream(file(name), std::ios::binary) << content;
    }
    // A file that can't be opened yields an empty string, just as an empty one does.
    std::string read(std::string_view name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string path_;
};

}  // namespace molven::testing
