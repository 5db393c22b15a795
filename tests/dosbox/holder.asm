; HOLDER: GT with a caller on line. It opens USER.CTL once and keeps that handle for the
; whole call: it stamps the caller's logon time into the caller's record, appends a new
; caller, says READY.FLG and waits for GO.FLG (TALVO runs meanwhile); then it writes the
; caller's download count through the same handle, closes it and ends with DONE.FLG.
;
; As under DOSBox, each write reaches the file at the handle's next seek, read or close:
; the logon time before READY.FLG (the seek to the end), the new caller only after GO.FLG.

%include "board.inc"

CALLER_RECORD     equ 1                 ; the caller on line, counted from 0
LOGON_TIME_OFFSET equ 56                ; lastLogonTime, 6 characters
FILES_DOWN_OFFSET equ 148               ; filesDownloaded, 16 bits

        org 100h
        open_read_write userFileName
        seek_to CALLER_RECORD * USER_RECORD_SIZE + LOGON_TIME_OFFSET
        write_bytes logonTime, 6
        mov ax, 4202h                   ; to the end of the file
        xor cx, cx
        xor dx, dx
        int 21h
        jc failed
        write_bytes newCaller, USER_RECORD_SIZE
        mark readyName
        wait_for goName
        seek_to CALLER_RECORD * USER_RECORD_SIZE + FILES_DOWN_OFFSET
        write_bytes filesDownloaded, 2
        close_file
        finish_with newCaller, 0

%include "board_routines.inc"

logonTime       db '20:15 '
filesDownloaded dw 4321

; A caller new to the board: status 0, the name padded with NUL bytes, level M, no counts.
newCaller:
        db 0
        db 'NEW CALLER'
        times 134 - ($ - newCaller) db 0
        db 'M'
        times USER_RECORD_SIZE - ($ - newCaller) db 0
