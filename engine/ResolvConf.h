#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbivoice {

// The system's resolver configuration file.
extern const char* const kResolvConfPath;

// The name servers that a resolv.conf text names, in order: the address of
// each "nameserver" line that is an IPv4 or IPv6 literal. Comments, other
// keywords, host names, scoped IPv6 addresses (unusable without their
// interface) and repeats are skipped. At most `limit`, as the C library's
// resolver uses at most three.
std::vector<std::string> nameServersFromResolvConf(const std::string& text, size_t limit = 3);

// nameServersFromResolvConf over kResolvConfPath; empty when it cannot be read.
std::vector<std::string> systemNameServers();

} // namespace orbivoice
