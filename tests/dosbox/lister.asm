; LISTER: a door that lists GT's directory before TALVO runs, then, after GO.FLG, opens the
; files a run writes, as the board does when it shows the bulletin. It ends with DONE.FLG
; holding one byte per name, in the order of the list below: Y when the file opened, N when
; it did not. DOSBox keeps the listing: a name it did not list then opens only if the file's
; name on the disk is spelt as the board asks for it, in capitals.

%include "board.inc"

        org 100h
        cld
        mov ah, 4Eh                     ; list every file (into the PSP's own DTA)
        xor cx, cx
        mov dx, everyFile
        int 21h
        jc .listed
.more:  mov ah, 4Fh
        int 21h
        jnc .more
.listed:
        mark readyName
        wait_for goName
        mov si, names
        mov di, opened
.try:   cmp byte [si], 0
        je .tried
        mov ax, 3D00h
        mov dx, si
        int 21h
        mov byte [di], 'N'
        jc .skip
        mov byte [di], 'Y'
        mov bx, ax
        close_file
.skip:  inc di
.end:   lodsb                           ; past the name's terminating NUL
        cmp al, 0
        jne .end
        jmp .try
.tried: finish_with opened, NAME_COUNT

%include "board_routines.inc"

everyFile db '*.*', 0
names     db 'TALVO.BBS', 0, 'TALVO.CBS', 0, 'TALVO.RPT', 0, 'EXTALVO.RPT', 0, 0
NAME_COUNT equ 4
opened    times NAME_COUNT db '?'
