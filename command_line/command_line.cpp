#include "command_line/command_line.h"

#include <array>
#include <string_view>

namespace command_line {
namespace {

using source::AngleForm;

enum class Option { Form, Output, Quiet, Help, Version };

struct OptionSpelling {
    char shortName;           // '\0': long only
    std::string_view longName;
    bool takesValue;
    Option option;
};

constexpr std::array<OptionSpelling, 5> kOptions = {{
    {'f', "form", true, Option::Form},
    {'o', "output", true, Option::Output},
    {'q', "quiet", false, Option::Quiet},
    {'h', "help", false, Option::Help},
    {'\0', "version", false, Option::Version},
}};

const OptionSpelling* findShort(char name) {
    for (const OptionSpelling& spelling : kOptions)
        if (spelling.shortName != '\0' && spelling.shortName == name) return &spelling;
    return nullptr;
}

// An exact long name, or the only one that begins with `written`. No two of
// the long names share a first letter, so a beginning is never ambiguous.
const OptionSpelling* findLong(std::string_view written) {
    const OptionSpelling* found = nullptr;
    for (const OptionSpelling& spelling : kOptions) {
        if (spelling.longName == written) return &spelling;
        if (spelling.longName.starts_with(written)) {
            if (found) return nullptr;
            found = &spelling;
        }
    }
    return found;
}

std::optional<AngleForm> formNamed(std::string_view value) {
    if (value == "1") return AngleForm::DecimalDegrees;
    if (value == "2") return AngleForm::DegreesDecimalMinutes;
    if (value == "3") return AngleForm::DegreesMinutesSeconds;
    return std::nullopt;
}

// Applies one option; a Command other than the request when it decides.
std::optional<Command> apply(ConversionRequest& request, Option option, std::string_view value) {
    switch (option) {
    case Option::Form:
        if (const auto form = formNamed(value)) {
            request.form = *form;
            return std::nullopt;
        }
        return UsageError{UsageError::Problem::BadForm, std::string(value)};
    case Option::Output:
        request.output = std::string(value);
        return std::nullopt;
    case Option::Quiet:
        request.quiet = true;
        return std::nullopt;
    case Option::Help:
        return HelpRequest{};
    case Option::Version:
        return VersionRequest{};
    }
    return std::nullopt;
}

}  // namespace

Command parseCommandLine(std::span<const char* const> arguments) {
    ConversionRequest request;
    bool optionsEnded = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string_view argument = arguments[at];
        const bool hasNext = at + 1 < arguments.size();
        if (optionsEnded || argument == kStandardStream || !argument.starts_with('-')) {
            request.lists.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<Command> decided;
        if (argument.starts_with("--")) {
            const std::string_view body = argument.substr(2);
            const std::size_t equals = body.find('=');
            const std::string_view name = body.substr(0, equals);
            const OptionSpelling* spelling = findLong(name);
            if (!spelling) return UsageError{UsageError::Problem::UnknownOption, std::string(argument)};
            const std::string written = "--" + std::string(spelling->longName);
            std::string_view value;
            if (equals != std::string_view::npos) {
                if (!spelling->takesValue) return UsageError{UsageError::Problem::UnexpectedValue, written};
                value = body.substr(equals + 1);
            } else if (spelling->takesValue) {
                if (!hasNext) return UsageError{UsageError::Problem::MissingValue, written};
                value = arguments[++at];
            }
            decided = apply(request, spelling->option, value);
        } else {
            // A group of short options; one that takes a value takes the
            // rest of the group, or the next argument when nothing is left.
            for (std::size_t letter = 1; letter < argument.size() && !decided; ++letter) {
                const OptionSpelling* spelling = findShort(argument[letter]);
                if (!spelling)
                    return UsageError{UsageError::Problem::UnknownOption, "-" + std::string(1, argument[letter])};
                std::string_view value;
                if (spelling->takesValue) {
                    if (letter + 1 < argument.size()) {
                        value = argument.substr(letter + 1);
                    } else if (hasNext) {
                        value = arguments[++at];
                    } else {
                        return UsageError{UsageError::Problem::MissingValue, "-" + std::string(1, argument[letter])};
                    }
                    decided = apply(request, spelling->option, value);
                    break;
                }
                decided = apply(request, spelling->option, value);
            }
        }
        if (decided) return *decided;
    }
    if (request.lists.empty()) return UsageError{UsageError::Problem::NoList, {}};
    if (request.output && request.lists.size() > 1) return UsageError{UsageError::Problem::OutputForSeveral, {}};
    return request;
}

std::string documentNameFor(std::string_view listName) {
    if (listName == kStandardStream) return std::string(kStandardStream);
    const std::size_t slash = listName.rfind('/');
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = listName.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > fileStart;
    return std::string(listName.substr(0, hasExtension ? dot : listName.size())) + ".kml";
}

std::string documentFor(const ConversionRequest& request, std::string_view listName) {
    return request.output ? *request.output : documentNameFor(listName);
}

}  // namespace command_line
