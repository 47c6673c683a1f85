#!/usr/bin/env python3
"""Times whole runs of histogram against the floors and a peer.

Each run gets its file name and the key already waiting on standard input,
so it ends by itself. The commands of a group are run in turn, round after
round, so that a change in the machine's load touches them all alike; the
table gives medians, ratios to the group's floor and peak resident memory.
Then the inner benchmarks run (Google Benchmark), with a display for the
one that measures a drawing call's way to the screen.

usage: bench.py BUILD_DIR [ROUNDS]
"""
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = "10\n1 2 2 3 3 3 9 9 9 9\n"
FULL = "150\n" + "".join(f"{i % 9 + 1}\n" for i in range(150))


def run_once(argv, stdin, env, cwd):
    """Seconds taken and the exit status."""
    start = time.perf_counter()
    process = subprocess.run(argv, input=stdin.encode(), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env, cwd=cwd, check=False)
    return time.perf_counter() - start, process.returncode


def peak_memory_kib(argv, stdin, env, cwd):
    """Peak resident memory of one run, measured by GNU time: a child forked
    from this interpreter would inherit the interpreter's high-water mark."""
    if not os.path.exists("/usr/bin/time"):
        return float("nan")
    process = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, input=stdin.encode(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, cwd=cwd, check=False)
    return int(process.stderr.decode().strip().splitlines()[-1])


def start_xvfb():
    """A private X server that keeps running between clients, as a desktop's does."""
    if not shutil.which("Xvfb"):
        return None, None
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def measure(group, rounds, cwd):
    """group: list of (label, argv, stdin, env, cleanup); the first is the floor."""
    times = {label: [] for label, *_ in group}
    memory = {label: 0 for label, *_ in group}
    for _ in range(rounds):
        for label, argv, stdin, env, cleanup in group:
            if cleanup:
                cleanup()
            seconds, status = run_once(argv, stdin, env, cwd)
            if status != 0:
                sys.exit(f"{label}: exit status {status}")
            times[label].append(seconds)
    for label, argv, stdin, env, cleanup in group:
        if cleanup:
            cleanup()
        memory[label] = peak_memory_kib(argv, stdin, env, cwd)
    floor = statistics.median(times[group[0][0]])
    rows = []
    for label, *_ in group:
        median = statistics.median(times[label])
        rows.append((label, median * 1000, median / floor, memory[label] / 1024))
    return rows


def run_until_marker(argv, stdin, marker, env, cwd, key):
    """Starts a program, gives it stdin, and returns the moment its standard
    output shows marker; then gives it key and waits for its end."""
    process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=env, cwd=cwd)
    start = time.monotonic()
    process.stdin.write(stdin.encode())
    process.stdin.flush()
    seen = b""
    while marker not in seen:
        ready, _, _ = select.select([process.stdout], [], [], 20)
        chunk = os.read(process.stdout.fileno(), 65536) if ready else b""
        if not chunk:
            break
        seen += chunk
    shown = time.monotonic()
    if key:
        process.stdin.write(key.encode())
    process.stdin.close()
    process.stdout.close()
    process.wait()
    return start, shown


def measure_link(display, rounds, work, program):
    """From start to the whole picture on the server, over a slow link."""
    sys.path.insert(0, HERE)
    from slow_link import SlowLink
    link = SlowLink(display)
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["DISPLAY"] = link.display
    bare_window = os.path.join(os.path.dirname(program), "bench", "bare_window")
    runs = [
        ("floor: bare 640x480 window, shown and filled", [bare_window], "", b"filled", ""),
        ("histogram, worked example", [program], "example.txt\n", b"Press any key", "k"),
        ("histogram, 150 values", [program], "full.txt\n", b"Press any key", "k"),
    ]
    results = {label: [] for label, *_ in runs}
    traffic = {}
    for _ in range(rounds):
        for label, argv, stdin, marker, key in runs:
            link.reset()
            start, shown = run_until_marker(argv, stdin, marker, env, work, key)
            complete = link.complete_after(shown)
            results[label].append(complete - start)
            traffic[label] = (link.bytes_to_server, link.round_trips)
    link.close()
    floor = statistics.median(results[runs[0][0]])
    print("\nOver a slow link (25 ms each way, 10 Mbit/s): from start to the whole picture on the server")
    print(f"| {'run':<44} | {'median ms':>9} | {'x floor':>7} | {'bytes':>8} | {'round trips':>11} |")
    print(f"|{'-' * 46}|{'-' * 11}|{'-' * 9}|{'-' * 10}|{'-' * 13}|")
    for label, *_ in runs:
        median = statistics.median(results[label])
        sent, trips = traffic[label]
        print(f"| {label:<44} | {median * 1000:>9.1f} | {median / floor:>7.2f} | {sent:>8} | {trips:>11} |")
    if not shutil.which("gnuplot_x11") and not os.path.exists("/usr/libexec/gnuplot/5.4/gnuplot_x11"):
        print("gnuplot's x11 terminal is not installed (apt-get install gnuplot-x11): no peer run")


def print_table(title, rows):
    print(f"\n{title}")
    print(f"| {'run':<44} | {'median ms':>9} | {'x floor':>7} | {'peak MiB':>8} |")
    print(f"|{'-' * 46}|{'-' * 11}|{'-' * 9}|{'-' * 10}|")
    for label, ms, ratio, mib in rows:
        print(f"| {label:<44} | {ms:>9.2f} | {ratio:>7.2f} | {mib:>8.1f} |")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    program = os.path.join(build, "histogram")
    read_count = os.path.join(build, "bench", "read_count")
    read_count_values = os.path.join(build, "bench", "read_count_values")
    read_count_column = os.path.join(build, "bench", "read_count_column")
    read_count_blocks = os.path.join(build, "bench", "read_count_blocks")
    bare_window = os.path.join(build, "bench", "bare_window")
    bare_window_xcb = os.path.join(build, "bench", "bare_window_xcb")
    libraries_only = os.path.join(build, "bench", "libraries_only")
    fontconfig_only = os.path.join(build, "bench", "fontconfig_only")
    work = tempfile.mkdtemp(prefix="histogram-bench-")
    with open(os.path.join(work, "example.txt"), "w") as file:
        file.write(EXAMPLE)
    with open(os.path.join(work, "full.txt"), "w") as file:
        file.write(FULL)

    def remove_pictures():
        for name in os.listdir(work):
            if name.endswith(".png"):
                os.remove(os.path.join(work, name))

    no_display = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    print(f"{rounds} rounds, commands alternating; {os.cpu_count()} cores")
    rows = measure([
        ("floor: read and count, worked example", [read_count], "example.txt\nk", no_display, None),
        ("histogram, worked example, no display", [program], "example.txt\nk", no_display, remove_pictures),
        ("histogram, 150 values, no display", [program], "full.txt\nk", no_display, remove_pictures),
        ("cost: load the libraries every run loads", [libraries_only], "", no_display, None),
        ("cost: fontconfig finds sans-serif only", [fontconfig_only], "", no_display, None),
    ], rounds, work)
    print_table("Without a display (the picture is saved as a PNG file at the end)", rows)

    # Ten million values from 0 to 100, without a count line: time and
    # memory against a C program that reads and counts the same file.
    many = os.path.join(work, "many.txt")
    generator = random.Random(1)
    with open(many, "w") as file:
        for _ in range(100):
            file.write("".join(f"{generator.randint(0, 100)}\n" for _ in range(100_000)))
    rows = measure([
        ("floor: read in blocks and count 10 million values", [read_count_blocks, "many.txt"], "", no_display, None),
        ("fscanf: read and count 10 million values", [read_count_values, "many.txt"], "", no_display, None),
        ("histogram -n -r 0:100, 10 million values", [program, "-n", "-r", "0:100", "--no-wait", "-o", "/dev/null",
                                                      "many.txt"], "", no_display, None),
    ], max(3, rounds // 6), work)
    print_table("A large file, no display", rows)
    os.remove(many)

    # The same values written many to a line, as the worked example is.
    wide = os.path.join(work, "wide.txt")
    with open(wide, "w") as file:
        for _ in range(100_000):
            file.write(" ".join(str(generator.randint(0, 100)) for _ in range(100)) + "\n")
    rows = measure([
        ("floor: read in blocks and count, 100 a line", [read_count_blocks, "wide.txt"], "", no_display, None),
        ("histogram -n -r 0:100, 100 a line", [program, "-n", "-r", "0:100", "--no-wait", "-o", "/dev/null",
                                               "wide.txt"], "", no_display, None),
    ], max(3, rounds // 6), work)
    print_table("Ten million values many to a line, no display", rows)
    os.remove(wide)

    # Ten million decimals with three places, 0 to 100 (about 69 MB): in
    # bins of 0.5 over a range given, and over the data's own range.
    decimals = os.path.join(work, "decimals.txt")
    with open(decimals, "w") as file:
        for _ in range(100):
            file.write("".join(f"{generator.randint(0, 100000) / 1000:.3f}\n" for _ in range(100_000)))
    read_count_decimals = os.path.join(build, "bench", "read_count_decimals")
    rows = measure([
        ("floor: read in blocks, digits by hand, bins of 0.5", [read_count_decimals, "decimals.txt"], "", no_display,
         None),
        ("histogram -n -r 0:100 -b 0.5, 10 million decimals", [program, "-n", "-r", "0:100", "-b", "0.5",
                                                              "--no-wait", "-o", "/dev/null", "decimals.txt"], "",
         no_display, None),
        ("histogram -n --range auto, the same", [program, "-n", "--range", "auto", "--no-wait", "-o", "/dev/null",
                                                 "decimals.txt"], "", no_display, None),
        ("histogram -n --range auto, the same from a pipe", ["sh", "-c", f"cat decimals.txt | {program} -n --range "
                                                             "auto --no-wait -o /dev/null -"], "", no_display, None),
    ], max(3, rounds // 6), work)
    print_table("Ten million decimals, no display", rows)

    # The figures of --stats over ten million values of at most 100,000
    # different ones: latencies in whole milliseconds, and the decimals
    # above; and two files of half the values each against one of all.
    latencies = os.path.join(work, "latencies.txt")
    with open(latencies, "w") as file:
        for _ in range(100):
            file.write("".join(f"{generator.randint(0, 99999)}\n" for _ in range(100_000)))
    halves = [os.path.join(work, f"half{i}.txt") for i in (1, 2)]
    with open(latencies) as whole, open(halves[0], "w") as first, open(halves[1], "w") as second:
        for number, line in enumerate(whole):
            (first if number < 5_000_000 else second).write(line)
    plain = [program, "-n", "-r", "0:100000", "--no-wait", "-o", "/dev/null"]
    rounds_here = max(3, rounds // 6)
    rows = measure([
        ("histogram -n -r 0:100000, 10 million latencies", plain + ["latencies.txt"], "", no_display, None),
        ("the same with --stats", plain + ["--stats", "latencies.txt"], "", no_display, None),
        ("the same, two files of half of them each", plain + ["--stats", "half1.txt", "half2.txt"], "",
         no_display, None),
    ], rounds_here, work)
    print_table("The figures of --stats over 10 million latencies (ratio to the run without)", rows)
    for arguments in (["-r", "0:100"], ["--range", "auto"]):
        decimal_run = [program, "-n"] + arguments + ["--no-wait", "-o", "/dev/null"]
        rows = measure([
            (f"histogram -n {' '.join(arguments)}, 10 million decimals", decimal_run + ["decimals.txt"], "",
             no_display, None),
            ("the same with --stats", decimal_run + ["--stats", "decimals.txt"], "", no_display, None),
        ], rounds_here, work)
        print_table("The figures of --stats over 10 million decimals (ratio to the run without)", rows)
    for name in [latencies, decimals] + halves:
        os.remove(name)

    # A billion values made on the fly into a pipe, as a log is piped in:
    # one round each, seconds rather than milliseconds.
    generate = os.path.join(build, "bench", "generate_values")
    billion = f"{generate} 1000000000 | "
    rows = measure([
        ("floor: read in blocks and count, from a pipe", ["sh", "-c", billion + f"{read_count_blocks} /dev/stdin"],
         "", no_display, None),
        ("histogram -n -r 0:100 -, from a pipe", ["sh", "-c", billion + f"{program} -n -r 0:100 --no-wait -o "
                                                  "/dev/null -"], "", no_display, None),
    ], 1, work)
    print_table("A billion values through a pipe, no display", rows)

    # Ten million values arriving as a stream does, in pieces of 100,000
    # with a pause of 20 ms after each, followed with --live: time and
    # memory against the same stream counted at its end.
    stream = f"{generate} 10000000 20000 | "
    rows = measure([
        ("histogram -n -r 0:100 -, a stream in pieces", ["sh", "-c", stream + f"{program} -n -r 0:100 --no-wait -o "
                                                          "/dev/null -"], "", no_display, None),
        ("the same with --live", ["sh", "-c", stream + f"{program} -n -r 0:100 --live --no-wait -o /dev/null -"],
         "", no_display, None),
        ("the same with --live --last 100000", ["sh", "-c", stream + f"{program} -n -r 0:100 --live --last 100000 "
                                                "--no-wait -o /dev/null -"], "", no_display, None),
    ], 3, work)
    print_table("A stream followed as it comes, no display (wall time includes the pauses)", rows)

    # The same as a spreadsheet's export: a header, then name, class, mark.
    table = os.path.join(work, "marks.csv")
    with open(table, "w") as file:
        file.write("Student,Class,Mark\n")
        for block in range(100):
            file.write("".join(f"s{block}-{row},7B,{generator.randint(0, 100)}\n" for row in range(100_000)))
    rows = measure([
        ("floor: split lines, count field 3, 10 million", [read_count_column, "marks.csv"], "", no_display, None),
        ("histogram -c 3 -r 0:100, 10 million rows", [program, "-c", "3", "-r", "0:100", "--no-wait", "-o",
                                                     "/dev/null", "marks.csv"], "", no_display, None),
    ], max(3, rounds // 6), work)
    print_table("A large spreadsheet's column, no display", rows)
    os.remove(table)

    server, display = start_xvfb()
    if server:
        on_display = dict(no_display, DISPLAY=display)
        rows = measure([
            ("floor: bare 640x480 window, shown and filled", [bare_window], "", on_display, None),
            ("floor: the same through libxcb alone", [bare_window_xcb], "", on_display, None),
            ("histogram, worked example, on Xvfb", [program], "example.txt\nk", on_display, None),
            ("histogram, 150 values, on Xvfb", [program], "full.txt\nk", on_display, None),
        ], rounds, work)
        print_table(f"On an X display (Xvfb -noreset, {display})", rows)
        measure_link(display, max(5, rounds // 4), work, program)
    else:
        print("\nXvfb is not installed: no runs on a display")

    if shutil.which("gnuplot"):
        with open(os.path.join(work, "counts.dat"), "w") as file:
            counts = [1, 2, 3, 0, 0, 0, 0, 0, 4]
            for value, count in enumerate(counts, start=1):
                file.write(f"{value} {count} {value}\n")
        shutil.copy(os.path.join(HERE, "chart.gp"), work)
        rows = measure([
            ("histogram, worked example, no display", [program], "example.txt\nk", no_display, remove_pictures),
            ("gnuplot png terminal, the same chart", ["gnuplot", "chart.gp"], "", no_display, None),
        ], rounds, work)
        print_table("Against gnuplot (both write a PNG file; ratio to histogram)", rows)
    else:
        print("\ngnuplot is not installed (apt-get install gnuplot-nox): no peer run")

    print("\nInner costs (Google Benchmark)")
    sys.stdout.flush()
    bench_env = dict(no_display)
    if server:
        bench_env["BENCH_DISPLAY"] = display
    subprocess.run([os.path.join(build, "bench", "drawing_bench")], env=bench_env, cwd=work, check=False,
                   stderr=subprocess.DEVNULL)

    if server:
        server.terminate()
        server.wait()
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
