// The install tree: `cmake --install` into a scratch prefix puts exactly the files the
// README lists, and they work: the manual page covers every option of --help, the
// completion completes.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using namespace folianth::test;

namespace {

// The files the README's "Installing" section lists, relative to the prefix.
std::set<std::string> FilesTheReadmeLists() {
    std::ifstream readme(std::string(FOLIANTH_SOURCE_DIR) + "/README.md");
    std::set<std::string> files;
    bool inSection = false;
    static const std::regex listed(R"(^    ((bin|share)/\S+)$)");
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) inSection = line == "## Installing";
        std::smatch m;
        if (inSection && std::regex_match(line, m, listed)) files.insert(m[1]);
    }
    return files;
}

std::set<std::string> FilesUnder(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (!e.is_directory()) files.insert(std::filesystem::relative(e.path(), root).string());
    return files;
}

} // namespace

TEST(Install, PutsWhatTheReadmeListsAndItWorks) {
    const std::set<std::string> listed = FilesTheReadmeLists();
    ASSERT_GE(listed.size(), 6u);
    ScratchDir prefix;
    const CommandResult install =
        RunCommand("'" CMAKE_COMMAND "' --install '" FOLIANTH_BUILD_DIR "' --prefix '" +
                   prefix.Dir().string() + "'");
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_EQ(FilesUnder(prefix.Dir()), listed);

    const std::string cli = prefix.Path("bin/folianth-cli");
    const CommandResult version = RunCommand("'" + cli + "' --version");
    EXPECT_EQ(version.output, "folianth-cli 1.5.0.0\n");

    // Every long option of --help is in the manual page (which escapes its hyphens).
    const std::string help = RunCommand("'" + cli + "' --help").output;
    const std::string manual = ReadFile(prefix.Path("share/man/man1/folianth-cli.1"));
    static const std::regex option(R"(--([a-z][a-z0-9-]+))");
    int options = 0;
    for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it, ++options)
        EXPECT_NE(
            manual.find("\\-\\-" + std::regex_replace((*it)[1].str(), std::regex("-"), "\\-")),
            std::string::npos)
            << (*it)[0];
    EXPECT_GE(options, 30);

    // The desktop entry starts the installed program and names the installed icon.
    const std::string desktop = ReadFile(prefix.Path("share/applications/folianth.desktop"));
    EXPECT_NE(desktop.find("\nExec=folianth\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nIcon=folianth\n"), std::string::npos);

    // The completion offers an option's values.
    const std::string complete =
        "source /usr/share/bash-completion/bash_completion && source '" +
        prefix.Path("share/bash-completion/completions/folianth-cli") +
        "' && COMP_WORDS=(folianth-cli --sort n) COMP_CWORD=2 "
        "COMP_LINE='folianth-cli --sort n' COMP_POINT=21 && _folianth_cli folianth-cli n --sort"
        " && echo \"${COMPREPLY[*]}\"";
    const CommandResult completion =
        RunCommand("bash -c '" + std::regex_replace(complete, std::regex("'"), "'\\''") + "'");
    EXPECT_EQ(completion.output, "name natural\n");
}
