# windows_stacks.py: a gdb script that prints the Windows side of every thread of a Wine process without asking the
# Wine server, for when the server no longer answers and winedbg cannot attach. For each thread it finds the Windows
# stack pointer that the thread's last system call saved, and lists the words above it that point into a loaded
# module, as MODULE (+0xOFFSET) with the module's file: return addresses, and now and then a stale value among them.
# It needs a Wine whose native side names __wine_syscall_dispatcher, as Debian 13's Wine 10 does.
#
#   gdb -p PID -batch -ex "source scripts/windows_stacks.py"
import re

import gdb

LIMIT = 80  # addresses a thread
WORDS = 12000  # words of stack looked at


def modules(inferior):
    """(start, end, file) of every module mapped into the process, from its mappings and its PE header."""
    bases = {}
    with open(f"/proc/{inferior.pid}/maps") as maps:
        for line in maps:
            parts = line.split()
            if len(parts) >= 6 and re.search(r"\.(dll|exe|drv)$", parts[5], re.I):
                start = int(parts[0].split("-")[0], 16)
                bases[parts[5]] = min(bases.get(parts[5], start), start)
    found = []
    for path, base in bases.items():
        try:
            header = base + word(inferior, base + 0x3C)
            found.append((base, base + word(inferior, header + 0x50), path))
        except gdb.MemoryError:
            pass
    return found


def word(inferior, address):
    return int.from_bytes(inferior.read_memory(address, 4).tobytes(), "little")


def module_of(loaded, address):
    for start, end, path in loaded:
        if start <= address < end:
            return start, path
    return None


def windows_stack_pointer(inferior, loaded):
    """The Windows stack pointer that the system call saved: the word after the return address in its frame."""
    frame = gdb.newest_frame()
    while frame is not None and frame.name() != "__wine_syscall_dispatcher":
        frame = frame.older()
    if frame is None:
        return None
    frame.select()
    sp = int(gdb.parse_and_eval("$sp")) & 0xFFFFFFFF
    for index in range(96):
        saved = word(inferior, sp + 4 * index + 4)
        if module_of(loaded, word(inferior, sp + 4 * index)) and 0x10000 < saved < 0x70000000:
            if not module_of(loaded, saved):
                return saved
    return None


def main():
    inferior = gdb.selected_inferior()
    loaded = modules(inferior)
    for thread in inferior.threads():
        thread.switch()
        print(f"Backtracing for thread LWP {thread.ptid[1]}")
        esp = windows_stack_pointer(inferior, loaded)
        if esp is None:
            print("  no system call frame")
            continue
        shown = 0
        for index in range(WORDS):
            try:
                value = word(inferior, esp + 4 * index)
            except gdb.MemoryError:
                break
            found = module_of(loaded, value)
            if found:
                base, path = found
                name = path.rsplit("/", 1)[-1].rsplit(".", 1)[0]
                print(f"  0x{value:08x} in {name} (+0x{value - base:x}) {path}")
                shown += 1
                if shown == LIMIT:
                    break


main()
