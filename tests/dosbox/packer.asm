; PACKER: GT packing its user file in place, as its maintenance does. It says READY.FLG and
; waits for GO.FLG; then it opens USER.CTL and reads it from the start, a block of records
; at a time, and writes every record whose status byte is 0 back from the start, one after
; the other, leaving out the callers marked for removal (any other status); it cuts the
; file after the last record kept (a write of no bytes), closes it and ends with DONE.FLG
; holding the count of records kept (16 bits, low byte first). Each block is written where
; the records kept so far end, never past what has been read.

%include "board.inc"

BLOCK_RECORDS equ 180                   ; 31,680 bytes: well within the program's segment
BLOCK_BYTES   equ BLOCK_RECORDS * USER_RECORD_SIZE

; Moves the handle in BX to the 32-bit position at %1.
%macro seek_to_variable 1
        mov ax, 4200h
        mov dx, [%1]
        mov cx, [%1 + 2]
        int 21h
        jc failed
%endmacro

; Adds AX bytes to the 32-bit position at %1.
%macro advance 1
        add [%1], ax
        adc word [%1 + 2], 0
%endmacro

        org 100h
        cld
        mark readyName
        wait_for goName
        open_read_write userFileName
next:   seek_to_variable readAt
        mov ah, 3Fh
        mov cx, BLOCK_BYTES
        mov dx, block
        int 21h
        jc failed
        cmp ax, 0
        je packed
        advance readAt
        xor dx, dx
        mov cx, USER_RECORD_SIZE
        div cx                          ; AX records, DX bytes of a cut-off one
        cmp dx, 0
        jne failed                      ; a cut-off record: not GT's file
        mov cx, ax
        call keepMarkedOut
        sub di, block                   ; the bytes kept of the block
        jz next
        mov [keptBytes], di
        seek_to_variable writeAt
        mov ah, 40h
        mov cx, [keptBytes]
        mov dx, block
        int 21h
        jc failed
        cmp ax, [keptBytes]
        jne failed
        advance writeAt
        jmp next
packed: seek_to_variable writeAt
        mov ah, 40h                     ; no bytes: the file ends here
        xor cx, cx
        int 21h
        jc failed
        close_file
        finish_with kept, 2

; CX records in the block: moves those whose status byte is 0 to the block's start, in
; order, and counts them in kept; DI ends after the last one moved.
keepMarkedOut:
        mov si, block
        mov di, block
.each:  push cx
        cmp byte [si], 0
        jne .skip
        inc word [kept]
        mov cx, USER_RECORD_SIZE
        rep movsb
        jmp .done
.skip:  add si, USER_RECORD_SIZE
.done:  pop cx
        loop .each
        ret

%include "board_routines.inc"

readAt  dd 0
writeAt dd 0
kept    dw 0
keptBytes dw 0
block:                                  ; BLOCK_BYTES from here on, beyond the file's end
