#!/usr/bin/env python3
"""Shows that each scenario's screen checks see what they look at: runs every end-to-end
scenario of a build once as it is, noting the window kinds its checks found painted
($VANTORA_E2E_CHECKED, written by probe.py and session.sh), then once per kind with that kind
blanked (VANTORA_PAINT_OFF=<kind>; "plot" blanks only the charts' plots; "<kind>@<place>"
only the windows of the kind in one page pane or one dialog, where a scenario checks several
of a kind). A run with a kind blanked counts as caught only when the check that failed is one
that looked at that kind ($VANTORA_E2E_FAILED, noted by the failing check): a run that still
passes, or fails elsewhere, is a check that cannot see its window; the table says which.

  paint_off.py <build folder> [-j <jobs>] [-R <regex of test names>] [-E <regex to leave out>]

The measuring scenarios (idle, load) judge CPU time: run them alone (-j 1).

Prints one line per scenario and kind: "caught" (a check of that kind failed, with the
scenario's first failure), "MISSED" (it passed) or "MISSED, failed elsewhere" (with the failure,
which no check of the kind gave); exit status 1 when any was missed or a scenario failed as it
is."""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile


def scenarios(build, pattern, leave_out):
    args = ["ctest", "--show-only=json-v1", "-L", "e2e"] + (["-R", pattern] if pattern else []) + \
        (["-E", leave_out] if leave_out else [])
    listed = json.loads(subprocess.run(args, cwd=build, check=True, capture_output=True, text=True).stdout)
    found = []
    for test in listed["tests"]:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            name, _, value = item.partition("=")
            env[name] = value
        found.append({"name": test["name"].split(".", 1)[-1], "command": test["command"], "env": env,
                      "cwd": props.get("WORKING_DIRECTORY", build), "timeout": props.get("TIMEOUT", 600)})
    return found


def run(scenario, extra):
    """Runs a scenario: whether it passed, its first failure, and the window kinds the checks
    that failed looked at."""
    # A renders folder of its own: runs of one scenario side by side would take each other's
    # screenshots (the file a step waits for lies there).
    with tempfile.TemporaryDirectory() as renders:
        failed = os.path.join(renders, "failed_kinds")
        env = dict(scenario["env"], VANTORA_E2E_FAILED=failed, **extra)
        command = scenario["command"][:2] + [renders] + scenario["command"][3:]
        try:
            done = subprocess.run(command, cwd=scenario["cwd"], env=env, capture_output=True, text=True,
                                  timeout=scenario["timeout"])
        except subprocess.TimeoutExpired:
            return False, "out of time", set()
        try:
            with open(failed, encoding="utf-8") as f:
                looked_at = {line.strip() for line in f if line.strip()}
        except FileNotFoundError:
            looked_at = set()
    failures = [line for line in (done.stdout + done.stderr).splitlines() if line.startswith("FAILED")]
    return done.returncode == 0, failures[0] if failures else f"status {done.returncode}", looked_at


def checked_kinds(scenario, folder):
    noted = os.path.join(folder, scenario["name"] + ".kinds")
    passed, why, _ = run(scenario, {"VANTORA_E2E_CHECKED": noted})
    if not passed:
        return None, why
    try:
        with open(noted, encoding="utf-8") as f:
            return sorted({line.strip() for line in f if line.strip()}), ""
    except FileNotFoundError:
        return [], ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("-R", default="")
    parser.add_argument("-E", default="")
    options = parser.parse_args()
    tests = scenarios(os.path.abspath(options.build), options.R, options.E)
    status = 0
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(options.j) as pool:
        kinds = dict(zip((t["name"] for t in tests), pool.map(lambda t: checked_kinds(t, folder), tests)))
        runs = []
        for test in tests:
            found, why = kinds[test["name"]]
            if found is None:
                print(f"{test['name']}: FAILED as it is: {why}", flush=True)
                status = 1
                continue
            if not found:
                print(f"{test['name']}: checks no window's paint", flush=True)
            runs += [(test, kind, pool.submit(run, test, {"VANTORA_PAINT_OFF": kind})) for kind in found]
        for test, kind, future in runs:
            passed, why, looked_at = future.result()
            if passed:
                verdict = "MISSED"
            elif kind in looked_at:
                verdict = "caught: " + why
            else:
                verdict = "MISSED, failed elsewhere: " + why
            print(f"{test['name']}\t{kind}\t{verdict}", flush=True)
            if not verdict.startswith("caught"):
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
