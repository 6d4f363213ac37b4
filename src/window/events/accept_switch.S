// The jumps between the message loop and the ACCEPT body of a compiled procedure. The structures are those of
// accept_frame.h and accept_frame.cpp.

        .intel_syntax noprefix

#define FRAME_AT_HEAD 4
#define FRAME_PROCEDURE 28
#define FRAME_SIZE 36
#define EXIT_RESULT 16

// Left free above the body's stack pointer, for code that stores its outgoing arguments there instead of pushing them.
#define ARGUMENT_ROOM 256

        .macro push_registers
        push    edi
        push    esi
        push    ebx
        .endm

        .macro pop_registers
        pop     ebx
        pop     esi
        pop     edi
        .endm

        .text

// Builds a LoopFrame, and returns through it as the passes have left it.
        .globl  _Mor$StartEventLoop
_Mor$StartEventLoop:
        push    ebp
        mov     ebp, esp
        push_registers
        push_registers
        push    dword ptr fs:[0]
        push    esp
        call    _RunAcceptLoop
        lea     esp, [ebp - 12]
        pop_registers
        pop     ebp
        mov     eax, 1
        ret

// int SwitchToBody(const void* resumePoint, const LoopFrame* frame, void** loopStack)
        .globl  _SwitchToBody
_SwitchToBody:
        push    ebp
        mov     ebp, esp
        push_registers
        mov     eax, [ebp + 16]
        mov     [eax], esp
        mov     eax, [ebp + 8]
        mov     edx, [ebp + 12]
        lea     ecx, [edx + FRAME_SIZE]         // the procedure's own stack pointer, whose alignment is kept
        or      ecx, -16
        and     esp, -16
        lea     esp, [esp + ecx - ARGUMENT_ROOM]
        mov     ebx, [edx + FRAME_AT_HEAD]
        mov     esi, [edx + FRAME_AT_HEAD + 4]
        mov     edi, [edx + FRAME_AT_HEAD + 8]
        mov     ebp, [edx + FRAME_PROCEDURE]
        jmp     eax

// Builds a BodyExit, and returns from the innermost SwitchToBody.
        .globl  _Mor$EndEventLoop
_Mor$EndEventLoop:
        push_registers
        push    esp
        call    _FinishPass
        add     esp, 4
        test    eax, eax
        jz      .Lno_pass
        mov     edx, eax
        mov     eax, [esp + EXIT_RESULT]
        mov     esp, edx
        pop_registers
        pop     ebp
        ret
.Lno_pass:
        pop_registers
        mov     eax, 1
        ret

        .globl  _Mor$EndEventLoops
_Mor$EndEventLoops:
        push    ebp
        mov     ebp, esp
        push    dword ptr [ebp + 8]
        push    dword ptr [ebp]
        call    _FindLoopFrame
        leave
        test    eax, eax
        jz      .Lno_loop
        pop     edx
        lea     esp, [eax + FRAME_SIZE]
        mov     eax, 1
        jmp     edx
.Lno_loop:
        ret

        .section .drectve
        .ascii  " -export:\"Mor$StartEventLoop\" -export:\"Mor$EndEventLoop\" -export:\"Mor$EndEventLoops\""
