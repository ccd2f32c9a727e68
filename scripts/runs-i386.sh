#!/usr/bin/env bash
# Exits 0 when this machine runs 32-bit x86 Linux programs (what 32-bit Wine is), non-zero when
# not: some kernels and sandboxes refuse them ("Exec format error"). Tries a program of three
# instructions, made with the binutils of the build tools.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$work/p.s"
as --32 -o "$work/p.o" "$work/p.s" 2>/dev/null && ld -m elf_i386 -o "$work/p" "$work/p.o" 2>/dev/null &&
  "$work/p" 2>/dev/null
