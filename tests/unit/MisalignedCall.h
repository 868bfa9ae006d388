#pragma once
// Calls a function the way 32-bit Windows may: with the stack aligned to 4 bytes only. GCC's own
// calls keep it at 16, and so do Wine's user32 and MinGW's start-up code, so without this no test
// would ever enter the program's code on a stack that Windows' own code can leave it.
#include <cstddef>
#include <cstdint>
#include <string>

// Calls function with count 32-bit arguments, esp at the call being 16n - misalign (0, 4, 8 or
// 12; 0 is what GCC assumes). Either calling convention: the stack is restored after the call.
// Gives the function's 32-bit result.
extern "C" uint32_t CallMisaligned(const void* function, const uint32_t* args, size_t count, uint32_t misalign);

// esp at the call that entered it, for the stub's own test.
extern "C" uint32_t StackAtCall();

// True when this processor faults on an SSE access that requires 16-byte alignment and does not
// have it, as every x86 processor does, both for an aligned move and for an arithmetic
// instruction's operand; qemu-i386 does not.
bool ProcessorEnforcesSseAlignment();
// What a misaligned movaps and xorps do here, for the messages of skipped tests.
std::string SseAlignmentFaults();
