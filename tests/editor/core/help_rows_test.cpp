// The help page's rows on the standard editor: the documents of the content's documentation
// folder, their web pages while that folder is missing, the four links, and addresses from the
// settings that are no web addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/dispatch_rows.h"
#include "plugin/global_settings.h"
#include "whole_plugin_rows_fixture.h"

namespace help_rows_tests {

using namespace whole_plugin_rows;
using strings = std::vector<std::string>;

class HelpRows : public ::testing::Test, public rows_editor {};

TEST_F(HelpRows, DocumentsOpenFromTheFolderAndFallBackOnlyWhenTheFolderIsMissing) {
    ASSERT_TRUE(open());
    const auto& s = editor->settings;
    // No documentation folder: each document's own web page, once per click.
    for (int32_t tag : {-427, -428, -429, -430}) click(tag);
    EXPECT_EQ(opened(), (strings{s.help_addresses[0], s.help_addresses[1], s.help_addresses[2], s.help_addresses[3]}));
    EXPECT_EQ(opened()[0], "https://www.holvo.example/oberlune/manual");

    // The folder without the manual: nothing at all.
    opened().clear();
    tmp.folder("content/documentation");
    click(-427);
    EXPECT_TRUE(opened().empty());

    // With the file: the file itself.
    const std::string manual = tmp.file("content/documentation/HOLVO Oberlune Manual.pdf", "%PDF-1.4");
    click(-427);
    EXPECT_EQ(opened(), strings{manual});
    EXPECT_TRUE(alerts().empty());
}

TEST_F(HelpRows, OnlyHttpAndHttpsAddressesReachTheBrowser) {
    ASSERT_TRUE(open());
    auto& s = editor->settings;
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.org/help", true},     {"HTTP://example.org/", true},
        {"file:///etc/passwd", false},          {"javascript:alert(1)", false},
        {"-x https://example.org", false},      {"https://example.org/a b", false},
        {"https://", false},                    {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(VST::quendel::dispatch::is_web_address(c.address), c.opens);
        s.help_addresses[4] = c.address;
        opened().clear();
        rows_log_capture log;
        click(-431);
        EXPECT_EQ(opened(), c.opens ? strings{c.address} : strings{});
        EXPECT_EQ(log.count("\"help link 1\" is no http or https address"), c.opens ? 0 : 1);
    }
    // The other three links, each its own address.
    opened().clear();
    for (int32_t tag : {-435, -436, -439}) click(tag);
    EXPECT_EQ(opened(), (strings{s.help_addresses[5], s.help_addresses[6], s.help_addresses[7]}));
}

TEST(HelpAddresses, SettingsKeepStoredAddressesAndOurOwnForMissingOnes) {
    quendel::settings::global_settings s;
    s.read_text("[Setup]\r\nversion = 1.0.3\r\nhelp link 2 = https://mirror.example/faq\r\nhelp page manual = \r\n");
    EXPECT_EQ(s.help_addresses[5], "https://mirror.example/faq");
    EXPECT_EQ(s.help_addresses[0], quendel::settings::global_settings::default_help_addresses[0]);
    quendel::settings::global_settings again;
    again.read_text(s.write_text());
    for (std::size_t i = 0; i < quendel::settings::global_settings::help_address_count; ++i)
        EXPECT_EQ(again.help_addresses[i], s.help_addresses[i]) << i;
}

} // namespace help_rows_tests
