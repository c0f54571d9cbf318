/*
 * Tests the console's Save, Load and Reset commands on ConsoleFixture's console. ScriptedPrompts
 * records every file request and message box in place of real dialogs. The tests check that each
 * command has a handler and enabled controls. A cancelled file request must end with no box. Each
 * failing command must end in its own error box and leave no progress window visible.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <fstream>

#include "console_fixture.h"
#include "controls/image_button.h"
#include "session/console_commands.h"
#include "support/scripted_prompts.h"

namespace q58 {
namespace {

class SettingsCommandsTest : public ::testing::Test, public test::ConsoleFixture {
protected:
    // As a member it is built after both base classes, so the fixture's console already exists
    // when scripting starts.
    test::ScriptedPrompts scripted;
};

TEST_F(SettingsCommandsTest, SaveLoadAndResetAreEnabledEverywhere) {
    for (const ConsoleCommand command :
         {ConsoleCommand::Save, ConsoleCommand::Load, ConsoleCommand::Reset}) {
        EXPECT_TRUE(console.HasCommandHandler(command));
        // Every action bound to the command must be enabled; a command with no button skips the
        // button check.
        for (const QAction* action : console.commandActions(command)) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
        if (const ImageButton* button = console.commandButton(command)) {
            EXPECT_TRUE(button->isEnabled());
        }
    }
}

TEST_F(SettingsCommandsTest, FileCommandsAskForTheirFileAndEndSilentlyWhenCancelled) {
    // No file name is scripted here, so both requests count as cancelled, yet RunCommand still
    // reports the command as handled.
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Save));
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Load));
    const FileRequest save{FileDialogMode::Save, "Q58 Configuration Files (*.Q58);;All Files (*)",
                           "Q58"};
    // The open request must share the save request's filter and default extension.
    const FileRequest open{FileDialogMode::Open, save.filter, save.defaultExtension};
    EXPECT_EQ(scripted.fileRequests(), (std::vector<FileRequest>{save, open}));
    EXPECT_TRUE(scripted.shown().empty());
}

TEST_F(SettingsCommandsTest, EachCommandEndsInItsBoxAndClosesItsProgress) {
    { std::ofstream(dir / "short.Q58") << "too short"; }
    scripted.ScriptFileName(dir / "short.Q58");
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Load));
    // No receiver is listed: there is nobody to send the reset to.
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Reset));
    // The save fails while fetching settings from the receiver, so the file never appears; the
    // check looks for "never.Q58" because the default extension is added to the chosen name.
    scripted.ScriptFileName(dir / "never");
    EXPECT_TRUE(console.RunCommand(ConsoleCommand::Save));
    EXPECT_EQ(scripted.shown(),
              (std::vector<Prompt>{
                  {"Settings File Corrupt", "Error", PromptIcon::Stop, PromptButtons::Ok},
                  {"Unable to reset Q58\nPlease check network settings", "Error", PromptIcon::Stop,
                   PromptButtons::Ok},
                  {"Unable to retrieve current settings from Q58\n\nSettings not saved", "Error",
                   PromptIcon::Stop, PromptButtons::Ok},
              }));
    EXPECT_FALSE(std::filesystem::exists(dir / "never.Q58"));
    // Each top-level window is checked, so a leftover progress window is caught wherever it ended
    // up.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible() && window->windowTitle() == "Transmission Progress");
    }
}

}  // namespace
}  // namespace q58
