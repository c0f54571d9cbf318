#pragma once

// The steps every program of the console's family takes with its command line: the options all
// of them take, parse, answer --help and --version, refuse stray arguments, read numbers in their
// ranges; and the answers a shell without a display gets before Qt would open one.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class QCommandLineOption;
class QCommandLineParser;

namespace q58 {

// What a parse ends in besides the options: help or the version to print, or an error.
struct CommandLineOutcome {
    bool showHelp = false;
    bool showVersion = false;
    std::string helpText;
    std::string error;
};

inline constexpr int kUsageError = 2;
inline constexpr int kNoDisplay = 1;

// -h/--help and -v/--version, which every program of the family takes. Declared first, they head
// the help.
void AddStandardOptions(QCommandLineParser& parser);

// Parses the arguments (program name first). False, with outcome filled, when the program
// should print help, its version or an error instead of running.
bool ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments,
                    CommandLineOutcome& outcome);

// What a parse that stops the program prints: help or the version on standard output (returns
// 0), or the error and a pointer to --help on standard error (kUsageError).
int ReportOutcome(const CommandLineOutcome& outcome, std::string_view program);

// The arguments as QCoreApplication::arguments() would give them, before any application exists
// (Qt's own options, such as -platform, still among them).
QStringList ArgumentList(int argc, char** argv);

// Whether Qt is told which display or platform to use: an X or Wayland display in the
// environment, QT_QPA_PLATFORM, or -platform/-display among the arguments. Without any of them
// a QApplication cannot start, and Qt aborts before the program can say why.
bool DisplayNamed(int argc, char** argv);

// Called with the outcome of parsing the raw arguments, before the QApplication exists, so that
// a shell without a display gets answers: --help and --version, a usage error, or one line that
// the program needs a display (kNoDisplay). Nothing when the program goes on to open its display.
std::optional<int> AnswerBeforeDisplay(const CommandLineOutcome& outcome, std::string_view program,
                                       int argc, char** argv);

// A whole number from low to high, as an option's value gives it.
std::optional<std::uint32_t> ParseNumberIn(const QString& text, std::uint32_t low,
                                           std::uint32_t high);

struct NumberOption {
    const QCommandLineOption& option;
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t& target;
};

// Reads each option that is set into its target; the error names the first one out of range.
std::optional<std::string> ReadNumberOptions(const QCommandLineParser& parser,
                                             std::span<const NumberOption> numbers);

}  // namespace q58
