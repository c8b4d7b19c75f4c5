"""The runs of scripts/bench-export (see there): times rigsmith's bundle export
of each benchmark machine against gzip -6 and pigz -6 (and another build's
rigsmith.exe when given), run after run in turn, and prints each run, the
medians, the phases inside the process and the peak memory.

    bench_export.py --work DIR --wine-run WINE_RUN --prefix PREFIX --rigsmith EXE
                    --public-key PEM --runs N [--baseline EXE] [--dialog-test EXE]
                    CASE=MACHINE_FOLDER ...
"""
import argparse
import gzip
import io
import os
import re
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

GUID = "6F9619FF-8B86-D011-B42D-00C04FC964FF"
PHASES = ["check", "reading", "payload", "outer archive", "signing", "writing"]


def windows_path(path):
    """Wine shows the build machine's files on drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def geometry_files(machine):
    parts = os.path.join(machine, "Bench", "parts")
    return sorted(os.path.join(parts, name) for name in os.listdir(parts))


def timed_shell(command):
    start = time.monotonic()
    subprocess.run(command, shell=True, check=True)
    return time.monotonic() - start


class Export:
    """One run of rigsmith export: the time from outside, the time at which
    each progress step began, --stats and the phases it printed, and the
    largest resident size of its processes."""

    def __init__(self, args, exe, machine, bundle):
        # /usr/bin/time measures the process tree from a small process of its
        # own: a child forked from this script would count the script's memory.
        resident = os.path.join(args.work, "resident.txt")
        command = ["/usr/bin/time", "-f", "%M", "-o", resident, args.wine_run, args.prefix, exe, "export",
                   windows_path(os.path.join(machine, "Bench.mcfg")), "--bundle", windows_path(bundle),
                   "--guid", GUID, "--stats", "--progress"]
        env = dict(os.environ, RIGSMITH_PHASE_TIMES="1")
        self.steps = {}
        self.lines = []
        start = time.monotonic()
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)

        def read_errors():
            for raw in io.TextIOWrapper(process.stderr, encoding="utf-8", errors="replace"):
                line = raw.rstrip("\r\n")
                self.lines.append(line)
                step = re.match(r"rigsmith: exporting [^:]*: ([a-z ]+?)( +\d+%.*)?$", line)
                if step and step.group(1) not in self.steps:
                    self.steps[step.group(1)] = time.monotonic() - start

        reader = threading.Thread(target=read_errors)
        reader.start()
        status = process.wait()
        reader.join()
        self.seconds = time.monotonic() - start
        with open(resident) as f:
            self.max_rss = int(f.read().split()[-1]) * 1024
        if status != 0:
            sys.exit("bench-export: the export failed:\n" + "\n".join(self.lines))
        stats = self.find(r"rigsmith: stats: ([0-9.]+) s, peak working set (\d+) bytes")
        self.inside = float(stats.group(1)) if stats else None
        self.working_set = int(stats.group(2)) if stats else None
        phases = self.find(r"rigsmith: phases: (.*)")
        self.phases = {}
        if phases:
            for part in phases.group(1).split(", "):
                name, seconds, _ = part.rsplit(" ", 2)
                self.phases[name] = float(seconds)

    def find(self, pattern):
        for line in self.lines:
            found = re.search(pattern, line)
            if found:
                return found
        return None

    def step_durations(self):
        """How long each progress step lasted, the first from the start of
        the process (Wine's start and the check come before any step)."""
        names = sorted(self.steps, key=self.steps.get)
        times = [0.0] + [self.steps[name] for name in names] + [self.seconds]
        durations = {"start and check": times[1] if names else self.seconds}
        for i, name in enumerate(names):
            durations[name] = times[i + 2] - times[i + 1]
        return durations


def verify_signatures(bundle_path, public_key):
    """The bundle's signature and those of the payloads inside it, checked
    with openssl; the number of signatures that verify."""
    with open(bundle_path, "rb") as f:
        bundle = f.read()
    verified = 0
    with tempfile.TemporaryDirectory() as folder:
        def check(container):
            nonlocal verified
            _, length, size = struct.unpack_from("<III", container)
            signature, data = container[12:12 + length], container[12 + length:12 + length + size]
            paths = [os.path.join(folder, "signature"), os.path.join(folder, "data")]
            for path, content in zip(paths, (signature, data)):
                with open(path, "wb") as f:
                    f.write(content)
            done = subprocess.run(["openssl", "dgst", "-sha1", "-verify", public_key, "-signature", paths[0],
                                   paths[1]], capture_output=True)
            if done.returncode == 0:
                verified += 1
            return data

        records = gzip.decompress(check(bundle))
        offset = 0
        while offset < len(records):
            length, name_length = struct.unpack_from("<II", records, offset)
            name = records[offset + 8:offset + 8 + name_length].decode("utf-8", "replace")
            if name.endswith(".TorlaSim") or name.endswith(".TorlaSimCfg"):
                check(records[offset + 9 + name_length:offset + length])
            offset += length
    return verified


def median_of(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def run_case(args, name, machine):
    files = geometry_files(machine)
    geometry = sum(os.path.getsize(f) for f in files)
    listed = " ".join(files)
    subprocess.run("cat %s >/dev/null" % listed, shell=True, check=True)  # into the page cache
    gzip_bytes = int(subprocess.run("cat %s | gzip -6 | wc -c" % listed, shell=True, check=True,
                                    capture_output=True, text=True).stdout)
    print("== %s: %.1f MB of binary STL in %d files; gzip -6 makes %.1f MB of it" %
          (name, geometry / 1e6, len(files), gzip_bytes / 1e6))
    bundle = os.path.join(args.work, name + ".TorlaSimBundle")
    baseline_bundle = os.path.join(args.work, name + "-baseline.TorlaSimBundle")
    runs = []
    for run in range(1, args.runs + 1):
        row = {"gzip": timed_shell("cat %s | gzip -6 >/dev/null" % listed),
               "pigz": timed_shell("cat %s | pigz -6 >/dev/null" % listed)}
        row["export"] = Export(args, args.rigsmith, machine, bundle)
        if args.baseline:
            row["baseline"] = Export(args, args.baseline, machine, baseline_bundle)
        runs.append(row)
        line = "run %d: gzip -6 %6.2f s, pigz -6 %6.2f s, export %6.2f s (peak working set %.1f MB, max RSS %.1f MB)" % (
            run, row["gzip"], row["pigz"], row["export"].seconds, (row["export"].working_set or 0) / 1e6,
            row["export"].max_rss / 1e6)
        if args.baseline:
            line += ", baseline %6.2f s (max RSS %.1f MB)" % (row["baseline"].seconds,
                                                            row["baseline"].max_rss / 1e6)
        print(line, flush=True)

    bundle_bytes = os.path.getsize(bundle)
    print("-- %s, medians of %d runs (ratios: the median of each run's own ratio)" % (name, args.runs))
    med = lambda key: median_of([r[key] if isinstance(r[key], float) else r[key].seconds for r in runs])
    ratio = lambda a, b: median_of([(r[a].seconds if not isinstance(r[a], float) else r[a]) /
                                    (r[b].seconds if not isinstance(r[b], float) else r[b]) for r in runs])
    print("gzip -6                 %7.2f s" % med("gzip"))
    print("pigz -6                 %7.2f s   (%.2f x gzip)" % (med("pigz"), ratio("pigz", "gzip")))
    print("export                  %7.2f s   (%.1f MB bundle, %.2f s inside the process)" %
          (med("export"), bundle_bytes / 1e6, median_of([r["export"].inside for r in runs])))
    print("export / gzip -6        %7.2f" % ratio("export", "gzip"))
    print("export / pigz -6        %7.2f" % ratio("export", "pigz"))
    working_set = median_of([r["export"].working_set for r in runs])
    max_rss = median_of([r["export"].max_rss for r in runs])
    print("peak working set        %7.1f MB  (%.2f x the geometry)" % (working_set / 1e6, working_set / geometry))
    print("max RSS of the process  %7.1f MB  (%.2f x the geometry)" % (max_rss / 1e6, max_rss / geometry))
    print("phases inside the export (the exporting thread's own time in each, medians):")
    print("  " + ", ".join("%s %.2f s" % (p, median_of([r["export"].phases.get(p) for r in runs])) for p in PHASES))
    print("progress steps, from outside (the first includes Wine's start):")
    print_steps("  export  ", [r["export"] for r in runs])
    if args.baseline:
        baseline_bytes = os.path.getsize(baseline_bundle)
        same = open(bundle, "rb").read() == open(baseline_bundle, "rb").read()
        print_steps("  baseline", [r["baseline"] for r in runs])
        print("baseline export         %7.2f s   (%.2f x gzip -6)" % (med("baseline"), ratio("baseline", "gzip")))
        print("export / baseline       %7.2f     (bundle %s the baseline's%s)" %
              (ratio("export", "baseline"), "byte for byte" if same else "differs from",
               "" if same else ": %d against %d bytes; another signing key signs differently" %
               (bundle_bytes, baseline_bytes)))
        baseline_rss = median_of([r["baseline"].max_rss for r in runs])
        print("baseline max RSS        %7.1f MB  (%.2f x the geometry)" % (baseline_rss / 1e6, baseline_rss / geometry))
    print("signatures verified with openssl: %d of 3" % verify_signatures(bundle, args.public_key))
    print(flush=True)


def print_steps(label, exports):
    names = []
    for export in exports:
        for step in export.step_durations():
            if step not in names:
                names.append(step)
    print(label + ": " + ", ".join("%s %.2f s" % (step, median_of([e.step_durations().get(step) for e in exports]))
                                   for step in names))


def run_dialog_test(args):
    """How soon the export dialog goes, as its test measures it."""
    print("== the export dialog, 80 MB of poorly compressible geometry (its test's own figures)")
    done = subprocess.run([args.wine_run, args.prefix, args.dialog_test], capture_output=True, text=True,
                          errors="replace")
    figures = re.findall(r"dialog-gone-after: (.*)", done.stdout)
    for figure in figures:
        print("dialog gone after " + figure)
    if done.returncode != 0 or not figures:
        print("(the dialog test failed:)\n" + done.stdout[-3000:])
    print()


def main():
    parser = argparse.ArgumentParser()
    for option in ("--work", "--wine-run", "--prefix", "--rigsmith", "--public-key"):
        parser.add_argument(option, required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--baseline")
    parser.add_argument("--dialog-test")
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    # A first run starts Wine's services; none of the runs should pay for it.
    subprocess.run([args.wine_run, args.prefix, args.rigsmith, "--help"], capture_output=True)
    for case in args.cases:
        name, machine = case.split("=", 1)
        run_case(args, name, machine)
    if args.dialog_test:
        run_dialog_test(args)


if __name__ == "__main__":
    main()
