#pragma once

#include <functional>

namespace horavell {

class BackendClient;

// Where the Qt peers hand what the user did: the application's one dispatch point. The backend
// is it; the peers know no more of the backend than this.
class QtDelivery {
public:
    // Runs the event inside the application's dispatch; without an application it simply runs.
    virtual void deliver(const std::function<void()>& event) = 0;
    // The application, for the notifications that dispatch themselves; nullptr while none is
    // attached.
    virtual BackendClient* client() const = 0;

protected:
    ~QtDelivery() = default;
};

} // namespace horavell
