#!/usr/bin/python3
# Walks the editor's window as a screen reader sees it (AT-SPI, the tree that Orca reads)
# and checks that every control says what it is in German. Runs inside its own D-Bus
# session on its own X server (see test_atspi.sh).
# Usage: walk.py EDITOR PREFIX
import os
import subprocess
import sys
import time

import pyatspi

editor, prefix = sys.argv[1], sys.argv[2]
env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", WINEPREFIX=prefix)
app_process = subprocess.Popen([editor], env=env)
failures = []


def fail(text):
    failures.append(text)


def find_app(timeout=60):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "quelvaris-config":
                for window in app:
                    if window is not None and window.name.startswith("Quelvaris-Config ["):
                        return app
        time.sleep(0.2)
    return None


def nodes(acc, depth=0):
    yield acc, depth
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child, depth + 1)


def labelled_by(acc):
    return [r.getTarget(0).name for r in acc.getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]


try:
    app = find_app()
    if app is None:
        print("the loaded window never appeared on the accessibility bus")
        sys.exit(1)
    window = next(w for w in app if w.name.startswith("Quelvaris-Config ["))
    every = list(nodes(window))
    for acc, depth in every:
        print("  " * depth + "%s %r" % (acc.getRoleName(), acc.name))

    # Every control a player can reach has a German name of its own; a combo box names its
    # value and is labelled by the label beside it, as screen readers expect on this desktop.
    controls = {"push button", "check box", "combo box", "slider", "list", "page tab", "text"}
    for acc, _ in every:
        role = acc.getRoleName()
        if role not in controls:
            continue
        parent = acc.parent
        # the list and the text field that Qt puts inside a combo box speak through it
        if parent is not None and parent.getRoleName() == "combo box":
            continue
        if role == "combo box":
            if not labelled_by(acc):
                fail("combo box %r has no label" % acc.name)
        elif not acc.name:
            fail("a %s without a name" % role)

    def find(role, name):
        return [a for a, _ in every if a.getRoleName() == role and a.name == name]

    expected = [
        ("text", "Pfad:"), ("push button", "Spielordner ändern"), ("push button", "Info"),
        ("check box", "Hauptmenü"), ("check box", "Missions-Editor"),
        ("push button", "Hilfe zu MissionEdit"), ("slider", "GameSpeed"), ("slider", "Menü-Animation"),
        ("text", "GameSpeed:"), ("text", "Menü-Animation:"), ("list", "Profil:"),
        ("push button", "Alle erfüllt"), ("list", "Bereich:"), ("list", "Tasten:"), ("text", "Planung"),
        ("push button", "Speichern"), ("push button", "Schließen"),
    ]
    for role, name in expected:
        if len(find(role, name)) != 1:
            fail("no single %s %r" % (role, name))
    for label, value in [("Sprache:", "German"), ("Auflösung:", "1024x768")]:
        combos = [a for a, _ in every if a.getRoleName() == "combo box" and labelled_by(a) == [label]]
        if len(combos) != 1 or combos[0].name != value:
            fail("combo box labelled %r: %r" % (label, [c.name for c in combos]))
    for name, description in [("GameSpeed", "100%")]:
        sliders = find("slider", name)
        if sliders and sliders[0].description != description:
            fail("slider %r says %r" % (name, sliders[0].description))
    tabs = [a.name for a, _ in every if a.getRoleName() == "page tab"]
    if tabs != ["Allgemein", "Profile und Missionen", "Steuerung (nur Info)", "Planung"]:
        fail("page tabs %r" % tabs)
    for acc, _ in every:
        if "MissionEdit-Tasten" in acc.name or acc.name == "MissionEditHelp":
            fail("the help page is in the tree")
        try:
            if "MissionEdit-Tasten" in acc.queryText().getText(0, 40):
                fail("the help page's text is in the tree")
        except NotImplementedError:
            pass
finally:
    app_process.terminate()
    app_process.wait(10)

for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
