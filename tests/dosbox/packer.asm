; PACKER: GT packing its user file in place, as its maintenance does. It says READY.FLG and
; waits for GO.FLG; then it opens USER.CTL, reads it record by record from the start and
; writes every record whose status byte is 0 back from the start, one after the other,
; leaving out the callers marked for removal (any other status); it cuts the file after
; the last record kept (a write of no bytes), closes it and ends with DONE.FLG holding the
; count of records kept (16 bits, low byte first).

%include "board.inc"

; Moves the handle in BX to the 32-bit position at %1.
%macro seek_to_variable 1
        mov ax, 4200h
        mov dx, [%1]
        mov cx, [%1 + 2]
        int 21h
        jc failed
%endmacro

; Adds one record's size to the 32-bit position at %1.
%macro advance 1
        add word [%1], USER_RECORD_SIZE
        adc word [%1 + 2], 0
%endmacro

        org 100h
        mark readyName
        wait_for goName
        open_read_write userFileName
next:   seek_to_variable readAt
        mov ah, 3Fh
        mov cx, USER_RECORD_SIZE
        mov dx, record
        int 21h
        jc failed
        cmp ax, 0
        je packed
        cmp ax, USER_RECORD_SIZE
        jne failed                      ; a cut-off record: not GT's file
        advance readAt
        cmp byte [record], 0
        jne next                        ; marked for removal: left out
        seek_to_variable writeAt
        write_bytes record, USER_RECORD_SIZE
        advance writeAt
        inc word [kept]
        jmp next
packed: seek_to_variable writeAt
        mov ah, 40h                     ; no bytes: the file ends here
        xor cx, cx
        int 21h
        jc failed
        close_file
        finish_with kept, 2

%include "board_routines.inc"

readAt  dd 0
writeAt dd 0
kept    dw 0
record  times USER_RECORD_SIZE db 0
