"""The Windows form of this machine's paths for programs run under Wine, the
same rule as windows_path in shell-helpers.sh."""

import os


def windows_path(path):
    """As `winepath -w` gives it, without starting Wine: inside the drive_c
    folder of the prefix in WINEPREFIX a path is on C:, everything else of this
    machine is on Z:. A relative path is taken from the current folder; links
    are left as they are."""
    path = os.path.abspath(path)
    prefix = os.environ.get("WINEPREFIX")
    if prefix:
        drive_c = os.path.join(os.path.abspath(prefix), "drive_c")
        if path == drive_c or path.startswith(drive_c + os.sep):
            return "C:" + (path[len(drive_c):] or "/").replace("/", "\\")
    return "Z:" + path.replace("/", "\\")
