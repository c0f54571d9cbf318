/*
 * Checks the command-line parsers of the console and demo programs. Each parse returns a struct
 * whose options are empty when an argument is refused or when help or version is asked for, with
 * any refusal text in error. Arguments builds the Qt argument list with the program name first, as
 * a real argument list has it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/console_command_line.h"
#include "q58demo/demo_command_line.h"

namespace q58 {
namespace {

QStringList Arguments(const char* program, const std::vector<const char*>& rest) {
    QStringList arguments{QString::fromLatin1(program)};
    for (const char* argument : rest) {
        arguments << QString::fromLatin1(argument);
    }
    return arguments;
}

struct RefusedCase {
    std::vector<const char*> arguments;
    std::string error;
};

TEST(CommandLines, BothProgramsRefuseStrayArgumentsAndNumbersOutOfRange) {
    // A number out of range and text that is not a number give the same message naming the range:
    // 15 is one under the icon-size minimum and 0 one under the quit-after minimum.
    const RefusedCase console[] = {
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--icon-size", "15"}, "--icon-size takes a number from 16 to 1024"},
        {{"--icon-size", "x"}, "--icon-size takes a number from 16 to 1024"},
        {{"--quit-after", "0"}, "--quit-after takes a number from 1 to 86400"},
    };
    for (const RefusedCase& c : console) {
        const ParsedConsoleCommandLine parsed =
            ParseConsoleCommandLine(Arguments("q58-console", c.arguments));
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
    const ParsedDemoCommandLine demo =
        ParseDemoCommandLine(Arguments("q58-demo", {"--receivers", "0"}));
    EXPECT_FALSE(demo.options);
    EXPECT_EQ(demo.error, "--receivers takes a number from 1 to 16");
}

TEST(CommandLines, HelpIsShownAndNumbersInRangeAreRead) {
    const ParsedConsoleCommandLine help = ParseConsoleCommandLine(Arguments("q58-console", {"-h"}));
    EXPECT_TRUE(help.showHelp);
    // The help text must mention the --data-dir option.
    EXPECT_NE(help.helpText.find("--data-dir"), std::string::npos);

    // Values inside their ranges are read into the options, with quit-after as an unsigned count
    // of seconds.
    const ParsedConsoleCommandLine sized = ParseConsoleCommandLine(
        Arguments("q58-console", {"--icon-size", "48", "--quit-after", "5"}));
    ASSERT_TRUE(sized.options);
    EXPECT_EQ(sized.options->iconSize, 48);
    EXPECT_EQ(sized.options->quitAfterSeconds, 5u);
}

TEST(CommandLines, BothProgramsAnswerTheVersionBeforeAnythingElse) {
    for (const char* version : {"--version", "-v"}) {
        // --version or -v still wins when other options come before it: the result has no options
        // and an empty error.
        const ParsedConsoleCommandLine console =
            ParseConsoleCommandLine(Arguments("q58-console", {"--data-dir", "/tmp/x", version}));
        EXPECT_TRUE(console.showVersion) << version;
        EXPECT_FALSE(console.options);
        EXPECT_EQ(console.error, "");
        const ParsedDemoCommandLine demo = ParseDemoCommandLine(Arguments("q58-demo", {version}));
        EXPECT_TRUE(demo.showVersion) << version;
        EXPECT_FALSE(demo.options);
    }
}

}  // namespace
}  // namespace q58
