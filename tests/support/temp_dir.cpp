/*
 * Makes a unique directory in the system temporary directory and deletes it, with its contents, on
 * destruction.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace q58::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "q58test.XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; if it fails, path_ is never set.
    if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace q58::test
