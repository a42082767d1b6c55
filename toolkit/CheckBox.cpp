#include "toolkit/CheckBox.h"

namespace horavell {

CheckBox::CheckBox(Component* owner) : ButtonControl(owner) {
    setTabStop(true);
}

} // namespace horavell
