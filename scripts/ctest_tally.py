#!/usr/bin/env python3
"""Counts the test cases of a CTest run from its JUnit file (ctest --output-junit FILE).

    ctest_tally.py FILE

Prints "PASSED FAILED SKIPPED" on the first line, then one line per skip: "skipped: ENTRY: WHY".
A CTest entry that runs many cases (a whole GoogleTest executable under Wine, a Python unittest
run) counts its cases, read from its output, so that a case it skipped inside counts as
skipped rather than hiding in a passed entry. An entry CTest did not run, or marked skipped
without such counts, counts as one skipped.
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_RAN = re.compile(r"^\[==========\] (\d+) tests? from .* ran\.", re.M)
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\d+) tests?, listed below", re.M)
GTEST_SKIPPED_CASE = re.compile(r"^\[  SKIPPED \] (\S+)$", re.M)
# The message of a skip: the lines after "FILE:LINE: Skipped" up to the case's end.
GTEST_SKIP_MESSAGE = re.compile(r": Skipped\n(.*?)\n?\[  SKIPPED \] (\S+) \(", re.S)
GTEST_FAILED = re.compile(r"^\[  FAILED  \] (\d+) tests?, listed below", re.M)
UNITTEST_RAN = re.compile(r"^Ran (\d+) tests? in ", re.M)
UNITTEST_END = re.compile(r"^(OK|FAILED)(?: \((.*)\))?$", re.M)
UNITTEST_SKIP = re.compile(r"^(\S+) \(.*\) \.\.\. skipped '(.*)'$", re.M)


def count(name, status, output):
    """(passed, failed, skipped, [why each was skipped]) for one CTest entry."""
    ran = GTEST_RAN.findall(output)
    if ran:
        total = sum(int(n) for n in ran)
        skipped = sum(int(n) for n in GTEST_SKIPPED.findall(output))
        failed = sum(int(n) for n in GTEST_FAILED.findall(output))
        if status == "fail" and failed == 0:
            failed = 1
        messages = {case: " ".join(text.split()) for text, case in
                    GTEST_SKIP_MESSAGE.findall(output)}
        reasons = [f"{name}: {messages[case]}" if case == name and messages.get(case)
                   else f"{name}: {case}: {messages.get(case, 'skipped')}"
                   for case in GTEST_SKIPPED_CASE.findall(output)]
        return max(total - skipped - failed, 0), failed, skipped, reasons
    ran = UNITTEST_RAN.findall(output)
    end = UNITTEST_END.findall(output)
    if ran and end:
        total = sum(int(n) for n in ran)
        counts = {"failures": 0, "errors": 0, "skipped": 0}
        for _, details in end:
            for part in filter(None, (details or "").split(", ")):
                key, _, value = part.partition("=")
                counts[key] = counts.get(key, 0) + int(value)
        failed = counts["failures"] + counts["errors"]
        if status == "fail" and failed == 0:
            failed = 1
        reasons = [f"{name}: {case}: {why}" for case, why in UNITTEST_SKIP.findall(output)]
        skipped = counts["skipped"]
        return max(total - skipped - failed, 0), failed, skipped, reasons
    if status in ("notrun", "disabled"):
        return 0, 0, 1, [f"{name}: not run"]
    return (0, 1, 0, []) if status == "fail" else (1, 0, 0, [])


def main():
    if len(sys.argv) != 2:
        print(__doc__.splitlines()[2].strip(), file=sys.stderr)
        return 2
    passed = failed = skipped = 0
    reasons = []
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        status = case.get("status", "run")
        if case.find("skipped") is not None:
            status = "notrun"
        output = "".join(out.text or "" for out in case.iter("system-out"))
        p, f, s, r = count(case.get("name"), status, output)
        passed, failed, skipped = passed + p, failed + f, skipped + s
        reasons += r
    print(passed, failed, skipped)
    for reason in reasons:
        print(f"skipped: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
