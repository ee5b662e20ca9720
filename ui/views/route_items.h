// The items a route shows in a library snapshot, in library order, and how many they are: the
// workspace body's list, the board's tiles, and the counts the sidebar's rows agree with. Plain
// functions of the snapshot; they keep nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "library/records.h"
#include "ui/views/route.h"

namespace views {

// A large library is listed on several threads (ui/views/route_items.cpp).
std::vector<records::ItemPtr> items_for(const Route& route, const records::Library& library);
size_t count_for(const Route& route, const records::Library& library);

}  // namespace views
