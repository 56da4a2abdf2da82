#include "platform/Launcher.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace folianth;
using namespace folianth::test;

// The desktop launcher passes the path as one argument to xdg-open: no shell ever reads
// it, and a relative path cannot pass for an option.
TEST(Launcher, PassesThePathAsOneAbsoluteArgument) {
    ScratchDir scratch;
    const std::string record = scratch.Path("args.txt");
    WriteFile(scratch.Path("xdg-open"),
              "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '" + record + "'\n");
    std::filesystem::permissions(scratch.Path("xdg-open"), std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (scratch.Dir().string() + ":" + oldPath).c_str(), 1);
    const std::string oldDir = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch.Dir());

    const std::string tricky = "-x $(touch pwned) ; `id` 'q'.pdf";
    // The stand-in viewer writes into a pipe: reading it to its end waits exactly as long
    // as the viewer runs, however loaded the machine.
    ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
    OpenWithDesktop(tricky);
    const std::string recorded = ReadFile(record);

    std::filesystem::current_path(oldDir);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(recorded, "1|" + scratch.Path(tricky) + "\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("pwned")));
}
