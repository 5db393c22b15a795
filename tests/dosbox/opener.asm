; OPENER: GT's nodes at work while TALVO runs. Over and over it opens USER.CTL by name,
; writes a count into the next caller's record and closes the file again: write k goes to
; record k (counted from 0, so record 0 is never written), into bytes GT keeps for itself
; and TALVO does not read. After the first write it says READY.FLG; it stops when GO.FLG is
; there or every record has had its write, and ends with DONE.FLG holding the count of
; writes (16 bits, low byte first).

%include "board.inc"

FIELD_OFFSET equ 62                     ; 4 characters of GT's own; the count goes in 2

        org 100h
next:   inc word [count]
        open_read_write userFileName
        mov ax, [count]                 ; position: count * USER_RECORD_SIZE + FIELD_OFFSET
        mov cx, USER_RECORD_SIZE
        mul cx
        add ax, FIELD_OFFSET
        adc dx, 0
        mov cx, dx
        mov dx, ax
        mov ax, 4200h
        int 21h
        jc failed
        write_bytes count, 2
        close_file
        cmp word [count], 1
        jne .look
        mark readyName
.look:  mov ax, [count]
        cmp ax, [records]
        jae .wait
        mov ax, 3D00h                   ; GO.FLG there yet?
        mov dx, goName
        int 21h
        jc next
        mov bx, ax
        close_file
        jmp .done
.wait:  wait_for goName
.done:  finish_with count, 2

%include "board_routines.inc"

count   dw 0
; The last record that gets a write: the test gives USER.CTL more records than this.
records dw 19999
