// What the compiler makes of
//
//     ACCEPT
//       outer body
//       IF it asks: ACCEPT; inner body; END
//     END
//
// int CompiledProcedure(const AcceptBody* outer, const AcceptBody* inner, int keep) answers whether the library kept
// the contract of docs/accept_loop.md.

        .intel_syntax noprefix

#define RETURN 0x7E70
#define ENTER_INNER 0x7E71
#define MARK 0x600DF00D

#define OUTER dword ptr [ebp + 8]
#define INNER dword ptr [ebp + 12]
#define KEEP dword ptr [ebp + 16]
#define INTACT dword ptr [ebp - 20]
#define FRAME_SIZE 20

        .macro expect left, right
        cmp     \left, \right
        je      1f
        mov     INTACT, 0
1:
        .endm

        .macro expect_frame
        expect  "dword ptr [ebp - 16]", MARK
        expect  ebx, MARK
        expect  esi, (MARK+1)
        expect  edi, (MARK+2)
        .endm

        .text
        .globl  _CompiledProcedure
_CompiledProcedure:
        push    ebp
        mov     ebp, esp
        push    ebx
        push    esi
        push    edi
        push    MARK
        push    1
        mov     ebx, MARK
        lea     esi, [ebx + 1]
        lea     edi, [ebx + 2]

        call    _Mor$StartEventLoop
        cmp     eax, 1
        je      .Lafter_outer
        expect_frame
        push    OUTER
        call    _RunAcceptBody
        cmp     eax, RETURN
        je      .Lreturn
        cmp     eax, ENTER_INNER
        jne     .Lend_outer_pass

        call    _Mor$StartEventLoop
        cmp     eax, 1
        je      .Lafter_inner
        expect_frame
        push    INNER
        call    _RunAcceptBody
        cmp     eax, RETURN
        je      .Lreturn_from_inner
        push    eax
        call    _Mor$EndEventLoop
.Lafter_inner:
        expect_frame
        xor     eax, eax

.Lend_outer_pass:
        push    eax
        call    _Mor$EndEventLoop
        jmp     .Lafter_outer

.Lreturn_from_inner:
        push    KEEP
        call    _Mor$EndEventLoops
        cmp     KEEP, 0
        jne     .Lafter_inner
        jmp     .Lafter_outer

.Lreturn:
        push    0
        call    _Mor$EndEventLoops

.Lafter_outer:
        expect_frame
        lea     eax, [ebp - FRAME_SIZE]
        expect  esp, eax
        mov     eax, INTACT
        lea     esp, [ebp - 12]
        pop     edi
        pop     esi
        pop     ebx
        pop     ebp
        ret
