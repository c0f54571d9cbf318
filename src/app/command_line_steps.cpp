/*
 * Command-line steps that run around the Qt application. A program adds the standard help and
 * version options, and ParseOrExplain fills a CommandLineOutcome from the arguments.
 * AnswerBeforeDisplay is then called before any application exists: it answers help and version at
 * once, and without a named display it reports the error or the lack of a display and gives an
 * exit code. When it returns nothing, the program goes on to build its application.
 * ReadNumberOptions checks bounded numeric options only after a parse has succeeded.
 */
#include "app/command_line_steps.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "formats/version.h"

namespace q58 {
namespace {

// A variable counts only when it is set and not empty, so DISPLAY set to an empty string is the
// same as unset.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

void AddStandardOptions(QCommandLineParser& parser) {
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version.")},
    });
}

// Returns true only when the parse succeeds and none of help, version or a positional argument is
// present. Otherwise it fills the matching part of the outcome. Help is checked before version, so
// giving both shows help. Only the first stray argument is named.
bool ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments,
                    CommandLineOutcome& outcome) {
    if (!parser.parse(arguments)) {
        outcome.error = parser.errorText().toStdString();
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        outcome.showHelp = true;
        QString text = parser.helpText();
        // Without an application Qt cannot name the program in its usage line.
        if (!arguments.isEmpty()) {
            // The placeholder is replaced with the file name of the first argument, so
            // "/usr/bin/prog" shows as "prog".
            text.replace(QStringLiteral("<executable_name>"),
                         QFileInfo(arguments.first()).fileName());
        }
        outcome.helpText = text.toStdString();
        return false;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        outcome.showVersion = true;
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        outcome.error =
            "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'";
        return false;
    }
    return true;
}

// Help goes to stdout and version to stderr's opposite, stdout, both with exit code 0. Any other
// outcome is printed as an error on stderr with a hint to try --help, and returns kUsageError;
// this holds even when the error text is empty.
int ReportOutcome(const CommandLineOutcome& outcome, std::string_view program) {
    const std::string name(program);
    if (outcome.showHelp) {
        std::fputs(outcome.helpText.c_str(), stdout);
        return 0;
    }
    if (outcome.showVersion) {
        std::printf("%s %s\n", name.c_str(), kVersion);
        return 0;
    }
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), outcome.error.c_str(),
                 name.c_str());
    return kUsageError;
}

QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // Each argument is decoded with the local 8-bit encoding, the program name included.
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

bool DisplayNamed(int argc, char** argv) {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET") ||
        Set("QT_QPA_PLATFORM")) {
        return true;
    }
    // Qt reads these itself, with one dash or two.
    for (int i = 1; i < argc; ++i) {
        // Skipping one leading dash of a "--" option lets both "-platform" and "--platform"
        // compare equal to "-platform". The comparison is whole-string, so a form such as
        // "-platform=xcb" does not match.
        const char* name = argv[i] + (std::strncmp(argv[i], "--", 2) == 0 ? 1 : 0);
        if (std::strcmp(name, "-platform") == 0 || std::strcmp(name, "-display") == 0) {
            return true;
        }
    }
    return false;
}

// Help and version are answered even without a display. When a display is named, it returns
// nothing even if the outcome holds an error, leaving that error to be judged later. Otherwise it
// reports the error, or else prints the missing-display message and returns kNoDisplay.
std::optional<int> AnswerBeforeDisplay(const CommandLineOutcome& outcome, std::string_view program,
                                       int argc, char** argv) {
    if (outcome.showHelp || outcome.showVersion) {
        return ReportOutcome(outcome, program);
    }
    if (DisplayNamed(argc, argv)) {
        // Qt's own options are still among the arguments here: the program judges them once the
        // application has taken those out.
        return std::nullopt;
    }
    if (!outcome.error.empty()) {
        return ReportOutcome(outcome, program);
    }
    std::fprintf(stderr,
                 "%.*s needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set\n",
                 static_cast<int>(program.size()), program.data());
    return kNoDisplay;
}

// Text that is not a non-negative integer fails toULongLong, and both bounds are inclusive. For
// example, "70000" with a high of 65535 gives nullopt. Because high is 32-bit, the cast cannot
// truncate.
std::optional<std::uint32_t> ParseNumberIn(const QString& text, std::uint32_t low,
                                           std::uint32_t high) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Options that are not set leave their targets untouched. The first out-of-range or non-numeric
// value stops the loop and returns a message naming that option's first name and its bounds.
// Targets of earlier valid options have already been written by then.
std::optional<std::string> ReadNumberOptions(const QCommandLineParser& parser,
                                             std::span<const NumberOption> numbers) {
    for (const NumberOption& number : numbers) {
        if (!parser.isSet(number.option)) {
            continue;
        }
        const auto value = ParseNumberIn(parser.value(number.option), number.low, number.high);
        if (!value) {
            return "--" + number.option.names().first().toStdString() + " takes a number from " +
                   std::to_string(number.low) + " to " + std::to_string(number.high);
        }
        number.target = *value;
    }
    return std::nullopt;
}

}  // namespace q58
