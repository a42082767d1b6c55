#pragma once

#include "toolkit/qt/QtPeer.h"

#include <memory>

namespace horavell {

// The controls that are only drawn: labels, panels, bevels, group boxes and pictures. Each
// widget paints its control's state as the Windows controls of the design draw it (frames of
// one-pixel lines in the shadow and highlight colours, text at the top of a label's box).
std::unique_ptr<QtPeer> makePaintedPeer(QtDelivery& backend, Control& control, QWidget* parent);

} // namespace horavell
