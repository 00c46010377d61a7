// SPDX-License-Identifier: MIT
// What the program's X11 code asks of a connection once: atoms by name, and extensions set up.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace screen {

// The atoms of `names`, in their order, asked for together; XCB_ATOM_NONE where the server
// made none.
std::vector<xcb_atom_t> intern_atoms(xcb_connection_t* connection,
                                     std::initializer_list<std::string_view> names);

// Whether the server has `extension`, and if so says to it which version this client speaks:
// the server honours an extension's requests only after that. `say_version` sends the
// extension's version request and returns its sequence number; no reply is awaited, as the
// server handles a client's requests in order.
bool set_up_extension(xcb_connection_t* connection, xcb_extension_t& extension,
                      unsigned (*say_version)(xcb_connection_t*));

} // namespace screen
