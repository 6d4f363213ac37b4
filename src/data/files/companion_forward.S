// CHANGE_FILE and CHANGE_DRIVER jump to the companion's routine instead of calling it: the routine then finds the
// caller's own arguments, as many as the caller gave, and returns straight to the caller, which removes them.

        .intel_syntax noprefix
        .text

// Each answers the companion's routine, or 0 when there is no companion.
        .globl  _Mor$CHANGE_FILE
_Mor$CHANGE_FILE:
        call    _CompanionChangeFile
        test    eax, eax
        jz      .Lno_file_companion
        jmp     eax
.Lno_file_companion:
        ret

        .globl  _Mor$CHANGE_DRIVER
_Mor$CHANGE_DRIVER:
        call    _CompanionChangeDriver
        test    eax, eax
        jz      .Lno_driver_companion
        jmp     eax
.Lno_driver_companion:
        ret

        .section .drectve
        .ascii  " -export:\"Mor$CHANGE_FILE\" -export:\"Mor$CHANGE_DRIVER\""
