#pragma once

// Where the console keeps its files when a launcher starts it, and where q58ctl looks for them.

#include <filesystem>
#include <string_view>

namespace q58 {

// $XDG_DATA_HOME/q58-console (~/.local/share/q58-console when unset): where the launchers start
// the console.
std::filesystem::path UserDataDirectory();

// Creates the directory and makes it the working directory, where the console keeps its files;
// says why on standard error, in the program's name, when it cannot.
bool EnterDataDirectory(const std::filesystem::path& directory, std::string_view program);

}  // namespace q58
