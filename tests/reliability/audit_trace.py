# SPDX-License-Identifier: MIT
"""Reads an strace log of one run of the program and checks that it kept the user's secrets.

    audit_trace.py LOG TOOLKIT_MESSAGES PRESSES PASSWORDS OVERLOADS SOCKET...

LOG was written by strace -f -xx -yy (every string and file name in hexadecimal escapes, each
descriptor with what it stands for) of a run with PRESSES presses of the button, which showed
PASSWORDS passwords and OVERLOADS overloads. Each SOCKET is the path of a socket that the program
may connect to and write to: the display's, the X server's or the compositor's, and where the
session has a bus, the session bus's and the accessibility bus's (an abstract socket by its name).
TOOLKIT_MESSAGES lists the lines that the toolkit may write on standard error of its own accord;
any other line there is a fault. Prints one line per fault and exits 1 if there is one.
"""

import re
import sys

ALPHABET = frozenset(bytes(range(0x21, 0x7F)))
PASSWORD_LENGTH = 28
WRITES = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "sendto", "sendmsg", "sendmmsg"}
CHANGES = {"mkdir", "mkdirat", "rename", "renameat", "renameat2", "unlink", "unlinkat", "truncate",
           "creat", "memfd_create"}
WRITE_FLAGS = re.compile(r"\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND|TMPFILE)\b")
CALL = re.compile(r"^(\d+) (\w+)\((.*)\) += (-?\d+|\?)")
STRING = re.compile(rb'"((?:\\x[0-9a-f]{2})*)"')
DESCRIPTOR = re.compile(r"^(\d+)(?:<([A-Z]+)[-:])?")


def unescape(text):
    """The log's text with every \\xHH escape replaced by its character."""
    return re.sub(r"(?:\\x[0-9a-f]{2})+",
                  lambda run: bytes.fromhex(run.group(0).replace("\\x", "")).decode("latin-1"),
                  text)


def calls(lines):
    """(pid, name, arguments, result) of each call, with interrupted calls joined up again."""
    pending = {}
    for line in lines:
        # strace pads the process id to a width, so the separator is one space or more.
        pid, _, rest = line.partition(" ")
        rest = rest.lstrip(" ")
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[: -len("<unfinished ...>")].rstrip()
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
        if resumed:
            rest = pending.pop(pid, "") + resumed.group(1)
        match = CALL.match(pid + " " + rest)
        if match:
            yield match.group(1), match.group(2), match.group(3), match.group(4)


def strings(arguments):
    """The byte strings among a call's arguments, decoded."""
    return [bytes.fromhex(found.decode().replace("\\x", ""))
            for found in STRING.findall(arguments.encode())]


def holds_password(data):
    """True if `data` has pw_length consecutive bytes that are distinct characters of letters."""
    run = 0
    for i, byte in enumerate(data):
        # The run ends at a byte outside the alphabet or at an earlier copy of this one.
        if byte not in ALPHABET:
            run = 0
            continue
        window = data[i - run:i]
        if byte in window:
            run = run - window.index(byte) - 1
        run += 1
        if run >= PASSWORD_LENGTH:
            return True
    return False


def toolkit_messages(path):
    """The lines of a file of the toolkit's own messages, less its comments."""
    with open(path, encoding="utf-8") as listed:
        return {line for line in listed.read().splitlines() if line and not line.startswith("#")}


def audit(lines, accepted_errors, presses, passwords, overloads, sockets):
    faults = []
    # A draw for each roll, and one for each character of each password.
    draws = presses + PASSWORD_LENGTH * passwords
    allowed = tuple(f'"{path}"' for path in sockets)
    program = None
    standard_output = b""
    standard_error = b""
    draws_seen = 0
    allowed_sockets = set()
    for pid, name, arguments, result in calls(lines):
        program = program or pid
        plain = unescape(arguments)
        descriptor = DESCRIPTOR.match(plain)
        if name == "execve" and pid != program:
            faults.append(f"started another program: {plain}")
        elif name in ("clone", "clone3", "fork", "vfork") and "CLONE_THREAD" not in plain:
            faults.append(f"started a process: {name}({plain})")
        elif name == "socket" and not plain.startswith("AF_UNIX"):
            faults.append(f"opened a socket other than a local one: socket({plain})")
        elif name == "connect":
            if any(path in plain for path in allowed) and result == "0":
                allowed_sockets.add(descriptor.group(1))
            else:
                faults.append(f"connected elsewhere than to the display or the session's buses: "
                              f"connect({plain}) = {result}")
        elif name in ("open", "openat", "openat2") and WRITE_FLAGS.search(plain):
            faults.append(f"opened a file for writing: {name}({plain}) = {result}")
        elif name in ("open", "openat") and re.search(r'"/dev/u?random"', plain):
            faults.append(f"read random bytes from a device file: {name}({plain})")
        elif name in CHANGES and result == "0":
            faults.append(f"changed the file system: {name}({plain})")
        elif name == "getrandom" and result == "4" and plain.endswith(", 4, 0"):
            draws_seen += 1
        elif name in WRITES:
            data = b"".join(strings(arguments))
            target = descriptor.group(1) if descriptor else "?"
            if target == "1":
                standard_output += data
            elif target == "2":
                standard_error += data
            elif target not in allowed_sockets and (descriptor is None or descriptor.group(2)):
                faults.append(f"sent elsewhere than to the display or the session's buses: "
                              f"{name}({plain[:200]})")
            if holds_password(data):
                faults.append(f"wrote what looks like a password: {name}({plain[:200]})")
    for line in standard_error.decode("utf-8", "replace").splitlines():
        if line not in accepted_errors:
            faults.append(f"wrote to standard error: {line!r}")
    if standard_output != b"GRUX!\n" * overloads:
        faults.append(f"standard output was {standard_output!r}, not {overloads} GRUX! lines")
    if draws_seen < draws:
        faults.append(f"{draws_seen} draws from the kernel's generator, fewer than the {draws} "
                      "that the presses took")
    return faults


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    log, accepted_errors, sockets = sys.argv[1], toolkit_messages(sys.argv[2]), sys.argv[6:]
    presses, passwords, overloads = (int(figure) for figure in sys.argv[3:6])
    with open(log, encoding="latin-1") as trace:
        faults = audit(trace.read().splitlines(), accepted_errors, presses, passwords, overloads,
                       sockets)
    for fault in faults:
        print("FAULT:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
