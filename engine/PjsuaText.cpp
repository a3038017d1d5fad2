/*
 * Converts between std::string and pj_str_t and formats pjlib statuses. toPj borrows the string's
 * storage, toString copies, and describeStatus builds on errorText.
 */
#include "PjsuaText.h"

#include <pj/errno.h>
#include <pj/string.h>

namespace orbivoice {

pj_str_t toPj(const std::string& text)
{
    pj_str_t view;
    view.ptr = const_cast<char*>(text.data());
    view.slen = static_cast<pj_ssize_t>(text.size());
    return view;
}

std::string toString(const pj_str_t& text)
{
    return text.ptr && text.slen > 0 ? std::string(text.ptr, static_cast<size_t>(text.slen)) : std::string();
}

std::string toString(const pj_str_t* text)
{
    return text ? toString(*text) : std::string();
}

std::string errorText(pj_status_t status)
{
    char buffer[256];
    // pj_strerror's result points into buffer, so it is copied into a std::string before buffer
    // goes out of scope.
    return toString(pj_strerror(status, buffer, sizeof(buffer)));
}

std::string describeStatus(pj_status_t status)
{
    return errorText(status) + " (status=" + std::to_string(status) + ")";
}

} // namespace orbivoice
