#pragma once

#include <functional>

namespace horavell {

class Component;

// Events are called only when assigned; each passes the component that fired it.
using NotifyEvent = std::function<void(Component& sender)>;

// A typed character on its way into an edit field; setting key to 0 discards it.
using KeyPressEvent = std::function<void(Component& sender, char& key)>;

// Asked before a form closes; clearing canClose refuses the close.
using CloseQueryEvent = std::function<void(Component& sender, bool& canClose)>;

// What becomes of a form whose close was accepted: None cancels the close after all, Hide hides
// it (the default), Free releases it.
enum class CloseAction { None, Hide, Free };
using CloseEvent = std::function<void(Component& sender, CloseAction& action)>;

// Results of a modal form, set by its buttons or by Close.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

} // namespace horavell
