#!/usr/bin/env python3
# stack_scan.py PID ADDRESS [WORDS]: lists the words of a Wine process's stack from ADDRESS upwards that point into any
# module, as MODULE (+0xOFFSET) with the module's file, for stress_mdi to turn into functions and lines. The system's
# frames are listed with the rest: a wait in the system's synchronisation is what names the lock a thread hangs on.
# winedbg stops a thread's trace at the first callback from the system (KiUserCallbackDispatcher): what the thread was
# doing when the system called back, the outer frames, lies above it on the same stack. Return addresses come out in
# order, innermost first, with now and then a stale value among them.
import re
import sys

LIMIT = 400  # addresses listed


def modules(pid):
    """(start, end, file) of every module mapped into the process, from its mappings and its PE header."""
    bases = {}
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            parts = line.split()
            if len(parts) >= 6 and re.search(r"\.(dll|exe|drv)$", parts[5], re.I):
                start = int(parts[0].split("-")[0], 16)
                bases[parts[5]] = min(bases.get(parts[5], start), start)
    found = []
    with open(f"/proc/{pid}/mem", "rb") as memory:
        for path, base in bases.items():
            try:
                header = base + word(memory, base + 0x3C)
                found.append((base, base + word(memory, header + 0x50), path))
            except OSError:
                pass
    return found


def word(memory, address):
    memory.seek(address)
    data = memory.read(4)
    if len(data) != 4:
        raise OSError("short read")
    return int.from_bytes(data, "little")


def main():
    pid, start = int(sys.argv[1]), int(sys.argv[2], 16)
    words = int(sys.argv[3]) if len(sys.argv) > 3 else 16384
    loaded = modules(pid)
    shown = 0
    with open(f"/proc/{pid}/mem", "rb") as memory:
        for index in range(words):
            try:
                value = word(memory, start + 4 * index)
            except OSError:
                break
            for base, end, path in loaded:
                if base <= value < end:
                    name = path.rsplit("/", 1)[-1].rsplit(".", 1)[0]
                    print(f"  0x{start + 4 * index:08x}: 0x{value:08x} in {name} (+0x{value - base:x}) {path}")
                    shown += 1
                    break
            if shown == LIMIT:
                break


main()
