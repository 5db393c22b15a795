; APPENDER: GT taking on a new caller as TALVO starts. It opens USER.CTL, appends the new
; caller's record at the end and keeps the handle: DOSBox hands the record on to the file up
; to the end of the 4 KiB block it began in, and holds the rest until the handle's next
; seek, read or close. It says READY.FLG, waits for GO.FLG, keeps the handle for half a
; second more, closes it and ends with DONE.FLG.
;
; The test gives USER.CTL 232 records, so that the record starts 128 bytes before a block's
; end: 128 bytes lie in the file during the hold, 48 come at the close.

%include "board.inc"

HOLD_US equ 500000                      ; the half second after GO.FLG

        org 100h
        open_read_write userFileName
        mov ax, 4202h                   ; to the end of the file
        xor cx, cx
        xor dx, dx
        int 21h
        jc failed
        write_bytes newCaller, USER_RECORD_SIZE
        mark readyName
        wait_for goName
        mov ah, 86h                     ; BIOS wait, CX:DX microseconds
        mov cx, HOLD_US >> 16
        mov dx, HOLD_US & 0FFFFh
        int 15h
        close_file
        finish_with newCaller, 0

%include "board_routines.inc"

; A caller new to the board: status 0, the name padded with NUL bytes, level M, no counts.
newCaller:
        db 0
        db 'NEW CALLER'
        times 134 - ($ - newCaller) db 0
        db 'M'
        times USER_RECORD_SIZE - ($ - newCaller) db 0
