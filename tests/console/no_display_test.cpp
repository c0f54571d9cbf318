// The programs with windows in a shell without a display (an SSH login, CI): help, version and
// usage errors are answered, and a real start says in one line that a display is needed, instead
// of Qt aborting before anything is printed.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "formats/version.h"
#include "support/temp_dir.h"

namespace q58 {
namespace {

struct ProcessRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProcessRun RunWithoutDisplay(const char* program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLatin1(program), arguments);
    ProcessRun run;
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

struct Program {
    const char* path;
    std::string name;
};

class WithoutDisplay : public ::testing::TestWithParam<Program> {};

TEST_P(WithoutDisplay, HelpAndVersionAreAnswered) {
    const Program& program = GetParam();
    for (const char* help : {"--help", "-h"}) {
        const ProcessRun run = RunWithoutDisplay(program.path, {QString::fromLatin1(help)});
        EXPECT_EQ(run.exitCode, 0) << help << run.err;
        EXPECT_EQ(run.out.rfind("Usage: " + program.name + " [options]\n", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--data-dir <dir>"), std::string::npos);
        EXPECT_NE(run.out.find("-v, --version"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    for (const char* version : {"--version", "-v"}) {
        const ProcessRun run = RunWithoutDisplay(program.path, {QString::fromLatin1(version)});
        EXPECT_EQ(run.exitCode, 0) << version << run.err;
        EXPECT_EQ(run.out, program.name + " " + kVersion + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_P(WithoutDisplay, AStartSaysInOneLineThatItNeedsADisplayAndDoesNothing) {
    const Program& program = GetParam();
    test::TempDir parent;
    const auto data = parent / "data";
    const ProcessRun run =
        RunWithoutDisplay(program.path, {"--data-dir", QString::fromStdString(data.string())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, program.name +
                           " needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY "
                           "is set\n");
    EXPECT_FALSE(std::filesystem::exists(data)) << "nothing done before the display is checked";
}

TEST_P(WithoutDisplay, AUsageErrorIsNamedBeforeTheMissingDisplay) {
    const Program& program = GetParam();
    const ProcessRun run = RunWithoutDisplay(program.path, {"--no-such-option"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, program.name + ": Unknown option 'no-such-option'.\nTry '" + program.name +
                           " --help'.\n");
}

TEST_P(WithoutDisplay, QtsOwnPlatformOptionStillChoosesThePlatform) {
    // -platform is Qt's to take: the program reads its own options once the application has
    // taken it out.
    const Program& program = GetParam();
    const ProcessRun run = RunWithoutDisplay(program.path, {"-platform", "offscreen", "--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("--data-dir <dir>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, WithoutDisplay,
                         ::testing::Values(Program{Q58_CONSOLE_PATH, "q58-console"},
                                           Program{Q58_DEMO_PATH, "q58-demo"}),
                         [](const auto& info) {
                             return info.param.name == "q58-console" ? std::string("Console")
                                                                     : std::string("Demo");
                         });

}  // namespace
}  // namespace q58
