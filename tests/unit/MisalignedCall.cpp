#include "MisalignedCall.h"

#include <windows.h>

#include <string>

// i686, cdecl. The stack at the call is 16n - misalign; ebp and the three callee-saved
// registers bring it and the caller's state back whatever the callee pops.
asm(R"(
    .text
    .globl _CallMisaligned
_CallMisaligned:
    push %ebp
    mov %esp, %ebp
    push %ebx
    push %esi
    push %edi
    mov 8(%ebp), %eax
    mov 12(%ebp), %esi
    mov 16(%ebp), %ecx
    mov 20(%ebp), %edx
    and $-16, %esp
    sub %edx, %esp
    lea 15(,%ecx,4), %ebx
    and $-16, %ebx
    sub %ebx, %esp
    xor %edi, %edi
1:  cmp %ecx, %edi
    jae 2f
    mov (%esi,%edi,4), %ebx
    mov %ebx, (%esp,%edi,4)
    inc %edi
    jmp 1b
2:  call *%eax
    lea -12(%ebp), %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    ret

    .globl _StackAtCall
_StackAtCall:
    lea 4(%esp), %eax
    ret

    .globl _LoadAligned
_LoadAligned:
    mov 4(%esp), %eax
    .globl _LoadAlignedInstruction
_LoadAlignedInstruction:
    movaps (%eax), %xmm0
    ret

    .globl _XorAligned
_XorAligned:
    mov 4(%esp), %eax
    .globl _XorAlignedInstruction
_XorAlignedInstruction:
    xorps (%eax), %xmm0
    ret
)");

extern "C" void LoadAligned(const void* address);
extern "C" char LoadAlignedInstruction[];
extern "C" void XorAligned(const void* address);
extern "C" char XorAlignedInstruction[];

namespace {

// Both probes are three bytes long: 0f 28 00 and 0f 57 00.
const DWORD kProbeLength = 3;
const char* probeAt = nullptr;
bool probeFaulted = false;

LONG CALLBACK SkipProbe(EXCEPTION_POINTERS* info) {
    CONTEXT& context = *info->ContextRecord;
    if (context.Eip != reinterpret_cast<DWORD>(probeAt)) return EXCEPTION_CONTINUE_SEARCH;
    probeFaulted = true;
    context.Eip += kProbeLength;
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool Faults(void (*probe)(const void*), const char* instruction, const void* address) {
    probeAt = instruction;
    probeFaulted = false;
    void* handler = AddVectoredExceptionHandler(1, SkipProbe);
    probe(address);
    RemoveVectoredExceptionHandler(handler);
    return probeFaulted;
}

}  // namespace

// An aligned move and an arithmetic instruction's operand: the compiler's spills use both, and
// an emulator may check one and not the other.
bool ProcessorEnforcesSseAlignment() {
    alignas(16) static unsigned char bytes[32];
    return Faults(&LoadAligned, LoadAlignedInstruction, bytes + 4) &&
           Faults(&XorAligned, XorAlignedInstruction, bytes + 4);
}

std::string SseAlignmentFaults() {
    alignas(16) static unsigned char bytes[32];
    std::string faults;
    faults += std::string("movaps ") + (Faults(&LoadAligned, LoadAlignedInstruction, bytes + 4) ? "faults" : "runs");
    faults += std::string(", xorps ") + (Faults(&XorAligned, XorAlignedInstruction, bytes + 4) ? "faults" : "runs");
    return faults;
}
