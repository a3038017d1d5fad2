/*
 * Extracts name server addresses from resolv.conf text. systemNameServers reads up to 64 KiB of
 * the file and passes it to nameServersFromResolvConf, which scans line by line, keeps numeric
 * addresses only and stops at the limit.
 */
#include "ResolvConf.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orbivoice {

const char* const kResolvConfPath = "/etc/resolv.conf";

namespace {

// More than any real resolv.conf; the rest of a larger file is not read.
const std::streamsize kMaxFileSize = 64 * 1024;

bool isAddressLiteral(const std::string& text)
{
    unsigned char address[sizeof(in6_addr)];
    // inet_pton reads c_str only up to the first NUL, so a word with an embedded NUL could pass on
    // its prefix alone; such words are refused first.
    if (text.find('\0') != std::string::npos)
        return false;
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

} // namespace

std::vector<std::string> nameServersFromResolvConf(const std::string& text, size_t limit)
{
    std::vector<std::string> servers;
    std::istringstream lines(text);
    std::string line;
    // The limit is checked before each line is read, so a limit of 0 returns an empty list without
    // reading anything.
    while (servers.size() < limit && std::getline(lines, line)) {
        std::istringstream words(line);
        std::string keyword;
        std::string address;
        if (!(words >> keyword) || keyword != "nameserver" || !(words >> address))
            continue; // comments (# or ;) and other keywords fall out here too
        if (isAddressLiteral(address) && std::find(servers.begin(), servers.end(), address) == servers.end())
            servers.push_back(address);
    }
    return servers;
}

std::vector<std::string> systemNameServers()
{
    std::ifstream file(kResolvConfPath);
    if (!file)
        return {};
    std::string text(static_cast<size_t>(kMaxFileSize), '\0');
    file.read(text.data(), kMaxFileSize);
    // gcount is the number of bytes actually read, so a short file is trimmed to its real length.
    text.resize(static_cast<size_t>(file.gcount()));
    return nameServersFromResolvConf(text);
}

} // namespace orbivoice
