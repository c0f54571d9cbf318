#include "app/command_line_steps.h"

#include <QCommandLineParser>

namespace q58 {

bool ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments,
                    const QCommandLineOption& help, CommandLineOutcome& outcome) {
    if (!parser.parse(arguments)) {
        outcome.error = parser.errorText().toStdString();
        return false;
    }
    if (parser.isSet(help)) {
        outcome.showHelp = true;
        outcome.helpText = parser.helpText().toStdString();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        outcome.error =
            "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'";
        return false;
    }
    return true;
}

std::optional<std::uint32_t> ParseNumberIn(const QString& text, std::uint32_t low,
                                           std::uint32_t high) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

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
