"""The net map and the statistics windows during an emulated run in which a
node leaves the network and comes back: the net map shows the nodes present
in green and the out node in grey, a click on a node opens its statistics
window, and the global statistics' counters grow."""

import os
import subprocess
import time

from program_steps import MainDialog, check_region_shows_something, log
from desktop_session import DesktopError, poll

NODES = (3, 7, 12, 25, 40)
LEAVING = 12
# Node 12 is out for half a minute: on a loaded machine the checks before
# its leave may take a while, and the node must still be out when they end.
SCENARIO = """# a small network; node 12 leaves after 6 s and comes back after 36 s
nodes %s
packets 50
error none
at 6000 leave %d
at 36000 join %d
""" % (" ".join(str(n) for n in NODES), LEAVING, LEAVING)

GREEN = (100, 255, 0)  # an active node while running
GREY = (200, 200, 200)  # a node out of the network


def dominant_colour(path):
    """The most frequent colour of a picture as (r, g, b)."""
    out = subprocess.run(["convert", path, "-format", "%c", "histogram:info:"], capture_output=True, text=True,
                         timeout=30, check=True).stdout
    best = None
    for line in out.splitlines():
        count, _, rest = line.strip().partition(":")
        try:
            n = int(count)
            rgb = rest.split("(")[1].split(")")[0].split(",")[:3]
            colour = tuple(int(float(v)) for v in rgb)
        except (ValueError, IndexError):
            continue
        if best is None or n > best[0]:
            best = (n, colour)
    return best[1] if best else None


def place(s, title, x, y, w=None, h=None):
    """Without a window manager windows open where they were stored: put
    each where the others do not cover it."""
    wid = s.window_id("".join("\\" + c if c in "()[]{}.*+?^$|\\" else c for c in title))
    if w is not None:
        s.xdotool("windowsize", wid, str(w), str(h))
    s.xdotool("windowmove", wid, str(x), str(y))
    s.xdotool("windowraise", wid)
    return wid


def cell(s, grid, node):
    return s.find(grid, "table_cell", match=lambda n: n.startswith("Quick info on node %d " % node))


def check_cell_colour(s, grid, node, colour, label):
    def shows():
        acc = cell(s, grid, node)
        shot = s.screenshot("%s-node-%d" % (label, node), s.extents(acc))
        found = dominant_colour(shot)
        return found == colour and (shot, found)
    shot, found = poll("node %d drawn in %s" % (node, colour), shows, timeout=20, interval=0.5)
    log("node %d: %s in %s" % (node, found, shot))


def table_values(s, table, names):
    """The Count/Value texts of the rows named in names."""
    t = table.queryTable()
    values = {}
    for r in range(t.nRows):
        name = t.getAccessibleAt(r, 0).name
        if name in names:
            values[name] = t.getAccessibleAt(r, 3).name
    return values


def number(text):
    try:
        return int((text or "").replace(",", ""))
    except ValueError:
        return -1


def run(s, velmorantix):
    scenario = os.path.join(s.work_dir, "leave-and-join.txt")
    with open(scenario, "w") as f:
        f.write(SCENARIO)
    main = MainDialog(s, velmorantix, extra_env={"VELMORANTIX_EMULATOR": "usb:" + scenario})

    s.toggle(s.find(main.window, "check_box", "Net map"))
    net_map = s.find(main.app, "frame", match=lambda n: n.startswith("Net map"), timeout=30)
    grid = s.find(net_map, "table", "Net map")
    place(s, net_map.name, 700, 0)
    s.toggle(s.find(main.window, "check_box", "Global statistics"))
    stats = s.find(main.app, "frame", match=lambda n: n.startswith("Global statistics"), timeout=30)
    stats_table = s.find(stats, "table", "Statistics list")
    stats_wid = place(s, stats.name, 0, 430, 690, 360)
    poll("the windows in place", lambda: s.extents(grid)[0] >= 700 and s.extents(stats)[1] >= 430, timeout=15)
    s.screenshot("windows-idle")

    started = time.monotonic()
    main.connect()
    # The leaving node may be out already when the machine is slow.
    for node in (n for n in NODES if n != LEAVING):
        check_cell_colour(s, grid, node, GREEN, "running")
    check_region_shows_something(s, net_map, "net-map-all-in")

    # The counters of the global statistics grow while the run goes on.
    s.key(stats_wid, "F10")  # level L1: the element counters
    s.find(stats_table, "table_cell", "PAC (DIRECTED)", timeout=20, showing=False)
    s.screenshot("global-statistics-l1")
    first = table_values(s, stats_table, ("PAC (DIRECTED)", "NODE_INTO_NET"))
    log("global statistics: %s" % first)
    poll("the PAC counter to grow",
         lambda: number(table_values(s, stats_table, ("PAC (DIRECTED)",)).get("PAC (DIRECTED)"))
         > number(first.get("PAC (DIRECTED)")) > 0,
         timeout=20, interval=0.5)
    check_region_shows_something(s, stats, "global-statistics-running")

    # Node 12 leaves: grey with its number; the others stay green.
    poll("node %d out" % LEAVING, lambda: "Inactive since" in cell(s, grid, LEAVING).name, timeout=60, interval=0.5)
    check_cell_colour(s, grid, LEAVING, GREY, "out")
    check_cell_colour(s, grid, 7, GREEN, "out")
    out_shot = check_region_shows_something(s, net_map, "net-map-node-out")
    out_count = poll("NODE_OUT_OF_NET counted",
                     lambda: number(table_values(s, stats_table, ("NODE_OUT_OF_NET",)).get("NODE_OUT_OF_NET")) >= 1,
                     timeout=20, interval=0.5)
    log("node %d out after %.1f s (%s)" % (LEAVING, time.monotonic() - started, out_shot))

    # A click on node 7 opens its statistics window.
    x, y, w, h = s.extents(cell(s, grid, 7))
    s.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h // 2))
    s.xdotool("click", "1")
    node_wnd = s.find(main.app, "frame", match=lambda n: n.startswith("Statistics on node: ") and n.endswith("7 (0x07)"),
                      timeout=30)
    node_table = s.find(node_wnd, "table", "Statistics list")
    place(s, node_wnd.name, 700, 575, 575, 220)
    poll("the node window in place", lambda: s.extents(node_wnd)[1] >= 575, timeout=15)
    poll("node 7's NODE_INTO_NET", lambda: number(table_values(s, node_table, ("NODE_INTO_NET",)).get("NODE_INTO_NET")) >= 1,
         timeout=20, interval=0.5)
    check_region_shows_something(s, node_wnd, "node-7-statistics")

    # Node 12 comes back: green again, and counted into the net twice.
    poll("node %d back" % LEAVING, lambda: "Active since" in cell(s, grid, LEAVING).name, timeout=60, interval=0.5)
    check_cell_colour(s, grid, LEAVING, GREEN, "back")
    check_region_shows_something(s, net_map, "net-map-node-back")
    later = table_values(s, stats_table, ("PAC (DIRECTED)", "NODE_INTO_NET", "NODE_OUT_OF_NET"))
    log("global statistics: %s" % later)
    if number(later.get("NODE_INTO_NET")) <= number(first.get("NODE_INTO_NET")):
        raise DesktopError("NODE_INTO_NET did not count the node's return: %s then %s" % (first, later))
    s.screenshot("end-running")

    main.disconnect()
    s.screenshot("end")
    main.exit()
