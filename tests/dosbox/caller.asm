; CALLER: a caller logs off before TALVO runs and logs on again after it. GT writes the
; caller's download count into the record and closes USER.CTL, says READY.FLG and waits
; for GO.FLG; then it opens USER.CTL by name again, reads the caller's access level, closes
; the file and ends with DONE.FLG holding that level byte.

%include "board.inc"

CALLER_RECORD     equ 1                 ; counted from 0
LEVEL_OFFSET      equ 134               ; accessLevel
FILES_DOWN_OFFSET equ 148               ; filesDownloaded, 16 bits

        org 100h
        open_read_write userFileName
        seek_to CALLER_RECORD * USER_RECORD_SIZE + FILES_DOWN_OFFSET
        write_bytes filesDownloaded, 2
        close_file
        mark readyName
        wait_for goName
        mov ax, 3D00h
        mov dx, userFileName
        int 21h
        jc failed
        mov bx, ax
        seek_to CALLER_RECORD * USER_RECORD_SIZE + LEVEL_OFFSET
        mov ah, 3Fh
        mov cx, 1
        mov dx, level
        int 21h
        jc failed
        cmp ax, 1
        jne failed
        close_file
        finish_with level, 1

%include "board_routines.inc"

filesDownloaded dw 4321
level           db 0
