#pragma once

#include "ports/ShellNotifyPort.h"

#include <string>

#include <QString>
#include <QVariantMap>

namespace horavell {

// The icon's menu as a DBusMenu (com.canonical.dbusmenu) lays it out for a host that draws it:
// the root, id 0, holds the items as children, each with the id of its index plus one.

// A caption with its "&" marks (toolkit/Mnemonic.h) in DBusMenu's form, which marks the letter
// with "_" and doubles an underscore of the text.
QString dbusMenuLabel(const std::string& caption);

// The properties of an item: label, enabled, visible, and for a checkable item its check box
// ("toggle-type" "checkmark", "toggle-state" 1 or 0).
QVariantMap dbusMenuProperties(const ShellMenuItem& item);

// The id of the item at an index, and back (-1 for an id that names no item of `count`).
constexpr int dbusMenuId(std::size_t index) {
    return static_cast<int>(index) + 1;
}
constexpr long dbusMenuIndex(int id, std::size_t count) {
    return id >= 1 && static_cast<std::size_t>(id) <= count ? id - 1 : -1;
}

} // namespace horavell
