// SPDX-License-Identifier: MIT
#include "screen/x11_setup.h"

#include <cstdint>
#include <cstdlib>

namespace screen {

std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* connection,
                                     std::initializer_list<std::string_view> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const std::string_view name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.data()));
    std::vector<xcb_atom_t> atoms;
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        std::free(reply);
    }
    return atoms;
}

bool set_up_extension(xcb_connection_t* connection, xcb_extension_t& extension,
                      unsigned (*say_version)(xcb_connection_t*))
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &extension);
    if (data == nullptr || !data->present)
        return false;
    xcb_discard_reply(connection, say_version(connection));
    return true;
}

} // namespace screen
