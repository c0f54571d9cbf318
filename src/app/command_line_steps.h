#pragma once

// The steps every program of the console's family takes with its command line once its options
// are declared: parse, answer --help, refuse stray arguments, read numbers in their ranges.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QCommandLineOption;
class QCommandLineParser;

namespace q58 {

// What a parse ends in besides the options: help to print, or an error.
struct CommandLineOutcome {
    bool showHelp = false;
    std::string helpText;
    std::string error;
};

// Parses the arguments (program name first). False, with outcome filled, when the program
// should print help or an error instead of running.
bool ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments,
                    const QCommandLineOption& help, CommandLineOutcome& outcome);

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
