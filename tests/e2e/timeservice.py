#!/usr/bin/python3
"""A stand-in for systemd-timedated and polkit on a private bus, for the tests.

It owns org.freedesktop.timedate1 and answers SetTime as timedated does (relative and absolute
times, the same checks and errors, the refusal while automatic synchronisation is on), but it
touches no clock: it records each call instead, in order, to the file named by --record (one
JSON object a line) and through the method Calls of its control interface. Its NTP property
and SetNTP stand for automatic time synchronisation; SetNTP's calls are recorded too
(NtpCalls). It also owns org.freedesktop.PolicyKit1 and answers CheckAuthorization as polkit
would for a user who is authorised, would be asked for a password, or is not authorised.
The control interface, on the name net.horavell.TestTimeService, lets a test make the service
refuse (as polkit or automatic time synchronisation would), stall (never answer, or answer only
after some seconds, as while a password prompt is open), give up its name (no service at all),
refuse SetNTP, and choose polkit's answer.
"""

import argparse
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

TIMEDATE = "org.freedesktop.timedate1"
TIMEDATE_PATH = "/org/freedesktop/timedate1"
POLKIT = "org.freedesktop.PolicyKit1"
POLKIT_PATH = "/org/freedesktop/PolicyKit1/Authority"
POLKIT_AUTHORITY = "org.freedesktop.PolicyKit1.Authority"
CONTROL = "net.horavell.TestTimeService"
CONTROL_PATH = "/net/horavell/TestTimeService"
INT64_MAX = 2**63 - 1
INT64_MIN = -(2**63)


class TimeDate(dbus.service.Object):
    def __init__(self, bus, record_path):
        super().__init__(bus, TIMEDATE_PATH)
        self.bus = bus
        self.record_path = record_path
        self.calls = []
        self.ntp = False
        self.refusal = ("", "")
        self.stalled = False
        self.pending = []  # the replies a stalled service holds back
        self.delay_s = 0  # how long each answer is held back before it goes out
        self.offset_us = 0  # how far the clock would have been moved
        self.name = None
        self.ntp_calls = []  # (use_ntp, interactive, allow_prompt) of each SetNTP
        self.ntp_refusal = ("", "")

    def record(self, usec, relative, interactive, allow_prompt, outcome):
        call = {"usec_utc": int(usec), "relative": bool(relative),
                "interactive": bool(interactive), "allow_prompt": bool(allow_prompt),
                "outcome": outcome, "received": time.time()}
        self.calls.append(call)
        if self.record_path:
            with open(self.record_path, "a", encoding="utf-8") as out:
                out.write(json.dumps(call) + "\n")

    @dbus.service.method(TIMEDATE, in_signature="xbb", out_signature="",
                         async_callbacks=("reply", "error"), message_keyword="message")
    def SetTime(self, usec_utc, relative, interactive, reply, error, message):
        usec_utc = int(usec_utc)
        failure = None
        if self.ntp:
            failure = (TIMEDATE + ".AutomaticTimeSyncEnabled",
                       "Automatic time synchronization is enabled")
        elif not relative and usec_utc <= 0:
            failure = ("org.freedesktop.DBus.Error.InvalidArgs", "Invalid absolute time")
        elif relative and not INT64_MIN <= time.time_ns() // 1000 + usec_utc <= INT64_MAX:
            failure = ("org.freedesktop.DBus.Error.InvalidArgs", "Time value overflow")
        elif self.refusal[0]:
            failure = self.refusal
        outcome = failure[0] if failure else ("stalled" if self.stalled else
                                              "delayed" if self.delay_s else "set")
        # The header flag that lets polkit prompt the user, beside the method's own argument.
        allow_prompt = message.get_allow_interactive_authorization()
        self.record(usec_utc, relative, interactive, allow_prompt, outcome)
        if failure:
            error(dbus.DBusException(failure[1], name=failure[0]))
            return
        if relative:
            self.offset_us += usec_utc
        else:
            self.offset_us = usec_utc - time.time_ns() // 1000
        if self.stalled:
            self.pending.append(reply)
        elif self.delay_s:
            GLib.timeout_add(int(self.delay_s * 1000), lambda: reply() and False)
        else:
            reply()

    @dbus.service.method(TIMEDATE, in_signature="bb", out_signature="",
                         message_keyword="message")
    def SetNTP(self, use_ntp, interactive, message):
        self.ntp_calls.append((bool(use_ntp), bool(interactive),
                               bool(message.get_allow_interactive_authorization())))
        if self.ntp_refusal[0]:
            raise dbus.DBusException(self.ntp_refusal[1], name=self.ntp_refusal[0])
        self.ntp = bool(use_ntp)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != TIMEDATE:
            return {}
        now = time.time_ns() // 1000 + self.offset_us
        return {"NTP": dbus.Boolean(self.ntp), "CanNTP": dbus.Boolean(True),
                "Timezone": "UTC", "LocalRTC": dbus.Boolean(False),
                "TimeUSec": dbus.UInt64(max(now, 0))}


class Authority(dbus.service.Object):
    """polkit's authority, answering every check with the answer the test chose: "yes"
    (authorised), "challenge" (the user would be asked for a password) or "no"."""

    def __init__(self, bus):
        super().__init__(bus, POLKIT_PATH)
        self.answer = "yes"
        self.checks = []  # (subject kind, action, flags) of each check

    @dbus.service.method(POLKIT_AUTHORITY, in_signature="(sa{sv})sa{ss}us",
                         out_signature="(bba{ss})")
    def CheckAuthorization(self, subject, action_id, details, flags, cancellation_id):
        self.checks.append((str(subject[0]), str(action_id), int(flags)))
        return dbus.Struct((self.answer == "yes", self.answer == "challenge",
                            dbus.Dictionary({}, signature="ss")), signature="bba{ss}")


class Control(dbus.service.Object):
    def __init__(self, bus, timedate, authority):
        super().__init__(bus, CONTROL_PATH)
        self.timedate = timedate
        self.authority = authority
        self.polkit_name = None

    @dbus.service.method(CONTROL, in_signature="", out_signature="a(xbbbs)")
    def Calls(self):
        """Every SetTime call: usec_utc, relative, interactive, the header flag that allows
        an interactive authorisation, and the outcome ("set", "stalled", "delayed" or the
        error's name)."""
        return dbus.Array([dbus.Struct((c["usec_utc"], c["relative"], c["interactive"],
                                        c["allow_prompt"], c["outcome"]), signature="xbbbs")
                           for c in self.timedate.calls], signature="(xbbbs)")

    @dbus.service.method(CONTROL, in_signature="", out_signature="a(bbb)")
    def NtpCalls(self):
        """Every SetNTP call: use_ntp, interactive and the header flag that allows an
        interactive authorisation."""
        return dbus.Array([dbus.Struct(c, signature="bbb") for c in self.timedate.ntp_calls],
                          signature="(bbb)")

    @dbus.service.method(CONTROL, in_signature="", out_signature="a(ssu)")
    def Checks(self):
        """Every CheckAuthorization: the subject's kind, the action and the flags."""
        return dbus.Array([dbus.Struct(c, signature="ssu") for c in self.authority.checks],
                          signature="(ssu)")

    @dbus.service.method(CONTROL, in_signature="", out_signature="")
    def Clear(self):
        self.timedate.calls.clear()
        self.timedate.ntp_calls.clear()
        self.authority.checks.clear()

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def RefuseNtp(self, name, message):
        """Makes SetNTP fail with this D-Bus error; an empty name accepts again."""
        self.timedate.ntp_refusal = (str(name), str(message))

    @dbus.service.method(CONTROL, in_signature="s", out_signature="")
    def Authorize(self, answer):
        """polkit's answer to every check: "yes", "challenge" or "no"; "absent" gives up the
        name org.freedesktop.PolicyKit1 (no polkit on the bus), any other answer takes it."""
        answer = str(answer)
        if answer == "absent":
            if self.polkit_name is not None:
                self.timedate.bus.release_name(POLKIT)
                self.polkit_name = None
            return
        self.authority.answer = answer
        if self.polkit_name is None:
            self.polkit_name = dbus.service.BusName(POLKIT, self.timedate.bus,
                                                    do_not_queue=True)

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="")
    def Refuse(self, name, message):
        """Makes SetTime fail with this D-Bus error; an empty name accepts again."""
        self.timedate.refusal = (str(name), str(message))

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def Stall(self, stalled):
        """Holds back every SetTime answer while on; the held answers go out when turned off."""
        self.timedate.stalled = bool(stalled)
        if not stalled:
            for reply in self.timedate.pending:
                reply()
            self.timedate.pending.clear()

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def Delay(self, seconds):
        """Holds back each later SetTime answer for this many seconds, then gives it; 0 answers
        at once again. The call is recorded with the outcome "delayed"."""
        self.timedate.delay_s = int(seconds)

    @dbus.service.method(CONTROL, in_signature="b", out_signature="")
    def Serve(self, serving):
        """Takes or gives up the name org.freedesktop.timedate1."""
        if serving and self.timedate.name is None:
            self.timedate.name = dbus.service.BusName(TIMEDATE, self.timedate.bus,
                                                      do_not_queue=True)
        elif not serving and self.timedate.name is not None:
            self.timedate.bus.release_name(TIMEDATE)
            self.timedate.name = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", required=True, help="the private bus's address")
    parser.add_argument("--record", help="append each SetTime call to this file")
    parser.add_argument("--no-service", action="store_true",
                        help="start without owning org.freedesktop.timedate1")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(args.address)
    timedate = TimeDate(bus, args.record)
    control = Control(bus, timedate, Authority(bus))
    control_name = dbus.service.BusName(CONTROL, bus, do_not_queue=True)
    control.Serve(not args.no_service)
    control.Authorize("yes")
    print("ready", flush=True)
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda _: loop.quit())
    loop.run()
    del control_name


if __name__ == "__main__":
    sys.exit(main())
