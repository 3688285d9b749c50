#include "cli/options.h"
#include "storage/image/formats.h"
#include "verbs/verbs.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using host::parse_options;

TEST(Options, DefaultsWithoutArguments) {
    auto r = parse_options({});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.script, "");
    EXPECT_EQ(r.options.scale, 0);   // the largest that fits the display
    EXPECT_EQ(r.options.shot_dir, "");
    EXPECT_FALSE(r.options.fullscreen);
    EXPECT_FALSE(r.options.fit);    // whole factors only
    EXPECT_FALSE(r.options.tube);   // square pixels
    EXPECT_FALSE(r.options.no_mouse);
    EXPECT_FALSE(r.options.force);
    EXPECT_EQ(r.options.ems_pages, 256);
    EXPECT_EQ(r.options.conv_kb, 400u);
    EXPECT_EQ(r.options.directory, std::nullopt);
}

TEST(Options, EveryOptionInBothSpellings) {
    for (bool joined : {false, true}) {
        std::vector<std::string> args;
        auto valued = [&](const std::string& name, const std::string& value) {
            if (joined) {
                args.push_back(name + "=" + value);
            } else {
                args.push_back(name);
                args.push_back(value);
            }
        };
        valued("--script", "-");
        valued("--scale", "3");
        valued("--shot-dir", "shots");
        args.push_back("--fullscreen");
        args.push_back("--fit");
        valued("--aspect", "4:3");
        args.push_back("--no-mouse");
        args.push_back("--force");
        valued("--ems-pages", "0");
        valued("--conv-kb", "640");
        args.push_back("saves");
        auto r = parse_options(args);
        ASSERT_EQ(r.error, "") << joined;
        EXPECT_EQ(r.options.script, "-");
        EXPECT_EQ(r.options.scale, 3);
        EXPECT_EQ(r.options.shot_dir, "shots");
        EXPECT_TRUE(r.options.fullscreen);
        EXPECT_TRUE(r.options.fit);
        EXPECT_TRUE(r.options.tube);
        EXPECT_TRUE(r.options.no_mouse);
        EXPECT_TRUE(r.options.force);
        EXPECT_EQ(r.options.ems_pages, 0);
        EXPECT_EQ(r.options.conv_kb, 640u);
        EXPECT_EQ(r.options.directory, "saves");
    }
}

TEST(Options, HelpVersionAndFolderAfterDoubleDash) {
    EXPECT_TRUE(parse_options({"--help"}).options.help);
    EXPECT_TRUE(parse_options({"-h"}).options.help);
    EXPECT_TRUE(parse_options({"--version"}).options.version);
    auto r = parse_options({"--", "--odd-folder"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.directory, "--odd-folder");
}

// Every bad command line is refused with a one-line message naming what is wrong.
TEST(Options, BadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* message_part;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "bad value '0' for --scale"},
        {{"--scale", "17"}, "bad value '17' for --scale"},
        {{"--scale", "2x"}, "bad value '2x'"},
        {{"--scale", "-1"}, "bad value '-1'"},
        {{"--scale="}, "bad value ''"},
        {{"--ems-pages", "2049"}, "bad value '2049' for --ems-pages"},
        {{"--ems-pages", "lots"}, "bad value 'lots'"},
        {{"--conv-kb", "641"}, "bad value '641' for --conv-kb"},
        {{"--conv-kb", " 12"}, "bad value ' 12'"},
        {{"--conv-kb", "99999999999999999999"}, "bad value"},
        {{"--script"}, "--script needs a value"},
        {{"--script="}, "--script needs a file name"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--force=1"}, "--force takes no value"},
        {{"--fit=1"}, "--fit takes no value"},
        {{"--aspect"}, "--aspect needs a value"},
        {{"--aspect", "4:4"}, "bad value '4:4' for --aspect (4:3 or 16:10)"},
        {{"--aspect="}, "bad value '' for --aspect"},
        {{"--shot-dir"}, "--shot-dir needs a value"},
        {{"--shot-dir="}, "--shot-dir needs a folder"},
        {{"a", "b"}, "more than one folder"},
    };
    for (const auto& c : cases) {
        auto r = parse_options(c.args);
        EXPECT_NE(r.error.find(c.message_part), std::string::npos)
            << "args[0]=" << c.args[0] << " error=" << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(Options, UsageNamesEveryOption) {
    std::string usage = host::usage_text("zkedit", host::verbs_usage("zkedit"));
    for (const char* option : {"--script FILE", "--scale N", "--fullscreen", "--fit", "--aspect 4:3", "--shot-dir DIR",
                               "--no-mouse", "--ems-pages N", "--conv-kb N", "--force", "--help", "--version", "[PLACE]",
                               "list [--json] [PLACE]"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_EQ(host::version_text("zkedit").rfind("zkedit ", 0), 0u);
    // The image formats as the registry lists them, the lines joined again.
    std::replace(usage.begin(), usage.end(), '\n', ' ');
    EXPECT_NE(usage.find("a PC-98 disk image (" + pc98::disk::read_format_list() + ")"), std::string::npos);
}

}  // namespace
