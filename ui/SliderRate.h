#pragma once

#include <functional>

namespace horavell {

// Puts a rate (ms per interval) on the main window's slider as the rate it shows: the slider moves
// to the nearest position its range allows and SliderTweak keeps the rate exactly, until the user
// moves the slider. Raises EInvalidOp, changing nothing, when the position does not fit 32 bits.
using PlaceSliderRate = std::function<void(double tweak)>;

} // namespace horavell
