#!/usr/bin/env python3
"""Checks that no code linked into a 32-bit Windows program assumes a 16-byte aligned stack.

32-bit Windows promises a function only 4-byte stack alignment at its entry, and Windows' own
code calls the program's window procedures and callbacks. GCC for i686 assumes 16 bytes unless
told otherwise. An SSE instruction whose 128-bit memory operand must be 16-byte aligned
(movaps, movdqa, xorps, pxor, pclmulqdq, ... without VEX; vmovaps, vmovdqa, ... with it) that
addresses the stack through esp or ebp then faults on Windows, unless the function realigned esp
first (and esp,-16). Neither Wine nor qemu-i386 shows the fault, hence this check of the code.

Every object the linker took (the program's own and the runtime's, from the link map) is
disassembled and each function read in order: an aligned access on [esp...] before the function
realigned esp, or on [ebp...] while ebp was not set from the realigned esp, is reported.

Usage:
  check_stack_alignment.py OBJDUMP LINK_MAP LINK_DIR
      checks what the link map of a program names (paths in it relative to LINK_DIR)
  check_stack_alignment.py OBJDUMP --objects FILE...
      checks the given objects or archives whole
Exit status 1 when any function is reported."""
import os
import re
import subprocess
import sys

# Instructions whose 128-bit memory operand may be unaligned; every other SSE instruction with
# one requires 16-byte alignment without VEX. With VEX, only the explicitly aligned moves do.
UNALIGNED = {"movups", "movupd", "movdqu", "lddqu", "maskmovdqu"}
VEX_ALIGNED = {"vmovaps", "vmovapd", "vmovdqa", "vmovntps", "vmovntpd", "vmovntdq", "vmovntdqa"}
# Aligned whatever their operand size is named.
ALWAYS_ALIGNED = {"fxsave", "fxrstor", "fxsave32", "fxrstor32"}

INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\s+(?:(?:rep|repz|repnz|lock|data16|addr16)\s+)*([a-z][a-z0-9.]*)\s*(.*)$")
FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
MEMBER = re.compile(r"^(\S.*?):\s+file format ")
STACK_OPERAND = re.compile(r"\[(esp|ebp)\b")
# and esp,0xfffffff0 (or any mask that clears at least the low four bits)
REALIGN = re.compile(r"^esp,(0x[0-9a-f]+)$")


def requires_alignment(mnemonic, operands):
    if mnemonic in ALWAYS_ALIGNED:
        return True
    if "XMMWORD PTR" not in operands:
        return False
    if mnemonic.startswith("v"):
        return mnemonic in VEX_ALIGNED
    return mnemonic not in UNALIGNED


def faults_in(disassembly):
    """[(member, function, instruction)] for every aligned stack access that an entry with a
    4-byte aligned stack would fault on."""
    found = []
    member = function = None
    realigned = ebp_aligned = False
    for line in disassembly.splitlines():
        match = MEMBER.match(line)
        if match:
            member, function = match.group(1), None
            continue
        match = FUNCTION.match(line)
        if match:
            function, realigned, ebp_aligned = match.group(1), False, False
            continue
        match = INSTRUCTION.match(line)
        if not match:
            continue
        mnemonic, operands = match.group(1), match.group(2).replace(" ", "")
        if mnemonic == "and":
            mask = REALIGN.match(operands)
            if mask and int(mask.group(1), 16) & 0xF == 0:
                realigned = True
        elif mnemonic == "mov" and operands == "ebp,esp":
            ebp_aligned = realigned
        elif mnemonic in ("pop", "leave") and (operands == "ebp" or mnemonic == "leave"):
            ebp_aligned = False
        stack = STACK_OPERAND.search(operands)
        if stack and requires_alignment(mnemonic, match.group(2)):
            safe = realigned if stack.group(1) == "esp" else ebp_aligned
            if not safe:
                found.append((member, function, f"{mnemonic} {match.group(2).strip()}"))
    return found


def disassemble(objdump, path):
    result = subprocess.run([objdump, "-d", "-M", "intel", "--no-show-raw-insn", path], capture_output=True,
                            text=True, errors="replace")
    if result.returncode != 0:
        sys.exit(f"check_stack_alignment: {objdump} failed on {path}: {result.stderr.strip()}")
    return result.stdout


def linked_objects(link_map, link_dir):
    """({archive: {member}}, [object]) of what the link map says the linker took."""
    members, objects = {}, []
    with open(link_map, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for line in lines:
        match = re.match(r"^(\S+\.a)\((.+)\)$", line)
        if match:
            archive = os.path.normpath(os.path.join(link_dir, match.group(1)))
            members.setdefault(archive, set()).add(match.group(2))
        match = re.match(r"^LOAD (\S+\.(?:o|obj))$", line)
        if match:
            objects.append(os.path.normpath(os.path.join(link_dir, match.group(1))))
    if not members:
        sys.exit(f"check_stack_alignment: {link_map} names no archive member: not a GNU ld map?")
    return members, objects


def only_members(disassembly, wanted):
    kept, keep = [], False
    for line in disassembly.splitlines():
        match = MEMBER.match(line)
        if match:
            keep = match.group(1) in wanted
        if keep:
            kept.append(line)
    return "\n".join(kept)


def main(argv):
    if len(argv) >= 3 and argv[1] == "--objects":
        objdump, parts = argv[0], [(path, disassemble(argv[0], path)) for path in argv[2:]]
    elif len(argv) == 3:
        objdump, link_map, link_dir = argv
        members, objects = linked_objects(link_map, link_dir)
        parts = [(path, disassemble(objdump, path)) for path in objects]
        parts += [(archive, only_members(disassemble(objdump, archive), wanted)) for archive, wanted in members.items()]
    else:
        sys.exit(__doc__)
    faults = []
    for path, disassembly in parts:
        faults += [(path, *fault) for fault in faults_in(disassembly)]
    for path, member, function, instruction in faults:
        where = member if member == path else f"{os.path.basename(path)}({member})"
        print(f"{where}: {function}: {instruction}: 16-byte aligned stack access without realigning esp")
    if faults:
        print(f"check_stack_alignment: {len(faults)} access(es) fault on an entry with a 4-byte aligned stack; "
              "compile with -mincoming-stack-boundary=2")
        return 1
    print(f"check_stack_alignment: no aligned SSE stack access without realignment in {len(parts)} inputs")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
