#pragma once

// Renders the console's windows offscreen to PNG files, against simulated receivers on
// loopback: what the README shows.

#include <filesystem>
#include <string>

namespace q58 {

// Writes console.png, status-panel.png (panel and statistics page), overview.png (all three as
// placed on screen), about.png, menus.png and tray-states.png into `directory`. Needs a
// QApplication on the offscreen platform; false with a reason when it could not.
bool RenderScreenshots(const std::filesystem::path& directory, std::string& error);

}  // namespace q58
