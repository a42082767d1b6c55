#pragma once

#include "toolkit/Application.h"
#include "toolkit/Control.h"
#include "toolkit/qt/QtBackend.h"
#include "toolkit/qt/QtPeer.h"

#include <functional>

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace horavell::test {

// The one QApplication of the test program, on Qt's offscreen platform: no display is needed
// and nothing shows on one.
inline QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

// An application on the Qt backend. A test makes its windows, queues what the user does with
// `soon` (it runs inside whatever loop the program is in by then, a modal one included) and runs
// the program's loops. A loop still waiting after ten seconds is ended by terminating the
// application, and the test fails.
class QtTest : public ::testing::Test {
protected:
    QtTest() : QtTest(qtApplication()) {}

    // Runs the call, dispatched, once the events queued before it are handled.
    void soon(std::function<void()> call) { backend.post(std::move(call)); }
    // Dispatches events until done() holds.
    void runUntil(const std::function<bool()>& done) { backend.processEventsUntil(done); }

    QWidget& widget(const Control& control) {
        QWidget* found = qtWidget(control);
        if (!found)
            throw std::logic_error("the control has no widget");
        return *found;
    }

    QtBackend backend;
    Application app{backend};

private:
    explicit QtTest(QApplication&) {
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the program was still waiting after ten seconds";
            app.Terminate();
        });
        m_watchdog.start(10'000);
    }

    QTimer m_watchdog;
};

} // namespace horavell::test
