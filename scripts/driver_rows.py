"""The rows of the driver table (players/common/drivers.cmake) as the build writes them for the
scripts, in build/<preset>/driver_rows.tsv."""
import csv
import os


def driver_rows(top, preset="x86"):
    """The rows in table order, each a dict of its columns (name, protocol, class, player, exe, sim)."""
    path = os.path.join(top, "build", preset, "driver_rows.tsv")
    if not os.path.exists(path):
        raise SystemExit(f"{path} is missing: configure the {preset} preset first (cmake --preset {preset})")
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
