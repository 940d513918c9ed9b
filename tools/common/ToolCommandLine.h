// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace vesikon::tools {

// A tool's command line as far as every tool treats it alike.
struct ToolCommandLine {
    const char* name;  // "vesikon-bench-zone"
    const char* usage; // the usage lines, each ending in a newline
    std::initializer_list<std::string_view> withValue = {}; // options followed by a value
    std::initializer_list<std::string_view> flags = {};     // options standing alone
};

// Answers --help (usage on standard output) and --version, and refuses an
// option the tool does not know or one that lacks its value (usage on
// standard error). Returns the exit code to end with at once, or nothing
// when the tool should go on and read its arguments itself. Looks at the
// raw arguments, before any application object exists, so that a tool asked
// for help opens no display, folder or database. After "--" every argument
// is a plain one.
inline std::optional<int> answerToolCommandLine(int argc, char** argv, const ToolCommandLine& line)
{
    const auto among = [](std::string_view arg, std::initializer_list<std::string_view> list) {
        for (std::string_view o : list)
            if (arg == o)
                return true;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(line.usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", line.name, VESIKON_TOOL_VERSION);
            return 0;
        }
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        if (among(arg, line.withValue)) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value\n%s", line.name, argv[i], line.usage);
                return 2;
            }
            ++i;
            continue;
        }
        if (!among(arg, line.flags)) {
            std::fprintf(stderr, "%s: unknown option %s\n%s", line.name, argv[i], line.usage);
            return 2;
        }
    }
    return std::nullopt;
}

} // namespace vesikon::tools
