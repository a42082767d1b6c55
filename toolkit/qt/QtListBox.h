#pragma once

#include "toolkit/qt/QtDelivery.h"
#include "toolkit/qt/QtPeer.h"

#include <memory>

namespace horavell {

// The peer of a ListBox: a QListWidget of single selection whose lines and selection follow the
// component. A line the user selects (mouse, keys the form leaves to the list, an accessibility
// tool) reaches ListBox::Select through the backend's dispatch; nullptr for another kind.
std::unique_ptr<QtPeer> makeListBoxPeer(QtDelivery& backend, Control& control, QWidget* parent);

} // namespace horavell
