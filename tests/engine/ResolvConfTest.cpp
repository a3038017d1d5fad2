/*
 * Table-driven tests of nameServersFromResolvConf. Each case feeds resolv.conf text and expects
 * the exact ordered list of servers. Together the cases show that comments and other keywords are
 * ignored and that tabs, spaces, CRLF and trailing comments are tolerated. They also show that
 * malformed addresses are skipped, repeats are kept once and the list stops at three.
 */
#include "ResolvConf.h"

#include <gtest/gtest.h>

using orbivoice::nameServersFromResolvConf;
using namespace std::string_literals;

namespace {

struct ResolvConfCase {
    const char* name;
    std::string text;
    std::vector<std::string> servers;
};

// Makes gtest print only the case name in failure messages, instead of dumping the whole text and
// vector.
void PrintTo(const ResolvConfCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResolvConfTest : public ::testing::TestWithParam<ResolvConfCase> { };

// EmbeddedNulSkipped uses the s suffix so the string keeps the NUL and the bytes after it; a plain
// literal would stop at the NUL. The line holding the NUL must be dropped whole.
const ResolvConfCase kCases[] = {
    { "Empty", "", {} },
    { "OneIpv4", "nameserver 192.168.1.1\n", { "192.168.1.1" } },
    { "Ipv6AndIpv4InOrder", "nameserver 2001:db8::53\nnameserver 10.0.0.53\n", { "2001:db8::53", "10.0.0.53" } },
    { "SystemdStub", "# This is /run/systemd/resolve/stub-resolv.conf\nnameserver 127.0.0.53\noptions edns0 trust-ad\n"
                     "search office.example\n",
      { "127.0.0.53" } },
    { "CommentsAndOtherKeywords",
      "#nameserver 1.1.1.1\n; nameserver 8.8.8.8\ndomain example.com\nsearch a b\noptions ndots:2\n"
      "nameserver 10.1.1.1\n",
      { "10.1.1.1" } },
    { "TabsSpacesAndCrLf", "  nameserver\t10.2.2.2   \r\nnameserver 10.3.3.3 # office\r\n", { "10.2.2.2", "10.3.3.3" } },
    { "JunkAddressesSkipped",
      "nameserver dns.example.com\nnameserver 300.1.1.1\nnameserver 10.0.0\nnameserver fe80::1%eth0\n"
      "nameserver\nnameservers 10.9.9.9\nnameserver 10.4.4.4\n",
      { "10.4.4.4" } },
    { "EmbeddedNulSkipped", "nameserver 10.5.5.5\0junk\nnameserver 10.6.6.6\n"s, { "10.6.6.6" } },
    { "RepeatsOnce", "nameserver 10.7.7.7\nnameserver 10.7.7.7\n", { "10.7.7.7" } },
    { "AtMostThree", "nameserver 10.0.0.1\nnameserver 10.0.0.2\nnameserver 10.0.0.3\nnameserver 10.0.0.4\n",
      { "10.0.0.1", "10.0.0.2", "10.0.0.3" } },
    { "NoFinalNewline", "nameserver ::1", { "::1" } },
};

} // namespace

TEST_P(ResolvConfTest, TakesTheNameServerLines)
{
    EXPECT_EQ(nameServersFromResolvConf(GetParam().text), GetParam().servers);
}

// The generator reuses each case's name, so every name in the table must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Texts, ResolvConfTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ResolvConfCase>& info) { return info.param.name; });
