#!/usr/bin/env python3
"""Tests of check_stack_alignment.py: its rules on hand-written disassembly, and the whole check on
a fixture compiled as GCC compiles it by default (red) and with the program's flag (green).

Usage: test_stack_alignment.py CXX OBJDUMP"""
import os
import subprocess
import sys
import tempfile
import unittest

import check_stack_alignment as check

HERE = os.path.dirname(os.path.abspath(__file__))


def function(*instructions):
    lines = ["00000000 <_Probe>:"]
    lines += [f"   {i:x}:\t{text}" for i, text in enumerate(instructions)]
    return "\n".join(lines)


class Rules(unittest.TestCase):
    def test_accesses(self):
        cases = [
            ("aligned load from esp, no realignment", ["movaps xmm0,XMMWORD PTR [esp+0x10]"], True),
            ("aligned operand of an arithmetic instruction on ebp", ["push   ebp", "mov    ebp,esp",
                                                                   "xorps  xmm1,XMMWORD PTR [ebp-0x18]"], True),
            ("pclmulqdq on the stack", ["pclmullqlqdq xmm5,XMMWORD PTR [esp]"], True),
            ("VEX aligned move", ["vmovdqa XMMWORD PTR [esp],xmm0"], True),
            ("fxsave on the stack", ["fxsave [esp]"], True),
            ("esp realigned first", ["push   ebp", "mov    ebp,esp", "and    esp,0xfffffff0",
                                     "movaps XMMWORD PTR [esp],xmm0"], False),
            ("ebp set from the realigned esp", ["and    esp,0xfffffff0", "push   ebp", "mov    ebp,esp",
                                                "movaps XMMWORD PTR [ebp-0x10],xmm0"], False),
            ("ebp set before the realignment", ["push   ebp", "mov    ebp,esp", "and    esp,0xfffffff0",
                                                "movaps XMMWORD PTR [ebp-0x10],xmm0"], True),
            ("a mask that keeps 8-byte alignment only", ["and    esp,0xfffffff8",
                                                         "movaps XMMWORD PTR [esp],xmm0"], True),
            ("unaligned moves", ["movups XMMWORD PTR [esp],xmm0", "movdqu xmm1,XMMWORD PTR [ebp-0x20]"], False),
            ("VEX arithmetic", ["vxorps xmm0,xmm0,XMMWORD PTR [esp]"], False),
            ("64-bit operand", ["movq   xmm0,QWORD PTR [esp+0x8]"], False),
            ("aligned access through another register", ["movaps xmm0,XMMWORD PTR [eax]"], False),
        ]
        for name, instructions, faults in cases:
            with self.subTest(name):
                self.assertEqual(bool(check.faults_in(function(*instructions))), faults)

    def test_realignment_belongs_to_its_function(self):
        text = function("and    esp,0xfffffff0", "ret") + "\n" + function("movaps XMMWORD PTR [esp],xmm0")
        self.assertEqual(len(check.faults_in(text)), 1)


class CompiledFixture(unittest.TestCase):
    def faults(self, *flags):
        with tempfile.TemporaryDirectory() as scratch:
            obj = os.path.join(scratch, "fixture.o")
            subprocess.run([CXX, "-Os", *flags, "-c", os.path.join(HERE, "fixtures", "sse_across_call.cpp"), "-o", obj],
                           check=True)
            return [function for _, function, _ in check.faults_in(check.disassemble(OBJDUMP, obj))]

    def test_default_flags_fault(self):
        self.assertEqual(self.faults(), ["__Z13XorAcrossCallPKvPv"])

    def test_the_programs_flag_realigns(self):
        self.assertEqual(self.faults("-mincoming-stack-boundary=2"), [])


if __name__ == "__main__":
    CXX, OBJDUMP = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
