#include "base/xml/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlWriter, SmallDocumentByteForByte) {
    std::string out;
    {
        xml::xml_writer writer(out);
        writer.open_tag("root");
        writer.open_tag("item");
        writer.set_attribute("name", "a&b");
        writer.add_text("text");
        writer.close_tag();
        writer.open_tag("empty");
        writer.close_tag();
        writer.close_tag();
    }
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<root>\r\n"
              "\t<item name=\"a&amp;b\">text</item>\r\n"
              "\t<empty/>\r\n"
              "</root>\r\n"
              "\r\n");
}

TEST(XmlWriter, DeeperNestingAndEscaping) {
    std::string out;
    {
        xml::xml_writer writer(out);
        writer.open_tag("a");
        writer.set_attribute("q", std::string("\"<'>\""));
        const char* plain = "x&y";
        writer.set_attribute("p", plain);
        writer.set_attribute("n", static_cast<const char*>(nullptr));
        writer.open_tag("b");
        writer.open_tag("c");
        writer.add_text("1 < 2 & 3 > 2");
        writer.close_tag();
        writer.close_tag();
        writer.close_tag();
        writer.close_tag(); // nothing open: ignored
    }
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<a q=\"&quot;&lt;&apos;&gt;&quot;\" p=\"x&amp;y\" n=\"\">\r\n"
              "\t<b>\r\n"
              "\t\t<c>1 &lt; 2 &amp; 3 &gt; 2</c>\r\n"
              "\t</b>\r\n"
              "</a>\r\n"
              "\r\n");
}

TEST(XmlWriter, CallsThatDoNotFitTheStateAreIgnored) {
    std::string out;
    {
        xml::xml_writer writer(out);
        writer.open_tag("a");
        writer.add_text("t");
        writer.open_tag("b");            // after text: ignored, not recorded
        writer.set_attribute("x", "1"); // no start tag open
        writer.close_tag();              // closes "a"
        writer.add_text("late");         // after a close: ignored
        writer.set_attribute("y", "2");
        writer.open_tag("c");            // left open
    }
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<a>t</a>\r\n"
              "<c\r\n");
}

} // namespace
